#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

// The "+5" that punches up under the level card when the score grows during the run:
// shown at once, it rises and fades with all it draws. It only reads the score; a new
// level's lower score shows nothing.
class ScorePop : public Component {
 public:
  float Rise = 36;    // canvas units it climbs while it fades
  float Time = 0.7f;  // seconds from the punch to gone
  float PopScale = 1.4f;

  void OnEnable() override;
  void Update() override;

  static void Reflect(TypeBuilder<ScorePop>& t) {
    t.Field("Rise", &ScorePop::Rise).Field("Time", &ScorePop::Time).Field("PopScale", &ScorePop::PopScale);
  }

 private:
  void Show(float k);

  int64_t score_ = -1;
  float left_ = 0;
  Vec2 home_{};
  bool homeKept_ = false;
  std::vector<float> alphas_;
};

}  // namespace hue
