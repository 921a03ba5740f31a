/*
 * Gives a puzzle piece its arithmetic and label, and eases it toward its resting place. Start
 * records where the piece stands and writes the label; Update then slides a piece that is not held
 * and drives its blend shape while AnimTime lasts.
 */
#include "combiner/PipePart.h"

#include <limits>

#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Text.h"

namespace hue {

const char* MultiplierSign(MultiplierType type) {
  switch (type) {
    case MultiplierType::Multiply:
      return "x";
    case MultiplierType::Divide:
      return "/";
    case MultiplierType::Add:
      return "+";
    default:
      return "-";
  }
}

int32_t ApplyMultiplier(int32_t output, MultiplierType type, int32_t value) {
  // 64 bits hold the product of two 32-bit values, so overflow is still visible at the clamp:
  // 2000000000 times 2 comes back as 2147483647.
  int64_t o = output, v = value, r = o;
  switch (type) {
    case MultiplierType::Multiply:
      r = o * v;
      break;
    case MultiplierType::Divide:
      // Level files refuse a zero divisor; one that slips through changes nothing.
      if (v != 0) r = o / v;  // C++ division truncates toward zero, as the puzzle wants
      break;
    case MultiplierType::Add:
      r = o + v;
      break;
    case MultiplierType::Substract:
      r = o - v;
      break;
  }
  // Wild piece values saturate instead of wrapping round to the other sign.
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r < lo ? lo : r > hi ? hi : r);
}

std::string PipePart::LabelText() const { return MultiplierSign(Type) + std::to_string(Value); }

void PipePart::Start() {
  StartPos = transform().position();
  if (Text* label = gameObject().GetComponentInChildren<Text>(true)) label->text = LabelText();
}

void PipePart::Update() {
  const Time& time = world().time;
  float dt = time.deltaTime, sdt = time.smoothDeltaTime;
  Transform& t = transform();
  // A held piece is skipped, or this pull would work against the combiner's dragging.
  if (!Holded) t.SetPosition(Lerp(t.position(), Attached ? TargetAttachPos : StartPos, dt * 10));
  if (AnimTime > 0) {
    // With 0.02 s frames an AnimTime of 1 lasts about 25 updates, each closing 30% of the gap, so
    // the weight practically reaches its goal.
    AnimTime -= 2 * sdt;
    if (auto* skin = gameObject().GetComponent<SkinnedMeshRenderer>()) {
      float w = skin->GetBlendShapeWeight(0);
      skin->SetBlendShapeWeight(0, Lerp(w, Attached ? 100.0f : 0.0f, sdt * 15));
    }
  }
}

void PipePart::HashState(Hasher& h) const {
  h.Add(Holded);
  h.Add(Attached);
  h.Add(GridPos);
  h.Add(static_cast<int>(Type));
  h.Add(static_cast<int>(Value));
  h.Add(TargetAttachPos);
  h.Add(StartPos);
  h.Add(AnimTime);
}

}  // namespace hue
