#pragma once
#include <vector>

#include "camera/CameraView.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"

namespace hue {

// Sits on the camera rig: puts the rig on the current view every frame, blending from
// where it stood at the last switch, and shakes the rig's first child.
class CameraController : public Component {
 public:
  Handle<SceneObject> Target;    // what the views follow
  float TransitionDuration = 1;  // seconds of smoothed time a switch takes
  Handle<CameraView> CurrentView;
  std::vector<Handle<CameraView>> Views;  // discovery order

  // Collects the views and switches to the preset view or the first one.
  void Init();
  void UpdateViews();
  void SwitchView(int Idx);
  void SwitchView(CameraView* newView);
  // Switches with no transition.
  void SnapView(CameraView* newView);
  // Jolts the rig's first child to random points within `Amplitude`, one every
  // `Frequency` seconds for `Duration` seconds, then puts it back.
  void Shake(float Duration, float Frequency, float Amplitude);

  void Awake() override { Init(); }
  void Update() override;
  void HashState(Hasher& h) const override;

  float transitionTime() const { return TransitionTime; }

  static void Reflect(TypeBuilder<CameraController>& t);

 private:
  static float BezierBlend(float t) { return t * t * (3 - 2 * t); }
  void Switch(CameraView* newView, float transitionTime);
  Sequence iShake(float Duration, float Frequency, float Amplitude);

  bool Initialized = false;
  float TransitionTime = 0;  // remaining part of the transition, 1 down to 0
  Vec3 TransitionStartPos;   // the rig's position at the switch, from the target
  Quat TransitionStartDir;
};

}  // namespace hue
