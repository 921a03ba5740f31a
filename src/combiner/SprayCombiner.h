#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"
#include "platform/render/PropertyBlock.h"

namespace hue {

class Camera;
class Image;
class ParticleEmitter;
class Text;
class PipePart;
class UIRect;
enum class MultiplierType : int32_t;

// The pre-run puzzle: multiplier pieces are dragged into a row of on-screen slots, and
// the pieces in the slots, applied left to right to 1, give CurrentOutput, the strength
// of the coming run's spray.
class SprayCombiner : public Component {
 public:
  // Shows the puzzle: all projections and the pick ray go through it.
  Handle<Camera> Cam;
  int CurrentOutput = 1;
  // The output at which the spray runs at its full strength (the preview too).
  static constexpr float kFullPowerOutput = 50;
  // The slots in slot order, on a screen-space canvas; the first slot's first child marks
  // the slot's size.
  std::vector<Handle<UIRect>> Grids;
  // Previews the spray the output gives; may be absent (the game shows the power gauge).
  Handle<ParticleEmitter> SprayPrefFX;
  Color MultiplyColor;
  Color DivideColor;
  Color AddColor;
  Color SubstractColor;
  // The piece in each slot, or none; one entry per slot from Init on.
  std::vector<Handle<PipePart>> GridStatus;
  // What the pieces give, live as they move: the output as a number, the spray's power as a
  // gauge (full at the strongest spray). May be absent.
  Handle<Text> OutputText;
  Handle<Image> PowerGauge;
  // Shown for a moment when Next is tapped with a slot still to fill. May be absent.
  Handle<SceneObject> NextHint;
  float NextHintSeconds = 1.6f;

  // Once, when the level controller is created.
  void Init();
  // After a level build: colours the new pieces, empties the slots, recomputes the output.
  void Restart();
  // The continue control: starts the run once every piece is placed or every slot is full.
  void OnNextButtonClicked();
  // What the continue control asks: no piece is left over while a slot is still free.
  bool CanContinue() const;
  // The output of the slots as they would stand if the dragged piece were dropped where it
  // is now; the spray power a run starts with for an output.
  int PreviewOutput() const;
  static float PowerOf(int output);

  void Update() override;
  void HashState(Hasher& h) const override;

  // The piece being dragged, or null.
  PipePart* selectedPart() const;

  static void Reflect(TypeBuilder<SprayCombiner>& t);

 private:
  // Keeps the pieces matched to the apparent size of the slots on any screen.
  void RefreshCanvasScaling();
  // The screen position of the nearest free slot within the snap radius of `pos`, or
  // (-1, -1, -1); remembers its index in CurrentSnapGrid.
  Vec3 GetNearestGrid(Vec3 pos);
  void CalculateOutput();
  void ShowPreview();
  // A slot's pixel position (depth 0), and the direction Cam sees it in.
  Vec3 SlotScreenPoint(const UIRect& slot) const;
  Vec3 SlotViewDirection(const UIRect& slot) const;
  Color ColorOf(MultiplierType type) const;
  // The pieces of the puzzle in creation order; those going at the end of the frame are left out.
  std::vector<PipePart*> ActivePieces() const;

  bool MouseSnap = false;
  ObjectHandle SelectedPart;
  std::vector<Vec3> GridPos;
  PropertyBlock b;
  int CurrentSnapGrid = -1;
  float hintLeft_ = 0;
};

}  // namespace hue
