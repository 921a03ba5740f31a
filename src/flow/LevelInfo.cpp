#include "flow/LevelInfo.h"

#include "flow/ContentRule.h"

namespace hue {

void LevelInfo::AddContentChecks(ComponentType& type) {
  ContentRule::Add(type, "Slots", [](const Json& j, LoadContext& ctx) -> std::string {
    std::vector<MultiplierSlot> slots;
    if (std::string err = FieldCodec<std::vector<MultiplierSlot>>::Read(j, slots, ctx); !err.empty()) return err;
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i].Type == MultiplierType::Divide && slots[i].Value == 0)
        return detail::AtIndex(i, "a Divide piece needs a Value other than 0");
    return {};
  });
}

}  // namespace hue
