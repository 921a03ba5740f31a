#pragma once
// Pictures drawn from data: a transparent square texture with discs, rings, arcs,
// capsules and rounded boxes painted over each other in file order, with soft edges. UI pictures (the emoji, the
// coin) are described this way, so the game ships no bitmap files.
//
//   {"size": 128, "shapes": [
//     {"shape": "disc", "center": [0.5, 0.5], "radius": 0.45, "color": [1, 0.8, 0.2, 1]},
//     {"shape": "ring", "center": [0.5, 0.5], "radius": 0.45, "width": 0.04, "color": [...]},
//     {"shape": "arc", "center": [0.5, 0.45], "radius": 0.25, "width": 0.06,
//      "from": 200, "to": 340, "color": [...]},
//     {"shape": "capsule", "start": [0.4, 0.3], "end": [0.4, 0.8], "width": 0.12, "color": [...]},
//     {"shape": "box", "center": [0.5, 0.3], "size": [0.4, 0.3], "radius": 0.08, "color": [...]}]}
//
// Positions and lengths are fractions of the picture's side, y up; arc angles are
// degrees counter-clockwise from +x. A capsule is a stroke of `width` from `start` to
// `end` with round ends (a finger); a box has corners rounded by `radius`.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/base/Result.h"

namespace hue {

class RenderTexture;

// A picture holds at most this many shapes, and its texels times its shapes stay within
// the work limit (a picture of 256 texels a side may have all 64, one of 1024 only 4).
constexpr size_t kMaxPictureShapes = 64;
constexpr size_t kMaxPictureWork = size_t{1} << 22;

// Errors name `file`, the shape's index and the field.
Result<std::shared_ptr<RenderTexture>> PictureFromJson(const Json& j, const std::string& file);

}  // namespace hue
