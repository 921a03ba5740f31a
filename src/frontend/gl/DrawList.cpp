#include "frontend/gl/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/anim/Animator.h"
#include "platform/anim/ProceduralPose.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/SpriteRenderer.h"

namespace hue {

namespace {

// Four floats side by side, for the columns of a matrix: each lane does the same IEEE
// operations in the same order as the scalar code it stands for, so it gives its bits.
typedef float Lanes __attribute__((vector_size(16)));
#define HUE_LANES_INLINE inline __attribute__((always_inline))

// An affine matrix (last row 0 0 0 1) by its columns, kept in registers while a drawn
// matrix is composed.
struct Affine {
  Lanes c[4];
};

HUE_LANES_INLINE Affine Load(const Mat4& m) {
  Affine a;
  std::memcpy(a.c, m.m, sizeof a.c);
  return a;
}
HUE_LANES_INLINE void Store(const Affine& a, Mat4& m) { std::memcpy(m.m, a.c, sizeof a.c); }

// a * b. Each element sums the same products in the same order as Mat4's product,
// leaving out the terms that are zero there: the results are the same numbers.
HUE_LANES_INLINE Affine Mul(const Affine& a, const Affine& b) {
  Affine r;
  for (int c = 0; c < 4; ++c) {
    Lanes s = a.c[0] * b.c[c][0];
    s += a.c[1] * b.c[c][1];
    s += a.c[2] * b.c[c][2];
    if (c == 3) s += a.c[3];
    s[3] = c == 3 ? 1.0f : 0.0f;
    r.c[c] = s;
  }
  return r;
}
// Mat4::Rotate(q): the axes turned by q (q * Right, q * Up, q * Forward) written out,
// each component the same sums of the same products as the quaternion's turn of a
// vector, without the products of the axes' zeros.
HUE_LANES_INLINE Affine Rotation(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Affine r;
  r.c[0] = Lanes{1 + ((-(y * (y * 2))) - z * (z * 2)), (z * 2) * w + x * (y * 2), (-(y * 2)) * w + x * (z * 2), 0};
  r.c[1] = Lanes{(-(z * 2)) * w + y * (x * 2), 1 + ((-(z * (z * 2))) - x * (x * 2)), (x * 2) * w + y * (z * 2), 0};
  r.c[2] = Lanes{(y * 2) * w + z * (x * 2), (-(x * 2)) * w + z * (y * 2), 1 + ((-(x * (x * 2))) - y * (y * 2)), 0};
  r.c[3] = Lanes{0, 0, 0, 1};
  return r;
}
// Mat4::TRS without its two products: the turned axes scaled, then the offset.
HUE_LANES_INLINE Affine TRS(Vec3 t, Quat q, Vec3 s) {
  Affine r = Rotation(q);
  r.c[0] *= s.x;
  r.c[1] *= s.y;
  r.c[2] *= s.z;
  for (int c = 0; c < 3; ++c) r.c[c][3] = 0;  // as it was, whatever the scale's sign
  r.c[3] = Lanes{t.x, t.y, t.z, 1};
  return r;
}
// Translate(j) * Rotate(q) * Translate(-j): a turn about the joint j.
HUE_LANES_INLINE Affine TurnAbout(Vec3 j, Quat q) {
  Affine r = Rotation(q);
  Lanes s = r.c[0] * -j.x;
  s += r.c[1] * -j.y;
  s += r.c[2] * -j.z;
  s += Lanes{j.x, j.y, j.z, 0};
  s[3] = 1;
  r.c[3] = s;
  return r;
}

// a == b, compared in place: a figure's part names are short, and this runs for every
// limb drawn.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

const std::string kSpriteShader = "Sprite";
const std::string kLineShader = "Line";
const std::string kParticleShader = "Particles";

}  // namespace

void DrawList::BeginFrame() {
  // The remembered matrices of objects long gone are let go now and then.
  if (++frames_ % 600 == 0) {
    nodeOf_.Clear();
    nodes_.clear();
  }
  figureCount_ = 0;
  figuresFound_ = false;
  posed_ = 0;
  opaque_.clear();
  transparent_.clear();
}

uint32_t DrawList::NodeOf(const Transform& t, uint32_t& hint) {
  // The node found by the hint is the one the table holds for `t`, as both go by `t`.
  if (hint < nodes_.size() && nodes_[hint].key == &t) return hint;
  if (const uint32_t* i = nodeOf_.Find(&t)) return hint = *i;
  hint = static_cast<uint32_t>(nodes_.size());
  nodes_.emplace_back().key = &t;
  nodeOf_.Put(&t, hint);
  return hint;
}

void DrawList::FindFigures(World& world) {
  if (figuresFound_) return;
  figuresFound_ = true;
  // An object's first animator is the one that poses it, as GetComponent finds it.
  world.CollectObjectsOfType(animators_, true);
  if (animatorNodes_.size() < animators_.size()) animatorNodes_.resize(animators_.size(), kNoNode);
  for (size_t k = 0; k < animators_.size(); ++k) {
    Animator* a = animators_[k];
    Node& n = nodes_[NodeOf(a->transform(), animatorNodes_[k])];
    if (n.figureFrame == frames_) continue;
    n.figureFrame = frames_;
    // The slots stay from frame to frame; what a slot held is asked for anew.
    n.figure = static_cast<int>(figureCount_);
    if (figureCount_ == figures_.size()) figures_.emplace_back();
    Figure& f = figures_[figureCount_++];
    f.animator = a->isActiveAndEnabled() && a->controller ? a : nullptr;
    f.posed = f.limbsDone = false;
  }
}

DrawList::Figure* DrawList::FigureAt(uint32_t node) {
  const Node& n = nodes_[node];
  if (n.figureFrame != frames_) return nullptr;
  Figure& f = figures_[static_cast<size_t>(n.figure)];
  return f.animator ? &f : nullptr;
}

uint32_t DrawList::WorldNode(const Transform& t, uint32_t& hint) {
  const uint32_t self = hint < nodes_.size() && nodes_[hint].key == &t ? hint : NodeOf(t, hint);
  if (nodes_[self].frame == frames_) return self;
  // The parent first: it may add nodes, which would move this one. Most often it has
  // been drawn already this frame, found where it was.
  const Transform* parent = t.parent();
  uint32_t above = nodes_[self].parent;
  if (parent && !(above < nodes_.size() && nodes_[above].key == parent && nodes_[above].frame == frames_))
    above = WorldNode(*parent, above);
  Node& node = nodes_[self];
  node.parent = above;
  node.frame = frames_;
  // As ProceduralPose::DrawnLocalMatrix, with each figure's pose evaluated once.
  const Vec3 lp = t.localPosition(), ls = t.localScale();
  const Quat lr = t.localRotation();
  Affine local = TRS(lp, lr, ls);
  if (parent) {
    Figure* pfp = FigureAt(above);
    if (const Animator* pa = pfp ? pfp->animator : nullptr; pa && !pa->controller->limbs.empty()) {
      // The limb found last time, if the name still says so; else a search by name.
      const AnimatorController* c = pa->controller.get();
      const std::string& name = t.gameObject().name;
      const auto known = static_cast<size_t>(node.limb);
      if (node.limbOf != c || node.limb < 0 || known >= c->limbs.size() || !SameName(c->limbs[known].child, name)) {
        const AnimatorController::Limb* found = c->FindLimb(name);
        node.limbOf = c;
        node.limb = found ? static_cast<int>(found - c->limbs.data()) : -1;
      }
      if (node.limb >= 0) {
        const AnimatorController::Limb* limb = &c->limbs[static_cast<size_t>(node.limb)];
        Figure& pf = *pfp;
        const int role = static_cast<int>(limb->role);
        if (!pf.limbsDone) {
          // Every limb the figure has, at once: one look-up of its state for all.
          unsigned roles = 0;
          for (const AnimatorController::Limb& l : c->limbs) roles |= 1u << static_cast<int>(l.role);
          ProceduralPose::LimbsOf(*pa, roles, pf.limbs);
          pf.limbsDone = 1;
        }
        const Vec3 half = lr * Vec3{0, 0.5f * ls.y, 0};
        const Vec3 joint = lp + (limb->role == LimbRole::Head ? -half : half);
        local = Mul(TurnAbout(joint, pf.limbs[role]), local);
      }
    }
  }
  if (Figure* fp = FigureAt(self)) {
    Figure& f = *fp;
    if (!f.posed) {
      // The limbs with the pose, as the figure's parts come right after it.
      unsigned roles = 0;
      if (!f.limbsDone)
        for (const AnimatorController::Limb& l : f.animator->controller->limbs) roles |= 1u << static_cast<int>(l.role);
      const Pose p = ProceduralPose::OfWithLimbs(*f.animator, roles, f.limbs);
      f.limbsDone = true;
      Store(TRS(p.offset, p.rotation, p.scale), f.pose);
      f.posed = true;
      ++posed_;
    }
    local = Mul(local, Load(f.pose));
  }
  Store(parent ? Mul(Load(nodes_[above].world), local) : local, node.world);
  return self;
}

DrawList::MaterialInfo& DrawList::InfoOf(const Material& m) {
  // A figure's parts mostly share one material: the last one asked for comes first.
  // Its slot holds until the next Put, which sets it anew.
  if (&m == lastMaterial_) return *lastInfo_;
  MaterialInfo* i = materials_.Find(&m);
  if (!i) i = &materials_.Put(&m, MaterialInfo{});
  lastMaterial_ = &m;
  lastInfo_ = i;
  return *i;
}

DrawList::Program DrawList::ProgramOf(const Material& m, Programs& programs) {
  MaterialInfo& i = InfoOf(m);
  if (!i.programKnown) {
    const Program p = programs.Get(m.shader());
    MaterialInfo& again = InfoOf(m);  // Get may not touch the table, but stay safe
    again.program = p;
    again.programKnown = true;
    return p;
  }
  return i.program;
}

Mat4 DrawList::WorldMatrix(const Transform& t) {
  uint32_t hint = kNoNode;
  return nodes_[WorldNode(t, hint)].world;
}

namespace {

// How far a drawn pose can carry a part from where its object stands: a figure's fall
// and lean about its feet, the runner's drop into the sea.
constexpr float kPoseReach = 4.5f;

}  // namespace

bool DrawList::OutsideView(const Renderer& r) const {
  const Mesh* mesh = r.drawnMesh();
  if (!mesh) return false;
  const Transform& t = r.transform();
  const Vec3 s = t.lossyScale();
  const Bounds& b = mesh->bounds();
  const Vec3 centre = t.position() + t.rotation() * Scale(s, b.center());
  const float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  const float radius = 0.5f * b.size().Length() * scale + kPoseReach;
  if (!std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
    return false;
  for (const Vec4& p : planes_)
    if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius) return true;
  return false;
}

void DrawList::Build(World& world, uint32_t mask, Vec3 viewPosition, Programs& programs, const Mat4* viewProjection) {
  opaque_.clear();
  transparent_.clear();
  shadows_.clear();
  if (++builds_ == 0) builds_ = 1;  // 0 is a fresh node's
  lastShadowOwner_ = nullptr;
  materials_.Clear();
  lastMaterial_ = nullptr;
  culled_ = 0;
  cull_ = viewProjection != nullptr;
  if (cull_) {
    // The view's six planes from the rows of its matrix (column-major), normalised so a
    // point's value is its distance: inside where every value is at least 0.
    const Mat4& m = *viewProjection;
    auto row = [&](int i) { return Vec4(m.m[0][i], m.m[1][i], m.m[2][i], m.m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Vec4 a, Vec4 b, float k) { return Vec4(a.x + k * b.x, a.y + k * b.y, a.z + k * b.z, a.w + k * b.w); };
    const Vec4 planes[6] = {add(r3, r0, 1),  add(r3, r0, -1), add(r3, r1, 1),
                            add(r3, r1, -1), add(r3, r2, 1),  add(r3, r2, -1)};
    for (int i = 0; i < 6; ++i) {
      const float n = std::sqrt(planes[i].x * planes[i].x + planes[i].y * planes[i].y + planes[i].z * planes[i].z);
      planes_[i] = n > 0 ? Vec4(planes[i].x / n, planes[i].y / n, planes[i].z / n, planes[i].w / n) : Vec4(0, 0, 0, 1);
    }
  }
  static const int kBlobShadow = Shader::PropertyToID("_BlobShadow");
  auto visible = [&](const Component& c) { return LayerMask(mask).Contains(c.gameObject().layer); };
  auto queue = [&](Item& d, Program p, const Component& c) {
    d.program = p.program;
    // Only the blended queue is sorted by it.
    d.distance = p.transparent ? Distance(c.transform().position(), viewPosition) : 0.0f;
    (p.transparent ? transparent_ : opaque_).push_back(d);
  };
  FindFigures(world);
  // Pictures and ribbons, found by type once rather than cast per renderer.
  flat_.Clear();
  world.CollectObjectsOfType(sprites_);
  world.CollectObjectsOfType(lines_);
  for (SpriteRenderer* r : sprites_) flat_.Put(r, 's');
  for (LineRenderer* r : lines_)
    if (!flat_.Find(r)) flat_.Put(r, 'l');
  // The world's own list, read in place: nothing below adds, removes or searches for a
  // component. The active ones in it are CollectObjectsOfType's, in its order.
  const std::vector<Component*>& renderers = world.ComponentsOfType<Renderer>();
  if (rendererNodes_.size() < renderers.size()) rendererNodes_.resize(renderers.size(), kNoNode);
  for (size_t k = 0; k < renderers.size(); ++k) {
    if (!renderers[k]->isActiveAndEnabled()) continue;
    Renderer* r = static_cast<Renderer*>(renderers[k]);
    if (!visible(*r)) continue;
    const char* flat = flat_.size() ? flat_.Find(r) : nullptr;
    const auto* sprite = flat && *flat == 's' ? static_cast<const SpriteRenderer*>(r) : nullptr;
    const auto* line = flat && *flat == 'l' ? static_cast<const LineRenderer*>(r) : nullptr;
    if (sprite || line) {
      Item d;
      d.renderer = r;
      // One picture or ribbon: the first material's shader, else the built-in one.
      const Material* m = r->sharedMaterial(0);
      if (sprite) {
        d.kind = Kind::Sprite;
        d.model = nodes_[WorldNode(r->transform(), rendererNodes_[k])].world *
                  Mat4::Scale({sprite->size.x, sprite->size.y, 1});
      } else {
        d.kind = Kind::Line;
        d.model = line->useWorldSpace ? Mat4::Identity() : nodes_[WorldNode(r->transform(), rendererNodes_[k])].world;
      }
      queue(d, programs.Get(m ? m->shader() : (sprite ? kSpriteShader : kLineShader)), *r);
      continue;
    }
    if (!r->drawnMesh()) continue;
    if (cull_ && OutsideView(*r)) {
      ++culled_;
      continue;
    }
    const uint32_t self = WorldNode(r->transform(), rendererNodes_[k]);
    const Mat4& model = nodes_[self].world;
    // What sharedMaterial(i) gives, read in place.
    const std::vector<std::shared_ptr<Material>>& materials = r->materials;
    const Material* first = materials.empty() ? nullptr : materials[0].get();
    Program firstProgram;
    if (const Material* m = first) {
      // Its blob shadow, then its program, as a material is asked about for the first time.
      MaterialInfo& info = InfoOf(*m);
      if (!info.shadowKnown) {
        info.shadow = m->HasProperty(kBlobShadow) ? m->GetFloat(kBlobShadow) : 0.0f;
        info.shadowKnown = true;
      }
      const float radius = info.shadow;
      firstProgram = info.programKnown ? info.program : ProgramOf(*m, programs);
      const Transform* owner = r->transform().parent();
      // The owner's node, drawn this frame: the parent's as the part's node found it.
      const uint32_t ownerNode = owner ? nodes_[self].parent : self;
      if (!owner) owner = &r->transform();
      // One who has sunk below the road's top (into the water) leaves no shadow on it.
      // A figure's parts come one after another: the owner just asked about is settled.
      if (radius > 0 && owner != lastShadowOwner_) {
        lastShadowOwner_ = owner;
        Node& n = nodes_[ownerNode];
        if (n.shadowBuild != builds_ && owner->position().y > -0.3f) {
          n.shadowBuild = builds_;
          shadows_.push_back({owner->position(), radius});
        }
      }
    }
    // Material i draws submesh i; a renderer with no material still shows, in the fallback.
    const int count = std::max(1, static_cast<int>(materials.size()));
    for (int i = 0; i < count; ++i) {
      const Material* m = i == 0 ? first : materials[static_cast<size_t>(i)].get();
      const Program p = i == 0 && m ? firstProgram : m ? ProgramOf(*m, programs) : programs.Fallback();
      // Only the blended queue is sorted by distance.
      const float distance = p.transparent ? Distance(r->transform().position(), viewPosition) : 0.0f;
      (p.transparent ? transparent_ : opaque_).push_back(Item{Kind::Mesh, r, nullptr, p.program, i, distance, model});
    }
  }
  world.CollectObjectsOfType(emitters_);
  for (ParticleEmitter* e : emitters_) {
    if (!visible(*e) || e->particleCount() == 0) continue;
    Item d;
    d.kind = Kind::Particles;
    d.emitter = e;
    d.model = Mat4::Identity();
    queue(d, programs.Get(kParticleShader), *e);
  }
  std::stable_sort(transparent_.begin(), transparent_.end(),
                   [](const Item& a, const Item& b) { return a.distance > b.distance; });
}

}  // namespace hue
