#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace hue {

// Named layers mapped to bit indices 0..31, and the known tags. The platform names its
// own; a game defines the rest at start-up, before it reads its content.
namespace Layers {
constexpr int kDefault = 0;
constexpr int kTransparentFX = 1;
constexpr int kIgnoreRaycast = 2;
constexpr int kWater = 4;
constexpr int kUI = 5;
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Names the layer at `index`. Naming it again with the same name does nothing; a second
// name for one index, or one name for two indices, is a fault of the caller.
void Define(int index, std::string_view name);
// Index of a named layer, or nothing when the name is unknown.
std::optional<int> IndexOf(std::string_view name);
std::string_view NameOf(int index);
inline uint32_t Bit(int index) { return 1u << index; }
// Mask of the named layers; an unknown name makes the whole mask nothing.
std::optional<uint32_t> MaskOf(std::initializer_list<std::string_view> names);
}  // namespace Layers

namespace Tags {
// Makes a tag known; defining it again does nothing.
void Define(std::string_view tag);
bool IsKnown(std::string_view tag);
}  // namespace Tags

}  // namespace hue
