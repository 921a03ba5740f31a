/*
 * Collects static slots as they are constructed, so that one call can clear them all.
 */
#include "platform/core/Statics.h"

#include <vector>

namespace hue {

namespace {
// Built on first use, as slots in other source files may register during static initialisation.
std::vector<StaticSlotBase*>& Slots() {
  static std::vector<StaticSlotBase*> slots;
  return slots;
}
}  // namespace

StaticSlotBase::StaticSlotBase() { Slots().push_back(this); }

void ClearAllStatics() {
  for (StaticSlotBase* s : Slots()) s->Clear();
}

}  // namespace hue
