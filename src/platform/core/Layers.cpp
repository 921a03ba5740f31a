/*
 * Keeps two process-wide tables, 32 layer slots indexed by bit number and a growing list of tags,
 * and searches them linearly. Each is filled with the built-in names on first use, and the Define
 * functions add to it. An empty string marks a layer slot as unnamed.
 */
#include "platform/core/Layers.h"

#include <array>
#include <cassert>
#include <vector>

namespace hue {

namespace {

// Names are read while templates load, before any world exists, so they are kept for
// the process, like the registry of component types.
std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[Layers::kDefault] = "Default";
    n[Layers::kTransparentFX] = "TransparentFX";
    n[Layers::kIgnoreRaycast] = "Ignore Raycast";
    n[Layers::kWater] = "Water";
    n[Layers::kUI] = "UI";
    return n;
  }();
  return names;
}

std::vector<std::string>& TagNames() {
  static std::vector<std::string> tags = {"Untagged", "MainCamera", "Player", "Respawn", "Finish", "EditorOnly"};
  return tags;
}

}  // namespace

void Layers::Define(int index, std::string_view name) {
  assert(index >= 0 && index < 32 && !name.empty());
  std::string& slot = LayerNames()[static_cast<size_t>(index)];
  // Must precede the asserts: a repeated definition finds its own slot filled and its name taken.
  if (slot == name) return;
  assert(slot.empty() && "a layer index has one name");
  assert(!IndexOf(name) && "a layer name has one index");
  slot = std::string(name);
}

std::optional<int> Layers::IndexOf(std::string_view name) {
  // Without this, an empty name would match the first unnamed slot, such as 3 at start-up.
  if (name.empty()) return std::nullopt;
  const auto& names = LayerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

std::string_view Layers::NameOf(int index) {
  if (index < 0 || index >= 32) return {};
  return LayerNames()[static_cast<size_t>(index)];
}

// Default (0) and Water (4) give 1 | 16 = 17; an empty list gives 0, not nullopt.
std::optional<uint32_t> Layers::MaskOf(std::initializer_list<std::string_view> names) {
  uint32_t m = 0;
  for (auto n : names) {
    auto i = IndexOf(n);
    if (!i) return std::nullopt;
    m |= Bit(*i);
  }
  return m;
}

void Tags::Define(std::string_view tag) {
  assert(!tag.empty());
  // The check keeps the list free of duplicates.
  if (!IsKnown(tag)) TagNames().emplace_back(tag);
}

bool Tags::IsKnown(std::string_view tag) {
  for (const auto& t : TagNames())
    if (t == tag) return true;
  return false;
}

}  // namespace hue
