#include "platform/physics/Physics.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"

namespace hue {

// Trigger contacts.
//
// Each step finds the overlapping pairs in which at least one collider is a trigger
// and at least one is dynamic (carries a body or has moved), and compares them
// with the previous step's: a new pair is an enter, a kept one a stay, a lost one
// a leave. Delivery runs after the whole search, leaves first, then enters, then
// stays (a pair that just entered also stays in the same step), each list ordered
// by collider creation id so replays deliver in the same order.
//
// A collider that leaves physics (disabled, deactivated or destroyed) ends its
// contacts. Its own side hears nothing: its collider is off and its object is
// usually going inactive. The other side hears the leave at the next step, as every
// trigger callback runs in the physics step, provided the departed collider still
// exists then to be named; one that was destroyed meanwhile is gone, and with it the
// leave. A side only hears a leave for a contact whose enter it heard.

namespace {
// A layer outside the table counts as the default layer.
uint32_t LayerBit(int layer) { return Layers::Bit(layer >= 0 && layer < 32 ? layer : Layers::kDefault); }
}  // namespace

Physics::Physics(World& world) : world_(world) {}

Physics::~Physics() {
  for (Proxy& p : proxies_)
    if (p.collider) p.collider->proxy_ = -1;
}

Vec3 Physics::gravity() const { return world_.gravity; }

void Physics::Add(Collider& c) {
  if (c.proxy_ >= 0) return;
  int slot;
  if (freeProxy_ >= 0) {
    slot = freeProxy_;
    freeProxy_ = proxies_[static_cast<size_t>(slot)].nextFree;
  } else {
    slot = static_cast<int>(proxies_.size());
    proxies_.emplace_back();
  }
  Proxy& p = proxies_[static_cast<size_t>(slot)];
  p = Proxy{};
  p.collider = &c;
  p.object = &c.gameObject();
  p.trigger = c.isTrigger;
  p.layerBit = LayerBit(c.gameObject().layer);
  p.id = c.serial();
  p.serial = ++nextSerial_;
  p.version = c.transform().version();
  p.params = c.params();
  p.shape = c.WorldShape();
  p.bounds = p.shape.Bounds();
  p.body = c.attachedRigidbody();
  p.bodyGeneration = bodyGeneration_;
  p.node = broadphase_.CreateProxy(p.bounds, slot, p.trigger ? 0 : p.layerBit, p.trigger ? p.layerBit : 0);
  c.proxy_ = slot;
}

void Physics::Remove(Collider& c) {
  if (c.proxy_ < 0) return;
  Proxy& p = proxies_[static_cast<size_t>(c.proxy_)];
  broadphase_.DestroyProxy(p.node);
  p = Proxy{};
  p.nextFree = freeProxy_;
  freeProxy_ = c.proxy_;
  c.proxy_ = -1;
  // Its contacts stay listed until the next step, which turns them into leaves.
}

bool Physics::Live(int slot, uint64_t serial) const {
  const Proxy& p = proxies_[static_cast<size_t>(slot)];
  return p.collider && p.serial == serial;
}

void Physics::SyncTransforms() {
  for (Proxy& p : proxies_) {
    if (!p.collider) continue;
    Collider& c = *p.collider;
    SyncFilter(p);
    if (p.bodyGeneration != bodyGeneration_) {
      p.body = c.attachedRigidbody();
      p.bodyGeneration = bodyGeneration_;
    }
    uint64_t v = c.transform().version();
    Collider::Params params = c.params();
    if (v != p.version || !(params == p.params)) {
      p.version = v;
      p.params = params;
      const Aabb before = p.bounds;
      p.shape = c.WorldShape();
      p.bounds = p.shape.Bounds();
      broadphase_.MoveProxy(p.node, p.bounds, (p.bounds.min + p.bounds.max - before.min - before.max) * 0.5f);
      // Placing a collider before the first step after it was added is not a move.
      if (p.settled) p.moved = true;
    }
  }
}

void Physics::SyncFilter(Proxy& p) {
  bool trigger = p.collider->isTrigger;
  uint32_t bit = LayerBit(p.object->layer);
  if (trigger == p.trigger && bit == p.layerBit) return;
  p.trigger = trigger;
  p.layerBit = bit;
  broadphase_.SetLayers(p.node, trigger ? 0 : bit, trigger ? bit : 0);
}

void Physics::FindPairs() {
  pairs_.clear();
  // A pair as the dynamic collider a, querying the tree with its bounds, would find b:
  // b's fat box meets a's bounds, and the shapes overlap. Two dynamic colliders make
  // their pair from the lower id's side.
  auto consider = [&](int s, int qs) {
    const Proxy& a = proxies_[static_cast<size_t>(s)];
    const Proxy& b = proxies_[static_cast<size_t>(qs)];
    if (!a.dynamic()) return;
    if (b.dynamic() && b.id <= a.id) return;
    // A solid collider only pairs with triggers.
    if (!a.trigger && !b.trigger) return;
    if (!broadphase_.FatBox(b.node).Overlaps(a.bounds)) return;
    if (!a.shape.Overlaps(b.shape)) return;
    if (a.object == b.object || (a.body && a.body == b.body)) return;
    bool aFirst = a.id < b.id;
    Pair pr;
    pr.id[0] = aFirst ? a.id : b.id;
    pr.id[1] = aFirst ? b.id : a.id;
    pr.slot[0] = aFirst ? s : qs;
    pr.slot[1] = aFirst ? qs : s;
    pairs_.push_back(pr);
  };
  broadphase_.ForEachOverlappingPair([&](int s) { return proxies_[static_cast<size_t>(s)].dynamic(); },
                                     [&](int s, int qs) {
                                       consider(s, qs);
                                       consider(qs, s);
                                     });
  std::sort(pairs_.begin(), pairs_.end(),
            [](const Pair& x, const Pair& y) { return x.id[0] != y.id[0] ? x.id[0] < y.id[0] : x.id[1] < y.id[1]; });
}

void Physics::Step(float) {
  assert(!stepping_ && "physics stepped from inside a trigger callback");
  if (stepping_) return;
  stepping_ = true;
  SyncTransforms();
  for (Proxy& p : proxies_) p.settled = p.collider != nullptr;
  broadphase_.Maintain();
  FindPairs();

  // Merge the sorted old contacts with the sorted new pairs.
  // Kept between steps, so a step allocates only when contacts outgrow them.
  std::vector<Contact>& old = oldContacts_;
  std::vector<Contact>& ended = endedContacts_;
  std::vector<size_t>& entered = enteredContacts_;
  old.clear();
  old.swap(contacts_);
  // Both buffers keep the larger size, so they stop growing once at the busiest step;
  // a level's usual few hundred contacts fit from the start.
  constexpr size_t kUsualContacts = 512;
  contacts_.reserve(std::max({pairs_.size(), old.capacity(), kUsualContacts}));
  ended.clear();
  ended.reserve(std::max(old.size(), kUsualContacts));
  entered.clear();
  entered.reserve(std::max(pairs_.size(), kUsualContacts));
  auto before = [](const uint64_t* x, const uint64_t* y) { return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1]; };
  auto startContact = [&](const Pair& pr) {
    Contact c;
    for (int k = 0; k < 2; ++k) {
      const Proxy& p = proxies_[static_cast<size_t>(pr.slot[k])];
      c.id[k] = pr.id[k];
      c.slot[k] = pr.slot[k];
      c.serial[k] = p.serial;
      c.collider[k] = p.collider;
    }
    entered.push_back(contacts_.size());
    contacts_.push_back(std::move(c));
  };
  size_t i = 0, j = 0;
  while (i < old.size() || j < pairs_.size()) {
    if (j == pairs_.size() || (i < old.size() && before(old[i].id, pairs_[j].id))) {
      ended.push_back(std::move(old[i++]));
    } else if (i == old.size() || before(pairs_[j].id, old[i].id)) {
      startContact(pairs_[j++]);
    } else {
      // Same colliders; if either was registered anew, the old contact ended.
      if (Live(old[i])) {
        contacts_.push_back(std::move(old[i]));
      } else {
        ended.push_back(std::move(old[i]));
        startContact(pairs_[j]);
      }
      ++i;
      ++j;
    }
  }
  // Ended contacts come in id order, apart from one re-registered pair; keep it strict.
  // Ids are unique among contacts, so a plain sort gives the stable one's order.
  std::sort(ended.begin(), ended.end(), [&](const Contact& x, const Contact& y) { return before(x.id, y.id); });

  for (Contact& c : ended)
    for (int k = 0; k < 2; ++k) Deliver(Event::Leave, c, k);
  for (size_t e : entered)
    for (int k = 0; k < 2; ++k) Deliver(Event::Enter, contacts_[e], k);
  for (Contact& c : contacts_)
    for (int k = 0; k < 2; ++k) Deliver(Event::Stay, c, k);
  stepping_ = false;
}

void Physics::Deliver(Event e, Contact& c, int side) {
  int other = 1 - side;
  // Each call is checked again: an earlier callback may have ended the contact.
  auto ok = [&] {
    if (e == Event::Leave) return c.heard[side] && Live(c.slot[side], c.serial[side]) && c.collider[other].get();
    return Live(c);
  };
  if (!ok()) return;
  if (e == Event::Enter) c.heard[side] = true;
  Collider* self = c.collider[side].get();
  SceneObject& obj = self->gameObject();
  Handle<SceneObject> objHandle(&obj);
  for (size_t n = 0; objHandle && n < obj.components().size(); ++n) {
    if (!ok()) return;
    Component* comp = obj.components()[n].get();
    if (!comp->isActiveAndEnabled()) continue;
    Collider& them = *c.collider[other].get();
    switch (e) {
      case Event::Leave:
        comp->OnTriggerExit(them);
        break;
      case Event::Enter:
        comp->OnTriggerEnter(them);
        break;
      case Event::Stay:
        comp->OnTriggerStay(them);
        break;
    }
  }
}

bool Physics::HitTriggers(QueryTriggers q) const {
  return q == QueryTriggers::Default ? queriesHitTriggers : q == QueryTriggers::Collide;
}

bool Physics::Accepts(const Proxy& p, uint32_t layerMask, bool triggers) {
  return p.collider && (triggers || !p.trigger) && (layerMask & p.layerBit) != 0;
}

template <class Visit>
bool Physics::NearestHit(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                         QueryTriggers triggers, Visit&& visit) {
  Vec3 dir = direction.Normalized();
  if (dir.SqrLength() == 0 || !(maxDistance >= 0)) return false;
  bool withTriggers = HitTriggers(triggers);
  const Proxy* best = nullptr;
  float bestT = maxDistance;
  Vec3 bestN;
  auto test = [&](int slot, float maxT) {
    const Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (!Accepts(p, layerMask, withTriggers)) return maxT;
    float t;
    Vec3 n;
    if (!p.shape.Raycast(origin, dir, maxT, t, n)) return maxT;
    if (!best || t < bestT || (t == bestT && p.id < best->id)) {
      best = &p;
      bestT = t;
      bestN = n;
    }
    return bestT;
  };
  visit(dir, test);
  if (!best) return false;
  hit.point = origin + dir * bestT;
  hit.normal = bestN;
  hit.distance = bestT;
  hit.collider = best->collider;
  return true;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                      QueryTriggers triggers) {
  return NearestHit(origin, direction, maxDistance, layerMask, hit, triggers, [&](Vec3 dir, auto& test) {
    broadphase_.Raycast(origin, dir, maxDistance, layerMask, HitTriggers(triggers) ? layerMask : 0, test);
  });
}

bool Physics::RaycastBruteForce(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                                QueryTriggers triggers) {
  return NearestHit(origin, direction, maxDistance, layerMask, hit, triggers, [&](Vec3, auto& test) {
    float maxT = maxDistance;
    for (size_t s = 0; s < proxies_.size(); ++s) maxT = test(static_cast<int>(s), maxT);
  });
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  std::vector<Collider*> out;
  if (!(radius >= 0)) return out;
  Shape probe = Shape::Sphere(center, radius);
  bool withTriggers = HitTriggers(triggers);
  broadphase_.Query(probe.Bounds(), layerMask, withTriggers ? layerMask : 0, [&](int slot) {
    const Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (Accepts(p, layerMask, withTriggers) && p.shape.Overlaps(probe)) out.push_back(p.collider);
  });
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
  return out;
}

}  // namespace hue
