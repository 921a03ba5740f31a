/*
 * Keeps the camera rig on the current view's pose and eases it there after a switch. Both kinds of
 * switch end in Switch, which has the new view place itself and then notes where the rig stands
 * relative to the target. Update fades that note out against the view's live pose while
 * TransitionTime runs down from 1, and does nothing until Init has finished. The shake moves the
 * rig's first child and not the rig, so the two motions add up without disturbing each other.
 */
#include "camera/CameraController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "support/ParametricBlend.h"

namespace hue {

// SwitchView is overloaded, so the cast is needed to pick the version that takes an index.
void CameraController::Reflect(TypeBuilder<CameraController>& t) {
  t.Field("Target", &CameraController::Target)
      .Field("TransitionDuration", &CameraController::TransitionDuration)
      .Field("CurrentView", &CameraController::CurrentView)
      .Field("Views", &CameraController::Views)
      .Method("UpdateViews", &CameraController::UpdateViews)
      .Method("SwitchView", static_cast<void (CameraController::*)(int)>(&CameraController::SwitchView));
}

// The views must be collected before the switch, because SwitchView(0) looks its view up in Views.
void CameraController::Init() {
  UpdateViews();
  if (CameraView* preset = CurrentView.get())
    SwitchView(preset);
  else
    SwitchView(0);
  Initialized = true;
}

void CameraController::UpdateViews() {
  Views.clear();
  for (CameraView* v : world().FindObjectsOfType<CameraView>(true))
    if (v->gameObject().activeInHierarchy()) Views.emplace_back(v);
}

// An index out of range is ignored, index 0 on an empty list included, so the current view stays.
void CameraController::SwitchView(int Idx) {
  if (Idx < 0 || Idx >= static_cast<int>(Views.size())) return;
  SwitchView(Views[static_cast<size_t>(Idx)].get());
}

void CameraController::SwitchView(CameraView* newView) { Switch(newView, 1); }

void CameraController::SnapView(CameraView* newView) { Switch(newView, 0); }

void CameraController::Switch(CameraView* newView, float transitionTime) {
  SceneObject* target = Target.get();
  if (!target || !newView) return;
  newView->Activate(*target);
  const Transform& rig = transform();
  // Kept relative to the target so that the starting point travels with it. With the rig at z -10
  // and the target at z 5, -15 is stored; once the target reaches z 8, the blend starts from z -7.
  TransitionStartPos = rig.position() - target->transform().position();
  TransitionStartDir = rig.rotation();
  TransitionTime = transitionTime;
  CurrentView = newView;
}

void CameraController::Update() {
  SceneObject* target = Target.get();
  if (!Initialized || !target) return;

  // Development key: cycle through the views.
  if (world().input.KeyDown(Key::Space)) {
    // Stays -1 when the current view is not in the list, which makes the next index 0. With three
    // views, index 2 wraps to 0 as well.
    int i = -1;
    for (size_t k = 0; k < Views.size(); ++k)
      if (Views[k] == CurrentView) i = static_cast<int>(k);
    SwitchView(i + 1 < static_cast<int>(Views.size()) ? i + 1 : 0);
  }

  CameraView* view = CurrentView.get();
  if (!view) return;
  Transform& rig = transform();
  const Transform& viewPose = view->transform();
  if (TransitionTime > 0) {
    float sdt = world().time.smoothDeltaTime;
    // A switch with no duration lands at once (and a 0/0 never reaches the pose).
    TransitionTime = TransitionDuration > 0 ? TransitionTime - sdt / TransitionDuration : 0;
    // The curve is only an ease on [0, 1]; past the end it would swing back towards the start.
    float w = ParametricBlend(Clamp01(TransitionTime));
    // The weight w belongs to the old pose, so the rig leaves from here and ends on the view.
    Vec3 from = target->transform().position() + TransitionStartPos;
    rig.SetPositionAndRotation(Lerp(viewPose.position(), from, w), Lerp(viewPose.rotation(), TransitionStartDir, w));
  } else {
    rig.SetPositionAndRotation(viewPose.position(), viewPose.rotation());
  }
}

void CameraController::Shake(float Duration, float Frequency, float Amplitude) {
  StartSequence(iShake(Duration, Frequency, Amplitude));
}

Sequence CameraController::iShake(float Duration, float Frequency, float Amplitude) {
  // A period of zero (or less) would mean endless jolts in no time: no jolt then.
  double jolts = Frequency > 0 ? std::floor(Duration / Frequency) : 0;
  // The cap keeps a huge or infinite quotient within what the integer cast can hold. A duration of
  // 1 with a period of 0.25 gives 4 jolts.
  int64_t count = jolts > 0 ? static_cast<int64_t>(std::min(jolts, 1e9)) : 0;
  for (int64_t i = 0; i < count; ++i) {
    // Checked again at each jolt, since the child may have gone during the wait.
    if (transform().childCount() > 0)
      transform().GetChild(0)->SetLocalPosition(world().random.InsideUnitSphere() * Amplitude);
    co_await WaitSeconds(Frequency);
  }
  if (transform().childCount() > 0) transform().GetChild(0)->SetLocalPosition(Vec3::Zero());
}

// Handles go in by object name, because an address would differ from run to run.
void CameraController::HashState(Hasher& h) const {
  h.Add(TransitionTime);
  h.Add(TransitionStartPos);
  h.Add(TransitionStartDir);
  const CameraView* view = CurrentView.get();
  h.Add(view ? std::string_view(view->gameObject().name) : std::string_view());
  const SceneObject* target = Target.get();
  h.Add(target ? std::string_view(target->name) : std::string_view());
  // Where the camera stands, shake and all, as the player sees it.
  h.Add(transform().position());
  h.Add(transform().rotation());
}

}  // namespace hue
