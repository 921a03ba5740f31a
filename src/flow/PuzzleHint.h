#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class SprayCombiner;
class UIRect;

// The first puzzle's hint: a hand that takes the leftmost piece and drags it into the first
// slot, the one gesture the puzzle needs. It shows on its level while no piece has been
// taken, and not again once the player has taken one (a replay needs no lesson). Its
// pictures take no pointer hits: a press on the hand is a press on the piece under it.
class PuzzleHint : public Component {
 public:
  Handle<SprayCombiner> Puzzle;
  Handle<UIRect> Hand;        // the hand's picture; its fingertip is the rect's pivot
  Handle<SceneObject> Press;  // the ring under the fingertip while it presses, a part of the hand; may be absent
  float Period = 2.2f;        // seconds of one press, drag and lift
  int ShowOnLevel = 1;        // the level number the hint belongs to

  void Update() override;
  bool shown() const { return shown_; }

  static void Reflect(TypeBuilder<PuzzleHint>& t);

 private:
  void Show(bool shown);
  // Where the finger goes: from the leftmost free piece to the first empty slot, in pixels.
  bool Path(Vec2& from, Vec2& to) const;

  bool shown_ = false;
  bool learnt_ = false;  // the player has taken a piece while the hand showed
  float clock_ = 0;
};

}  // namespace hue
