#pragma once
#include <vector>

#include "combiner/PipePart.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

struct ComponentType;

// Carried by every level template: the pieces its pre-run puzzle offers, in display order.
class LevelInfo : public Component {
 public:
  std::vector<MultiplierSlot> Slots;

  static void Reflect(TypeBuilder<LevelInfo>& t) { t.Field("Slots", &LevelInfo::Slots); }
  // Refuses level files whose pieces break the puzzle (a Divide piece of value 0).
  static void AddContentChecks(ComponentType& type);
};

}  // namespace hue
