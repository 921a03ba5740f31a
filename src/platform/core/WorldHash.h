#pragma once
#include <cstdint>

namespace hue {

class World;

// A hash of the world's state: every object's name, tag, layer, activity and local
// pose in creation order, and the fields each component adds in HashState. Equal
// runs (same content, script and seed) give equal hashes on every build.
uint64_t HashWorld(const World& world);

}  // namespace hue
