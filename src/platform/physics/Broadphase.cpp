/*
 * Keeps a balanced binary tree of boxes over the proxies. Leaves hold fattened boxes and layer
 * masks, and each inner node holds the union of its two children's. Nodes live in one array and
 * link by index, with -1 for none; a proxy is its leaf's index and survives moves and rebuilds.
 * Inserting or removing a leaf repairs the path up to the root through Balance and Refit, and
 * Maintain replaces the whole tree after much change. Allocate can move the array, so node
 * references must not be held across it.
 */
#include "platform/physics/Broadphase.h"

#include <algorithm>
#include <cassert>

namespace hue {

int Broadphase::Allocate() {
  if (freeList_ < 0) {
    nodes_.emplace_back();
    return static_cast<int>(nodes_.size() - 1);
  }
  int n = freeList_;
  freeList_ = nodes_[static_cast<size_t>(n)].nextFree;
  // Wipes the free-list link and the height of -1 left by Free.
  nodes_[static_cast<size_t>(n)] = Node{};
  return n;
}

void Broadphase::Free(int n) {
  Node& node = nodes_[static_cast<size_t>(n)];
  node = Node{};
  // Marks the node as free: Rebuild takes height 0 for a leaf and more for an inner node, so it
  // passes over this one.
  node.height = -1;
  node.nextFree = freeList_;
  freeList_ = n;
}

int Broadphase::CreateProxy(const Aabb& tight, int userData, uint32_t solidLayers, uint32_t triggerLayers) {
  int n = Allocate();
  Node& node = nodes_[static_cast<size_t>(n)];
  // The margin lets a proxy move a little without any change to the tree.
  node.box = tight.Fattened(kMargin);
  node.userData = userData;
  node.solid = solidLayers;
  node.trigger = triggerLayers;
  node.height = 0;
  InsertLeaf(n);
  ++leaves_;
  ++added_;
  return n;
}

void Broadphase::DestroyProxy(int proxy) {
  assert(nodes_[static_cast<size_t>(proxy)].left < 0);
  // This also frees the leaf's parent node; the leaf itself goes back separately, after which its
  // index may be handed out again.
  RemoveLeaf(proxy);
  Free(proxy);
  --leaves_;
}

bool Broadphase::MoveProxy(int proxy, const Aabb& tight, Vec3 displacement) {
  Node& node = nodes_[static_cast<size_t>(proxy)];
  // Still inside the fattened box, so the tree stays as it is and false is returned.
  if (node.box.Contains(tight)) return false;
  RemoveLeaf(proxy);
  Aabb box = tight.Fattened(kMargin);
  for (int i = 0; i < 3; ++i) {
    // The box grows only on the side the object is heading for: a displacement of (1, 0, -2)
    // extends max x and min z. The clamp keeps a very fast object from getting a huge box.
    const float ahead = std::clamp(displacement[i] * kDisplacementAhead, -kMaxAhead, kMaxAhead);
    if (ahead < 0)
      box.min[i] += ahead;
    else
      box.max[i] += ahead;
  }
  nodes_[static_cast<size_t>(proxy)].box = box;
  InsertLeaf(proxy);
  ++moved_;
  return true;
}

void Broadphase::SetLayers(int proxy, uint32_t solidLayers, uint32_t triggerLayers) {
  Node& leaf = nodes_[static_cast<size_t>(proxy)];
  leaf.solid = solidLayers;
  leaf.trigger = triggerLayers;
  for (int i = leaf.parent; i >= 0; i = nodes_[static_cast<size_t>(i)].parent) {
    Node& n = nodes_[static_cast<size_t>(i)];
    uint32_t s = nodes_[static_cast<size_t>(n.left)].solid | nodes_[static_cast<size_t>(n.right)].solid;
    uint32_t t = nodes_[static_cast<size_t>(n.left)].trigger | nodes_[static_cast<size_t>(n.right)].trigger;
    // Ancestors depend on the leaf only through this node, so an unchanged mask ends the walk. A
    // leaf going from 1 to 4 beside a sibling with 5 leaves the parent at 5.
    if (s == n.solid && t == n.trigger) break;
    n.solid = s;
    n.trigger = t;
  }
}

// Changes the downward link only; the caller sets the new child's parent.
void Broadphase::ReplaceChild(int parent, int oldChild, int newChild) {
  if (parent < 0) {
    root_ = newChild;
    return;
  }
  Node& p = nodes_[static_cast<size_t>(parent)];
  if (p.left == oldChild)
    p.left = newChild;
  else
    p.right = newChild;
}

// Reads only the direct children, so they must be right already; callers therefore work from the
// bottom up.
void Broadphase::Refit(int n) {
  Node& node = nodes_[static_cast<size_t>(n)];
  const Node& l = nodes_[static_cast<size_t>(node.left)];
  const Node& r = nodes_[static_cast<size_t>(node.right)];
  node.box = Aabb::Union(l.box, r.box);
  node.height = 1 + std::max(l.height, r.height);
  node.solid = l.solid | r.solid;
  node.trigger = l.trigger | r.trigger;
}

void Broadphase::InsertLeaf(int leaf) {
  if (root_ < 0) {
    root_ = leaf;
    nodes_[static_cast<size_t>(leaf)].parent = -1;
    return;
  }
  // Walk down towards the sibling that grows the total surface area least.
  const Aabb leafBox = nodes_[static_cast<size_t>(leaf)].box;
  int index = root_;
  while (nodes_[static_cast<size_t>(index)].left >= 0) {
    const Node& n = nodes_[static_cast<size_t>(index)];
    float area = n.box.SurfaceArea();
    float combined = Aabb::Union(n.box, leafBox).SurfaceArea();
    // The cost of stopping here and pairing the leaf with this whole subtree.
    float cost = 2.0f * combined;
    // The growth this node suffers if the leaf goes further down, charged to both children.
    float inheritance = 2.0f * (combined - area);
    auto childCost = [&](int c) {
      const Node& cn = nodes_[static_cast<size_t>(c)];
      float u = Aabb::Union(leafBox, cn.box).SurfaceArea();
      // A leaf child needs a new parent of the full union's area, an inner child only grows. If
      // this node grows from 10 to 12, inheritance is 4; a leaf child with a union of 8 costs 12,
      // an inner one growing from 7 to 9 costs 6. Stopping costs 24, so the walk enters the inner
      // child.
      return (cn.left < 0 ? u : u - cn.box.SurfaceArea()) + inheritance;
    };
    float cost1 = childCost(n.left);
    float cost2 = childCost(n.right);
    if (cost < cost1 && cost < cost2) break;
    index = cost1 <= cost2 ? n.left : n.right;
  }

  int sibling = index;
  int oldParent = nodes_[static_cast<size_t>(sibling)].parent;
  // May move the array, so from here on nodes are looked up again by index.
  int newParent = Allocate();
  {
    Node& np = nodes_[static_cast<size_t>(newParent)];
    np.parent = oldParent;
    np.left = sibling;
    np.right = leaf;
  }
  ReplaceChild(oldParent, sibling, newParent);
  nodes_[static_cast<size_t>(sibling)].parent = newParent;
  nodes_[static_cast<size_t>(leaf)].parent = newParent;

  for (int i = newParent; i >= 0;) {
    // Balance may put another node in this place, so the climb goes on from the one it returns.
    i = Balance(i);
    Refit(i);
    i = nodes_[static_cast<size_t>(i)].parent;
  }
}

void Broadphase::RemoveLeaf(int leaf) {
  if (leaf == root_) {
    // The leaf node is not freed here, since MoveProxy inserts it again.
    root_ = -1;
    return;
  }
  int parent = nodes_[static_cast<size_t>(leaf)].parent;
  const Node& p = nodes_[static_cast<size_t>(parent)];
  // The links are copied out before Free wipes the parent node.
  int grand = p.parent;
  int sibling = p.left == leaf ? p.right : p.left;
  ReplaceChild(grand, parent, sibling);
  nodes_[static_cast<size_t>(sibling)].parent = grand;
  Free(parent);
  nodes_[static_cast<size_t>(leaf)].parent = -1;
  // When the parent was the root, grand is -1 and nothing is left to repair.
  for (int i = grand; i >= 0;) {
    i = Balance(i);
    Refit(i);
    i = nodes_[static_cast<size_t>(i)].parent;
  }
}

// AVL rotation at a: lifts the taller child when the heights differ by more than one.
int Broadphase::Balance(int ia) {
  Node* A = &nodes_[static_cast<size_t>(ia)];
  if (A->left < 0 || A->height < 2) return ia;
  int ib = A->left, ic = A->right;
  // Positive when the right side is taller. With heights 0 and 2, the right child rises and keeps
  // its child of height 1; the node at ia drops to height 1, and the subtree goes from 3 to 2.
  int balance = nodes_[static_cast<size_t>(ic)].height - nodes_[static_cast<size_t>(ib)].height;
  if (balance > 1 || balance < -1) {
    // `up` rises to a's place; its taller child stays, the shorter goes to a.
    bool rightHeavy = balance > 1;
    int iu = rightHeavy ? ic : ib;
    int keep = rightHeavy ? ib : ic;
    Node& U = nodes_[static_cast<size_t>(iu)];
    // Read before U.left is overwritten with ia.
    int i1 = U.left, i2 = U.right;
    int parent = A->parent;
    U.left = ia;
    U.parent = parent;
    A->parent = iu;
    ReplaceChild(parent, ia, iu);
    int tall = nodes_[static_cast<size_t>(i1)].height > nodes_[static_cast<size_t>(i2)].height ? i1 : i2;
    int shortC = tall == i1 ? i2 : i1;
    U.right = tall;
    if (rightHeavy) {
      A->right = shortC;
      A->left = keep;
    } else {
      A->left = shortC;
      A->right = keep;
    }
    nodes_[static_cast<size_t>(shortC)].parent = ia;
    // The lowered node comes first, because it is now a child of the raised one.
    Refit(ia);
    Refit(iu);
    return iu;
  }
  return ia;
}

// With 200 leaves, more than 100 additions or 800 moves since the last rebuild set one off; the
// floor of 64 spares small trees.
void Broadphase::Maintain() {
  // Many new leaves at once (a level built) make a poor tree by insertion alone; leaves
  // that move keep its shape well enough through their re-insertions, so they call for
  // a rebuild only after the whole crowd has moved several times over.
  if (added_ > std::max(64, leaves_ / 2) || moved_ > std::max(64, leaves_ * 4)) Rebuild();
}

void Broadphase::Rebuild() {
  added_ = moved_ = 0;
  // Two leaves or fewer allow only one tree shape.
  if (leaves_ < 3) return;
  std::vector<int>& leaves = rebuildLeaves_;  // kept: a rebuild allocates nothing
  leaves.clear();
  leaves.reserve(static_cast<size_t>(leaves_));
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    if (n.height == 0 && n.left < 0) leaves.push_back(static_cast<int>(i));
  }
  // Freed from the highest index down, so the free list hands out the lowest first. Build needs
  // one inner node fewer than there are leaves, which the freed ones cover.
  for (size_t i = nodes_.size(); i-- > 0;)
    if (nodes_[i].height > 0) Free(static_cast<int>(i));
  root_ = Build(leaves.data(), leaves.data() + leaves.size(), -1);
}

// Splits at the median of the box centres along their widest spread.
int Broadphase::Build(int* begin, int* end, int parent) {
  if (end - begin == 1) {
    nodes_[static_cast<size_t>(*begin)].parent = parent;
    return *begin;
  }
  auto centre = [&](int i) {
    const Aabb& b = nodes_[static_cast<size_t>(i)].box;
    return (b.min + b.max) * 0.5f;
  };
  Vec3 lo = centre(*begin), hi = lo;
  for (int* p = begin + 1; p != end; ++p) {
    Vec3 c = centre(*p);
    lo = Min(lo, c);
    hi = Max(hi, c);
  }
  Vec3 spread = hi - lo;
  int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  // Five leaves split into two and three; with two or more, neither half is empty, so the
  // recursion ends.
  int* mid = begin + (end - begin) / 2;
  // Equal centres are ordered by index, so the split does not depend on the order the leaves
  // arrive in.
  std::nth_element(begin, mid, end, [&](int a, int b) {
    float ca = centre(a)[axis], cb = centre(b)[axis];
    return ca != cb ? ca < cb : a < b;
  });
  int n = Allocate();
  nodes_[static_cast<size_t>(n)].parent = parent;
  int l = Build(begin, mid, n);
  int r = Build(mid, end, n);
  // Linked only after both halves are built, through fresh lookups, as the recursion allocates
  // too.
  nodes_[static_cast<size_t>(n)].left = l;
  nodes_[static_cast<size_t>(n)].right = r;
  Refit(n);
  return n;
}

// Checks links, heights, masks and containment from the top down; a difference in height between
// siblings does not fail it.
bool Broadphase::ValidNode(int n, int parent) const {
  const Node& node = nodes_[static_cast<size_t>(n)];
  if (node.parent != parent) return false;
  if (node.left < 0) return node.right < 0 && node.height == 0;
  if (!ValidNode(node.left, n) || !ValidNode(node.right, n)) return false;
  const Node& l = nodes_[static_cast<size_t>(node.left)];
  const Node& r = nodes_[static_cast<size_t>(node.right)];
  if (node.height != 1 + std::max(l.height, r.height)) return false;
  if (node.solid != (l.solid | r.solid) || node.trigger != (l.trigger | r.trigger)) return false;
  return node.box.Contains(l.box) && node.box.Contains(r.box);
}

bool Broadphase::Valid() const { return root_ < 0 ? leaves_ == 0 : ValidNode(root_, -1); }

}  // namespace hue
