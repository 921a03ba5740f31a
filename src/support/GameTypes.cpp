#include "support/GameTypes.h"

#include "flow/GameManager.h"
#include "platform/Reflection.h"

namespace hue {

void RegisterGameTypes() {
  auto& r = TypeRegistry::Global();
  r.Register<GameManager>("GameManager");
  (void)r;
}

}  // namespace hue
