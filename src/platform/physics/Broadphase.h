#pragma once
// A dynamic AABB tree over fat boxes: a leaf keeps its box while the shape moves
// inside it, so small moves cost nothing and queries stay logarithmic. Every node
// also knows the layers of the solid and of the trigger leaves below it, so a query
// for some layers, or for solids only, skips whole branches.
#include <cstdint>
#include <vector>

#include "platform/physics/Shape.h"

namespace hue {

class Broadphase {
 public:
  // Room a leaf's box gives its shape to move in before the leaf is re-inserted.
  static constexpr float kMargin = 0.2f;

  int CreateProxy(const Aabb& tight, int userData, uint32_t solidLayers, uint32_t triggerLayers);
  void DestroyProxy(int proxy);
  // How far ahead of a moving shape its new fat box reaches: four of its last move,
  // but a jump (a figure put somewhere else) leaves no long box behind.
  static constexpr float kDisplacementAhead = 4;
  static constexpr float kMaxAhead = 1;

  // Re-inserts the leaf when `tight` has left its fat box; true when it did. The new
  // fat box reaches ahead along `displacement` (the shape's last move), so a figure
  // running on is re-inserted every few steps instead of every other one.
  bool MoveProxy(int proxy, const Aabb& tight, Vec3 displacement = {});
  const Aabb& FatBox(int proxy) const { return nodes_[static_cast<size_t>(proxy)].box; }
  int UserData(int proxy) const { return nodes_[static_cast<size_t>(proxy)].userData; }
  // A leaf's layer bit, given as solid or as trigger.
  void SetLayers(int proxy, uint32_t solidLayers, uint32_t triggerLayers);

  // Calls f(userData) for every leaf whose fat box overlaps `box`, among the solid
  // leaves on `solidMask` and the trigger leaves on `triggerMask`.
  template <class F>
  void Query(const Aabb& box, uint32_t solidMask, uint32_t triggerMask, F&& f) const {
    if (root_ < 0) return;
    stack_.clear();
    stack_.push_back(root_);
    while (!stack_.empty()) {
      const Node& n = nodes_[static_cast<size_t>(stack_.back())];
      stack_.pop_back();
      if (!(n.solid & solidMask) && !(n.trigger & triggerMask)) continue;
      if (!n.box.Overlaps(box)) continue;
      if (n.left < 0) {
        f(n.userData);
      } else {
        stack_.push_back(n.left);
        stack_.push_back(n.right);
      }
    }
  }

  // Walks the leaves whose fat box the ray origin + dir * t meets for t in [0, maxT],
  // nearer boxes first. f(userData, maxT) returns the new maxT, so a hit cuts off
  // everything behind it.
  template <class F>
  void Raycast(Vec3 origin, Vec3 dir, float maxT, uint32_t solidMask, uint32_t triggerMask, F&& f) const {
    auto wanted = [&](const Node& n) { return (n.solid & solidMask) || (n.trigger & triggerMask); };
    float t0;
    if (root_ < 0) return;
    const Node& root = nodes_[static_cast<size_t>(root_)];
    if (!wanted(root) || !root.box.RayEnter(origin, dir, maxT, t0)) return;
    rayStack_.clear();
    if (rayStack_.capacity() < 128) rayStack_.reserve(128);  // deeper than any level's tree
    rayStack_.push_back({root_, t0});
    while (!rayStack_.empty()) {
      auto [index, tEnter] = rayStack_.back();
      rayStack_.pop_back();
      if (tEnter > maxT) continue;
      const Node& n = nodes_[static_cast<size_t>(index)];
      if (n.left < 0) {
        maxT = f(n.userData, maxT);
        continue;
      }
      float tl, tr;
      const Node& l = nodes_[static_cast<size_t>(n.left)];
      const Node& r = nodes_[static_cast<size_t>(n.right)];
      bool hl = wanted(l) && l.box.RayEnter(origin, dir, maxT, tl);
      bool hr = wanted(r) && r.box.RayEnter(origin, dir, maxT, tr);
      if (hl && hr) {
        // The nearer child goes on top of the stack.
        if (tl <= tr) {
          rayStack_.push_back({n.right, tr});
          rayStack_.push_back({n.left, tl});
        } else {
          rayStack_.push_back({n.left, tl});
          rayStack_.push_back({n.right, tr});
        }
      } else if (hl) {
        rayStack_.push_back({n.left, tl});
      } else if (hr) {
        rayStack_.push_back({n.right, tr});
      }
    }
  }

  // Calls f(userA, userB) once for every two leaves whose fat boxes overlap, skipping
  // pairs in which neither leaf is active(userData) or neither is a trigger. The tree
  // is walked against itself, so a crowd of small boxes costs about what its leaves
  // cost, not a descent from the root per leaf. The order of the calls follows the tree.
  template <class Active, class F>
  void ForEachOverlappingPair(Active&& active, F&& f) const {
    if (root_ < 0) return;
    active_.resize(nodes_.size());
    MarkActive(root_, active);
    pairStack_.clear();
    pairStack_.push_back({root_, -1});
    while (!pairStack_.empty()) {
      const auto [x, y] = pairStack_.back();
      pairStack_.pop_back();
      const Node& X = nodes_[static_cast<size_t>(x)];
      if (y < 0) {
        // The pairs within x: within each child, and across the two.
        if (X.left < 0 || !active_[static_cast<size_t>(x)] || !X.trigger) continue;
        pairStack_.push_back({X.left, X.right});
        pairStack_.push_back({X.right, -1});
        pairStack_.push_back({X.left, -1});
        continue;
      }
      const Node& Y = nodes_[static_cast<size_t>(y)];
      if (!(active_[static_cast<size_t>(x)] | active_[static_cast<size_t>(y)])) continue;
      if (!(X.trigger | Y.trigger) || !X.box.Overlaps(Y.box)) continue;
      if (X.left < 0 && Y.left < 0) {
        f(X.userData, Y.userData);
        continue;
      }
      // Split the larger side, so both shrink towards the leaves together.
      if (Y.left < 0 || (X.left >= 0 && X.box.SurfaceArea() >= Y.box.SurfaceArea())) {
        pairStack_.push_back({X.right, y});
        pairStack_.push_back({X.left, y});
      } else {
        pairStack_.push_back({x, Y.right});
        pairStack_.push_back({x, Y.left});
      }
    }
  }

  // Rebuilds the inner nodes top-down when enough leaves were made or moved since the
  // last build that the incremental tree has likely lost its shape. Leaves keep their
  // indices. Amortised, this costs O(log n) per new or moved leaf.
  void Maintain();
  void Rebuild();

  int height() const { return root_ < 0 ? 0 : nodes_[static_cast<size_t>(root_)].height; }
  int leafCount() const { return leaves_; }
  // Checks the tree's links, heights and boxes; for tests.
  bool Valid() const;

 private:
  struct Node {
    Aabb box;
    int parent = -1;
    int left = -1;  // -1 for a leaf
    int right = -1;
    int height = 0;
    int userData = -1;
    int nextFree = -1;
    uint32_t solid = 0;    // layers of the solid leaves below
    uint32_t trigger = 0;  // layers of the trigger leaves below
  };
  int Allocate();
  void Free(int n);
  void InsertLeaf(int leaf);
  void RemoveLeaf(int leaf);
  int Balance(int a);
  void Refit(int n);
  void ReplaceChild(int parent, int oldChild, int newChild);
  bool ValidNode(int n, int parent) const;
  template <class Active>
  bool MarkActive(int n, Active& active) const {
    const Node& node = nodes_[static_cast<size_t>(n)];
    bool a;
    if (node.left < 0) {
      a = static_cast<bool>(active(node.userData));
    } else {
      // Both sides, always: every node below gets its mark.
      const bool l = MarkActive(node.left, active);
      const bool r = MarkActive(node.right, active);
      a = l || r;
    }
    active_[static_cast<size_t>(n)] = a;
    return a;
  }
  int Build(int* begin, int* end, int parent);

  std::vector<Node> nodes_;
  int root_ = -1;
  int freeList_ = -1;
  int leaves_ = 0;
  int added_ = 0;  // leaves made since the last build
  int moved_ = 0;  // leaves re-inserted after a move since the last build
  std::vector<int> rebuildLeaves_;
  struct RayEntry {
    int node;
    float tEnter;
  };
  mutable std::vector<int> stack_;
  struct NodePair {
    int x, y;  // y < 0: the pairs within x
  };
  mutable std::vector<NodePair> pairStack_;
  mutable std::vector<uint8_t> active_;  // per node: an active leaf below
  mutable std::vector<RayEntry> rayStack_;
};

}  // namespace hue
