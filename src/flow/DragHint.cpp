#include "flow/DragHint.h"

#include <cmath>

#include "platform/base/Math.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "state/GameData.h"

namespace hue {

void DragHint::Reflect(TypeBuilder<DragHint>& t) {
  t.Field("Hand", &DragHint::Hand)
      .Field("Press", &DragHint::Press)
      .Field("Travel", &DragHint::Travel)
      .Field("Period", &DragHint::Period)
      .Field("ShowOnLevel", &DragHint::ShowOnLevel)
      .Field("RiseWith", &DragHint::RiseWith);
}

void DragHint::OnEnable() {
  UIRect* hand = Hand.get();
  if (hand && !homeKept_) {
    home_ = hand->anchoredPosition;
    for (const Handle<UIRect>& r : RiseWith) riseHomes_.push_back(r ? r->anchoredPosition : Vec2{});
    homeKept_ = true;
  }
  // Each showing starts with the press, so the gesture reads from its beginning.
  clock_ = 0;
  const GameData* data = GameData::Main;
  shown_ = data && data->LevelIdx == ShowOnLevel && !learnt_;
  Transform& t = transform();
  for (int i = 0; i < t.childCount(); ++i) t.GetChild(i)->gameObject().SetActive(shown_);
  if (shown_) Pose(0);
  Rise(0);
}

void DragHint::OnDisable() {
  // The menu goes with the press that starts the run: the player has the gesture.
  const Player* player = Player::Main;
  if (shown_ && player && player->isPlaying()) learnt_ = true;
}

void DragHint::Update() {
  if (!shown_ || Period <= 0) return;
  clock_ = std::fmod(clock_ + world().time.deltaTime, Period);
  Pose(clock_ / Period);
}

void DragHint::Rise(float up) {
  for (size_t i = 0; i < RiseWith.size() && i < riseHomes_.size(); ++i)
    if (UIRect* r = RiseWith[i].get()) r->SetAnchoredPosition({riseHomes_[i].x, riseHomes_[i].y + up});
}

// How far above its place in the template the hand must press, in the canvas's units, so
// that the hand hanging under the fingertip stays clear of the runner's cap: on a taller
// screen he stands higher on it than the template's place allows for.
float DragHint::ClearOfRunner(UIRect& hand) {
  const Player* runner = Player::Main;
  const Camera* cam = Camera::main(world());
  Rect him;
  if (!runner || !cam || !runner->ScreenBox(*cam, him)) return 0;
  hand.SetAnchoredPosition(home_);
  hand.transform().SetLocalScale({1, 1, 1});
  const Rect r = hand.screenRect();
  if (!(r.height > 0) || !(hand.sizeDelta.y > 0)) return 0;
  const float perUnit = r.height / hand.sizeDelta.y;
  const float over = him.yMax() + kClearance * r.height - r.y;
  return over > 0 ? over / perUnit : 0.0f;
}

// One cycle: the finger comes down (the first 15 %), sways left and right and back to
// the middle while held, then lifts (the last 15 %).
void DragHint::Pose(float t) {
  UIRect* hand = Hand.get();
  if (!hand) return;
  constexpr float kDown = 0.15f, kUp = 0.85f;
  const bool pressing = t >= kDown && t < kUp;
  float sway = 0, lift = 0;
  if (pressing) {
    sway = std::sin((t - kDown) / (kUp - kDown) * 2 * kPi) * Travel;
  } else {
    // Raised a little off the glass before and after the press.
    const float away = t < kDown ? 1 - t / kDown : (t - kUp) / (1 - kUp);
    lift = 18 * away;
  }
  const float up = ClearOfRunner(*hand);
  Rise(up);
  hand->SetAnchoredPosition({home_.x + sway, home_.y + up + lift});
  const float scale = pressing ? 0.92f : 1.0f;
  hand->transform().SetLocalScale({scale, scale, 1});
  if (SceneObject* ring = Press.get()) {
    ring->SetActive(pressing);
    if (auto* r = ring->GetComponent<UIRect>()) r->SetAnchoredPosition({home_.x + sway, home_.y + up});
  }
}

}  // namespace hue
