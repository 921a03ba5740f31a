#include "platform/core/Layers.h"

#include <array>

namespace hue {

namespace {
constexpr std::array<std::string_view, 32> kLayerNames = {"Default",
                                                          "TransparentFX",
                                                          "Ignore Raycast",
                                                          "",
                                                          "Water",
                                                          "UI",
                                                          "",
                                                          "",
                                                          "Grounds",
                                                          "AllyColored",
                                                          "PipePart",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          ""};
constexpr std::array<std::string_view, 14> kTags = {
    "Untagged", "MainCamera", "Player",     "Respawn",   "Finish", "EditorOnly", "SprayCol",
    "Ally",     "Enemies",    "FinishLine", "ColorGate", "Ground", "AllyParent", "CoinCollectParent"};
}  // namespace

std::optional<int> Layers::IndexOf(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (size_t i = 0; i < kLayerNames.size(); ++i)
    if (kLayerNames[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

std::string_view Layers::NameOf(int index) {
  if (index < 0 || index >= 32) return {};
  return kLayerNames[static_cast<size_t>(index)];
}

std::optional<uint32_t> Layers::MaskOf(std::initializer_list<std::string_view> names) {
  uint32_t m = 0;
  for (auto n : names) {
    auto i = IndexOf(n);
    if (!i) return std::nullopt;
    m |= Bit(*i);
  }
  return m;
}

bool Tags::IsKnown(std::string_view tag) {
  for (auto t : kTags)
    if (t == tag) return true;
  return false;
}

}  // namespace hue
