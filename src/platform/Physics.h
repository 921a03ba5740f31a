#pragma once
// Colliders, bodies, ray queries and trigger contacts.
#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace hue {

class World;
class Collider;

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
};

class Physics {
 public:
  explicit Physics(World& world);
  ~Physics();
  // The physics phase: refresh the broadphase from moved transforms, then deliver
  // trigger leave, enter and stay callbacks.
  void Step();
  // Nearest hit along a ray within maxDistance on the layers in layerMask.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
               bool hitTriggers = false);

 private:
  World& world_;
};

}  // namespace hue
