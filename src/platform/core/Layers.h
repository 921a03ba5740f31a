#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hue {

// Named layers mapped to bit indices 0..31, and the known tags.
namespace Layers {
constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr int kUI = 5;
constexpr int kGrounds = 8;
constexpr int kAllyColored = 9;
constexpr int kPipePart = 10;
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Index of a named layer, or nothing when the name is unknown.
std::optional<int> IndexOf(std::string_view name);
std::string_view NameOf(int index);
inline uint32_t Bit(int index) { return 1u << index; }
// Mask of the named layers; an unknown name makes the whole mask nothing.
std::optional<uint32_t> MaskOf(std::initializer_list<std::string_view> names);
}  // namespace Layers

namespace Tags {
bool IsKnown(std::string_view tag);
}

}  // namespace hue
