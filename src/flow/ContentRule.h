#pragma once
// Extra load-time rules on a component's template fields: content that breaks what the
// game relies on is refused when the file loads, with the loader's error naming the file,
// the object, the component and the field.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Reflection.h"

namespace hue {

// Runs the field's own check, then the rule on the same value.
struct ContentRule {
  using Check = std::function<Status(const Json&, LoadContext&)>;
  Check base;
  Check rule;
  Status operator()(const Json& j, LoadContext& ctx) const {
    Status own = base ? base(j, ctx) : Status();
    return own ? rule(j, ctx) : own;
  }

  // Adds `rule` to the field once: registering the types again keeps a single copy.
  static void Add(ComponentType& type, std::string_view field, Check rule) {
    for (FieldInfo& f : type.fields) {
      if (f.name != field) continue;
      if (f.check && f.check.target_type() == typeid(ContentRule)) return;
      f.check = ContentRule{std::move(f.check), std::move(rule)};
      return;
    }
  }
};

}  // namespace hue
