#pragma once
// Load-time checks of the crowd's content: what would leave a level that can never end.
#include "platform/base/Result.h"

namespace hue {

class Template;

// A level template: success when it is sound, else what is wrong, naming the object and field.
// A fight where both sides start with stamina at or below 0 never ends, and a cage with
// no figure has nothing to free.
Status CheckCrowdLevel(const Template& level);
// A scene with a level controller needs the object tagged "AllyParent" that freed
// figures move under; success when it has one (or has no level controller).
Status CheckCrowdScene(const Template& scene);

}  // namespace hue
