#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class SprayCombiner;

// The operation of a puzzle piece; the values are stored in level files by name or number.
enum class MultiplierType : int32_t { Multiply = 0, Divide = 1, Add = 2, Substract = 3 };

template <>
struct EnumNames<MultiplierType> {
  static constexpr std::array<const char*, 4> names{"Multiply", "Divide", "Add", "Substract"};
};

// One piece a level offers in its pre-run puzzle.
struct MultiplierSlot {
  MultiplierType Type = MultiplierType::Multiply;
  int32_t Value = 0;

  static void Reflect(RecordBuilder<MultiplierSlot>& b) {
    b.Field("Type", &MultiplierSlot::Type).Field("Value", &MultiplierSlot::Value);
  }
};

// The sign a piece of this type shows on its label ("x", "/", "+", "-").
const char* MultiplierSign(MultiplierType type);
// `output` with the piece applied: integer maths truncated toward zero, kept inside the
// 32-bit range; a zero divisor or an unknown type leaves it as it is.
int32_t ApplyMultiplier(int32_t output, MultiplierType type, int32_t value);

// A multiplier piece of the puzzle. It rests in the row at StartPos, follows the pointer
// while held (the combiner moves it then) and sits in its slot while attached.
class PipePart : public Component {
 public:
  bool Holded = false;
  bool Attached = false;
  int GridPos = -1;
  MultiplierType Type = MultiplierType::Multiply;
  int32_t Value = 1;
  Vec3 TargetAttachPos;
  Vec3 StartPos;

  // Restarts the attach animation.
  void Animate() { AnimTime = 1; }
  float animTime() const { return AnimTime; }
  // The label text: the sign of Type followed by Value ("x2", "/3", "+10", "-5").
  std::string LabelText() const;

  void Start() override;
  void Update() override;
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<PipePart>& t) {
    t.Field("Type", &PipePart::Type).Field("Value", &PipePart::Value).Method("Animate", &PipePart::Animate);
  }

 private:
  friend class SprayCombiner;  // the combiner restarts the animation at a pick and a drop
  float AnimTime = 0;          // runs down at twice the smoothed frame time, so 1 lasts about half a second
};

}  // namespace hue
