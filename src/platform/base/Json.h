#pragma once
#include <nlohmann/json.hpp>

namespace hue {
// Member order is kept as written, so stored records keep their declared order.
using Json = nlohmann::ordered_json;
}  // namespace hue
