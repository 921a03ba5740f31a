#pragma once
// Colliders, bodies, ray queries and trigger contacts.
//
// Queries see colliders as the last physics step (or their registration) left them:
// pose, shape fields, layer and trigger flag. A collider moved since then is found at
// its old place until the next step or SyncTransforms().
#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/Collider.h"

namespace hue {

class World;
class Rigidbody;

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
};

// Whether a query sees trigger colliders; Default follows Physics::queriesHitTriggers.
enum class QueryTriggers { Default, Ignore, Collide };

class Physics final : public WorldSystem {
 public:
  static constexpr Phase kPhase = Phase::Physics;
  explicit Physics(World& world);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The physics phase: refresh the broadphase from moved transforms, then deliver
  // trigger leave, enter and stay callbacks.
  void Step(float dt = 0) override;

  // Nearest hit along a ray within maxDistance on the layers in layerMask. A ray
  // that starts inside a collider does not hit that collider. Equal distances go to
  // the older collider.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
               QueryTriggers triggers = QueryTriggers::Default);
  // The same answer by testing every collider; kept to measure the broadphase against.
  bool RaycastBruteForce(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                         QueryTriggers triggers = QueryTriggers::Default);
  // Colliders touching the sphere, oldest first.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = Layers::kAll,
                                       QueryTriggers triggers = QueryTriggers::Default);

  // Brings the broadphase up to date with the transforms now (the step does this first).
  void SyncTransforms();

  // Queries pass through triggers unless told otherwise: trigger volumes (spray hit
  // volumes, engagement spheres) must not block the camera, the pointer ray or spray.
  bool queriesHitTriggers = false;
  Vec3 gravity() const;

  size_t colliderCount() const { return static_cast<size_t>(broadphase_.leafCount()); }
  size_t contactCount() const { return contacts_.size(); }
  const Broadphase& broadphase() const { return broadphase_; }

  // Plumbing for Collider and Rigidbody.
  void Add(Collider& c);
  void Remove(Collider& c);
  void BodiesChanged() { ++bodyGeneration_; }

 private:
  // What the pair search reads comes first, to keep it in few cache lines.
  struct Proxy {
    uint64_t id = 0;
    Collider* collider = nullptr;  // null while the slot is free
    const SceneObject* object = nullptr;
    const Rigidbody* body = nullptr;
    bool trigger = false;   // as of the last sync
    uint32_t layerBit = 0;  // as of the last sync
    bool settled = false;   // has been through a step since it was added
    bool moved = false;     // moved since that first step
    Aabb bounds;
    Shape shape;
    uint64_t serial = 0;  // registration number: a collider that left and came back is a new proxy
    int node = -1;
    int nextFree = -1;
    uint64_t version = 0;
    uint64_t bodyGeneration = 0;
    Collider::Params params;
    // Pairs of two static colliders are never tested.
    bool dynamic() const { return moved || body; }
  };
  struct Pair {
    uint64_t id[2];  // lower id first
    int slot[2];
  };
  struct Contact {
    uint64_t id[2];  // lower id first
    int slot[2];
    uint64_t serial[2];
    Handle<Collider> collider[2];
    bool heard[2] = {false, false};  // that side was told of the enter
  };
  enum class Event { Leave, Enter, Stay };

  bool Live(int slot, uint64_t serial) const;
  bool Live(const Contact& c) const { return Live(c.slot[0], c.serial[0]) && Live(c.slot[1], c.serial[1]); }
  static bool Accepts(const Proxy& p, uint32_t layerMask, bool triggers);
  void SyncFilter(Proxy& p);
  bool HitTriggers(QueryTriggers q) const;
  void FindPairs();
  void Deliver(Event e, Contact& c, int side);
  template <class Visit>
  bool NearestHit(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                  QueryTriggers triggers, Visit&& visit);

  World& world_;
  Broadphase broadphase_;
  std::vector<Proxy> proxies_;
  int freeProxy_ = -1;
  uint64_t nextSerial_ = 0;
  uint64_t bodyGeneration_ = 1;
  std::vector<Pair> pairs_;
  std::vector<Contact> contacts_;                     // by (id[0], id[1])
  std::vector<Contact> oldContacts_, endedContacts_;  // Step's, reused
  std::vector<size_t> enteredContacts_;
  bool stepping_ = false;
};

}  // namespace hue
