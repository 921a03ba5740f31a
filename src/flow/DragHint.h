#pragma once
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class UIRect;

// The first level's hint: a hand that presses on the road and drags side to side, the
// one gesture the run needs. It lives in the menu shown while the run waits for its first
// press, so the press that starts the run hides it with that menu; it is shown on the
// first level only, and not again once a press has started a run there (a replay of the
// level needs no lesson). Its pictures take no pointer hits: a press on the hand is a
// press on the road. On a tall screen the runner stands higher than the template's place
// for the hand allows: the hand (and its caption with it) rises until it hangs clear of
// his cap.
class DragHint : public Component {
 public:
  Handle<UIRect> Hand;        // the hand's picture; its fingertip is the rect's pivot
  Handle<SceneObject> Press;  // the ring under the fingertip while it presses; may be absent
  float Travel = 120;         // how far the drag sways to each side, in the canvas's pixels
  float Period = 2.4f;        // seconds of one press, sway and lift
  int ShowOnLevel = 1;        // the level number the hint belongs to
  // What rises with the hand where it must press higher to clear the runner (its caption).
  std::vector<Handle<UIRect>> RiseWith;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(TypeBuilder<DragHint>& t);

 private:
  void Pose(float t);
  float ClearOfRunner(UIRect& hand);
  void Rise(float up);
  static constexpr float kClearance = 0.08f;  // of the hand's height, over the runner's cap

  Vec2 home_{};  // the hand's anchored position in the template
  std::vector<Vec2> riseHomes_;
  bool homeKept_ = false;
  bool shown_ = false;
  bool learnt_ = false;  // a press has started a run while the hand showed
  float clock_ = 0;
};

}  // namespace hue
