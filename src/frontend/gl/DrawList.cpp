#include "frontend/gl/DrawList.h"

#include <algorithm>
#include <cmath>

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

// Products of affine matrices (last row 0 0 0 1), which every drawn matrix is. Each
// element sums the same products in the same order as Mat4's product, leaving out the
// terms that are zero there: the results are the same numbers.
Mat4 AffineMul(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c) {
    float col[3];
    for (int row = 0; row < 3; ++row) {
      float s = a.m[0][row] * b.m[c][0];
      s += a.m[1][row] * b.m[c][1];
      s += a.m[2][row] * b.m[c][2];
      if (c == 3) s += a.m[3][row];
      col[row] = s;
    }
    r.m[c][0] = col[0];
    r.m[c][1] = col[1];
    r.m[c][2] = col[2];
    r.m[c][3] = c == 3 ? 1.0f : 0.0f;
  }
  return r;
}
// Mat4::Rotate(q): the axes turned by q (q * Right, q * Up, q * Forward) written out,
// each component the same sums of the same products as the quaternion's turn of a
// vector, without the products of the axes' zeros.
Mat4 RotationOf(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Mat4 r;
  r.m[0][0] = 1 + ((-(y * (y * 2))) - z * (z * 2));
  r.m[0][1] = (z * 2) * w + x * (y * 2);
  r.m[0][2] = (-(y * 2)) * w + x * (z * 2);
  r.m[1][0] = (-(z * 2)) * w + y * (x * 2);
  r.m[1][1] = 1 + ((-(z * (z * 2))) - x * (x * 2));
  r.m[1][2] = (x * 2) * w + y * (z * 2);
  r.m[2][0] = (y * 2) * w + z * (x * 2);
  r.m[2][1] = (-(x * 2)) * w + z * (y * 2);
  r.m[2][2] = 1 + ((-(x * (x * 2))) - y * (y * 2));
  return r;
}
// Mat4::TRS without its two products: the turned axes scaled, then the offset.
Mat4 AffineTRS(Vec3 t, Quat q, Vec3 s) {
  Mat4 r = RotationOf(q);
  const float scale[3] = {s.x, s.y, s.z};
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) r.m[c][row] *= scale[c];
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}
// Translate(j) * Rotate(q) * Translate(-j): a turn about the joint j.
Mat4 TurnAbout(Vec3 j, Quat q) {
  Mat4 r = RotationOf(q);
  const float jv[3] = {j.x, j.y, j.z};
  for (int row = 0; row < 3; ++row) {
    float s = r.m[0][row] * -j.x;
    s += r.m[1][row] * -j.y;
    s += r.m[2][row] * -j.z;
    r.m[3][row] = s + jv[row];
  }
  return r;
}

const std::string kSpriteShader = "Sprite";
const std::string kLineShader = "Line";
const std::string kParticleShader = "Particles";

}  // namespace

void DrawList::BeginFrame() {
  // The remembered matrices of objects long gone are let go now and then.
  if (++frames_ % 600 == 0) nodes_.Clear();
  figureOf_.Clear();
  figures_.clear();
  figuresFound_ = false;
  posed_ = 0;
  opaque_.clear();
  transparent_.clear();
}

void DrawList::FindFigures(World& world) {
  if (figuresFound_) return;
  figuresFound_ = true;
  // An object's first animator is the one that poses it, as GetComponent finds it.
  world.CollectObjectsOfType(animators_, true);
  for (Animator* a : animators_) {
    const SceneObject& o = a->gameObject();
    if (figureOf_.Find(&o)) continue;
    figureOf_.Put(&o, static_cast<int>(figures_.size()));
    Figure& f = figures_.emplace_back();
    if (a->isActiveAndEnabled() && a->controller) f.animator = a;
  }
}

DrawList::Figure* DrawList::FigureOf(const SceneObject& o) {
  const int* i = figureOf_.Find(&o);
  if (!i) return nullptr;
  Figure& f = figures_[static_cast<size_t>(*i)];
  return f.animator ? &f : nullptr;
}

Mat4 DrawList::DrawnLocal(const Transform& t, Node*& node) {
  // As ProceduralPose::DrawnLocalMatrix, with each figure's pose evaluated once.
  // Most parts stand still in their figure: their local matrix is remembered from the
  // frames before, by the values it is made of, so a new object in an old one's place
  // can never take a matrix not its own.
  const Vec3 lp = t.localPosition(), ls = t.localScale();
  const Quat lr = t.localRotation();
  Mat4 local;
  node = nodes_.Find(&t);
  if (node && node->position == lp && node->rotation == lr && node->scale == ls) {
    local = node->local;
  } else {
    local = AffineTRS(lp, lr, ls);
    Node fresh;
    fresh.position = lp;
    fresh.rotation = lr;
    fresh.scale = ls;
    fresh.local = local;
    if (node)
      *node = fresh;
    else
      node = &nodes_.Put(&t, fresh);
  }
  if (const Transform* parent = t.parent()) {
    Figure* pfp = FigureOf(parent->gameObject());
    if (const Animator* pa = pfp ? pfp->animator : nullptr; pa && !pa->controller->limbs.empty())
      if (const AnimatorController::Limb* limb = pa->controller->FindLimb(t.gameObject().name)) {
        Figure& pf = *pfp;
        const int role = static_cast<int>(limb->role);
        if (!pf.limbsDone) {
          // Every limb the figure has, at once: one look-up of its state for all.
          unsigned roles = 0;
          for (const AnimatorController::Limb& l : pa->controller->limbs) roles |= 1u << static_cast<int>(l.role);
          ProceduralPose::LimbsOf(*pa, roles, pf.limbs);
          pf.limbsDone = 1;
        }
        const Vec3 half = t.localRotation() * Vec3{0, 0.5f * t.localScale().y, 0};
        const Vec3 joint = t.localPosition() + (limb->role == LimbRole::Head ? -half : half);
        local = AffineMul(TurnAbout(joint, pf.limbs[role]), local);
      }
  }
  Figure* fp = FigureOf(t.gameObject());
  if (!fp) return local;
  Figure& f = *fp;
  if (!f.posed) {
    const Pose p = ProceduralPose::Of(*f.animator);
    f.pose = AffineTRS(p.offset, p.rotation, p.scale);
    f.posed = true;
    ++posed_;
  }
  return AffineMul(local, f.pose);
}

DrawList::MaterialInfo& DrawList::InfoOf(const Material& m) {
  if (MaterialInfo* i = materials_.Find(&m)) return *i;
  return materials_.Put(&m, MaterialInfo{});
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

float DrawList::ShadowOf(const Material& m, int property) {
  MaterialInfo& i = InfoOf(m);
  if (!i.shadowKnown) {
    i.shadow = m.HasProperty(property) ? m.GetFloat(property) : 0.0f;
    i.shadowKnown = true;
  }
  return i.shadow;
}

Mat4 DrawList::WorldMatrix(const Transform& t) {
  Node* node = nodes_.Find(&t);
  if (node && node->frame == frames_) return node->world;
  // The parent first: it may add to the table, which would move this node.
  const Transform* parent = t.parent();
  const Mat4 above = parent ? WorldMatrix(*parent) : Mat4();
  const Mat4 local = DrawnLocal(t, node);
  node->world = parent ? AffineMul(above, local) : local;
  node->frame = frames_;
  return node->world;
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
  shadowOwners_.Clear();
  materials_.Clear();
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
  world.CollectObjectsOfType(renderers_);
  for (Renderer* r : renderers_) {
    if (!visible(*r)) continue;
    Item d;
    d.renderer = r;
    const char* flat = flat_.size() ? flat_.Find(r) : nullptr;
    const auto* sprite = flat && *flat == 's' ? static_cast<const SpriteRenderer*>(r) : nullptr;
    const auto* line = flat && *flat == 'l' ? static_cast<const LineRenderer*>(r) : nullptr;
    if (sprite || line) {
      // One picture or ribbon: the first material's shader, else the built-in one.
      const Material* m = r->sharedMaterial(0);
      if (sprite) {
        d.kind = Kind::Sprite;
        d.model = WorldMatrix(r->transform()) * Mat4::Scale({sprite->size.x, sprite->size.y, 1});
      } else {
        d.kind = Kind::Line;
        d.model = line->useWorldSpace ? Mat4::Identity() : WorldMatrix(r->transform());
      }
      queue(d, programs.Get(m ? m->shader() : (sprite ? kSpriteShader : kLineShader)), *r);
      continue;
    }
    if (!r->drawnMesh()) continue;
    if (cull_ && OutsideView(*r)) {
      ++culled_;
      continue;
    }
    d.model = WorldMatrix(r->transform());
    if (const Material* m = r->sharedMaterial(0); m && ShadowOf(*m, kBlobShadow) > 0) {
      const Transform* owner = r->transform().parent();
      if (!owner) owner = &r->transform();
      const float radius = ShadowOf(*m, kBlobShadow);
      // One who has sunk below the road's top (into the water) leaves no shadow on it.
      if (radius > 0 && owner->position().y > -0.3f && !shadowOwners_.Find(owner)) {
        shadowOwners_.Put(owner, 1);
        shadows_.push_back({owner->position(), radius});
      }
    }
    // Material i draws submesh i; a renderer with no material still shows, in the fallback.
    int count = std::max(1, r->materialCount());
    for (int i = 0; i < count; ++i) {
      const Material* m = r->sharedMaterial(i);
      d.materialIndex = i;
      queue(d, m ? ProgramOf(*m, programs) : programs.Fallback(), *r);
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
