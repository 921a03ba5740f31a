/*
 * Adds a content rule that decodes a level's puzzle pieces and rejects the file at the first
 * Divide piece whose Value is 0, naming that piece's index.
 */
#include "flow/LevelInfo.h"

#include "flow/ContentRule.h"

namespace hue {

void LevelInfo::AddContentChecks(ComponentType& type) {
  ContentRule::Add(type, "Slots", [](const Json& j, LoadContext& ctx) -> Status {
    std::vector<MultiplierSlot> slots;
    if (Status read = FieldCodec<std::vector<MultiplierSlot>>::Read(j, slots, ctx); !read) return read;
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i].Type == MultiplierType::Divide && slots[i].Value == 0)
        return Error{detail::AtIndex(i, "a Divide piece needs a Value other than 0")};
    return {};
  });
}

}  // namespace hue
