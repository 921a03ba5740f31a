#include "platform/Reflection.h"

namespace hue {

void RegisterPlatformTypes() {
  // Platform component types register their template fields here.
}

}  // namespace hue
