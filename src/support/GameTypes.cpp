#include "support/GameTypes.h"

#include "platform/Reflection.h"

namespace hue {

void RegisterGameTypes() {
  auto& r = TypeRegistry::Global();
  (void)r;
}

}  // namespace hue
