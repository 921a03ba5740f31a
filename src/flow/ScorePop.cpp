#include "flow/ScorePop.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "state/GameData.h"

namespace hue {

void ScorePop::OnEnable() {
  // What the score was when the HUD came up is no news.
  score_ = GameData::Main ? GameData::Main->MainScore : -1;
  left_ = 0;
  Show(0);
}

void ScorePop::Update() {
  const GameData* data = GameData::Main;
  if (!data) return;
  const int64_t now = data->MainScore;
  if (score_ >= 0 && now > score_) {
    if (Text* label = gameObject().GetComponentInChildren<Text>(true)) label->text = "+" + std::to_string(now - score_);
    left_ = Time;
  }
  score_ = now;
  if (left_ <= 0) return;
  left_ = std::max(0.0f, left_ - world().time.deltaTime);
  Show(Time > 0 ? left_ / Time : 0);
}

// k runs from 1 at the punch to 0 when gone.
void ScorePop::Show(float k) {
  UIRect* rect = gameObject().GetComponent<UIRect>();
  if (rect && !homeKept_) {
    home_ = rect->anchoredPosition;
    homeKept_ = true;
  }
  if (rect) rect->SetAnchoredPosition({home_.x, home_.y + Rise * (1 - k)});
  const float punch = 1 + (PopScale - 1) * std::max(0.0f, k * 4 - 3);  // the first quarter
  transform().SetLocalScale({punch, punch, 1});
  // Everything it draws fades together, from the alphas the template gave.
  std::vector<Graphic*> parts = gameObject().GetComponentsInChildren<Graphic>(true);
  if (alphas_.size() != parts.size()) {
    alphas_.clear();
    for (const Graphic* g : parts) alphas_.push_back(g->color.a);
  }
  const float fade = std::min(1.0f, k * 2);
  for (size_t i = 0; i < parts.size(); ++i) parts[i]->color.a = alphas_[i] * fade;
}

}  // namespace hue
