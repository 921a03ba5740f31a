#include "frontend/gl/DrawList.h"

#include <algorithm>

#include "platform/anim/ProceduralPose.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/SpriteRenderer.h"

namespace hue {

namespace {

const std::string kSpriteShader = "Sprite";
const std::string kLineShader = "Line";
const std::string kParticleShader = "Particles";

}  // namespace

void DrawList::BeginFrame() {
  matrices_.clear();
  opaque_.clear();
  transparent_.clear();
}

const Mat4& DrawList::WorldMatrix(const Transform& t) {
  if (auto it = matrices_.find(&t); it != matrices_.end()) return it->second;
  Mat4 local = ProceduralPose::DrawnLocalMatrix(t);
  Mat4 m = t.parent() ? WorldMatrix(*t.parent()) * local : local;
  return matrices_.emplace(&t, m).first->second;
}

void DrawList::Build(World& world, uint32_t mask, Vec3 viewPosition, Programs& programs) {
  opaque_.clear();
  transparent_.clear();
  shadows_.clear();
  shadowOwners_.clear();
  static const int kBlobShadow = Shader::PropertyToID("_BlobShadow");
  auto visible = [&](const Component& c) { return LayerMask(mask).Contains(c.gameObject().layer); };
  auto queue = [&](Item& d, Program p, const Component& c) {
    d.program = p.program;
    d.distance = Distance(c.transform().position(), viewPosition);
    (p.transparent ? transparent_ : opaque_).push_back(d);
  };
  for (Renderer* r : world.FindObjectsOfType<Renderer>()) {
    if (!visible(*r)) continue;
    Item d;
    d.renderer = r;
    const auto* sprite = dynamic_cast<SpriteRenderer*>(r);
    const auto* line = sprite ? nullptr : dynamic_cast<LineRenderer*>(r);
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
    d.model = WorldMatrix(r->transform());
    if (const Material* m = r->sharedMaterial(0); m && m->HasProperty(kBlobShadow)) {
      const Transform* owner = r->transform().parent();
      if (!owner) owner = &r->transform();
      const float radius = m->GetFloat(kBlobShadow);
      // One who has sunk below the road's top (into the water) leaves no shadow on it.
      if (radius > 0 && owner->position().y > -0.3f && shadowOwners_.insert(owner).second)
        shadows_.push_back({owner->position(), radius});
    }
    // Material i draws submesh i; a renderer with no material still shows, in the fallback.
    int count = std::max(1, r->materialCount());
    for (int i = 0; i < count; ++i) {
      const Material* m = r->sharedMaterial(i);
      d.materialIndex = i;
      queue(d, m ? programs.Get(m->shader()) : programs.Fallback(), *r);
    }
  }
  for (ParticleEmitter* e : world.FindObjectsOfType<ParticleEmitter>()) {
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
