#include "painting/Paintable.h"

#include "painting/PaintManager.h"
#include "platform/base/Hasher.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

namespace hue {

namespace {

std::shared_ptr<RenderTexture> NewPaintTexture(const std::string& owner, const char* role) {
  auto t = std::make_shared<RenderTexture>(Paintable::TEXTURE_SIZE, Paintable::TEXTURE_SIZE);
  t->filterMode = FilterMode::Bilinear;
  t->name = owner + " " + role;
  return t;
}

void ReleaseIfAny(const std::shared_ptr<RenderTexture>& t) {
  if (t) t->Release();
}

}  // namespace

Paintable::Paintable() : maskTextureID(Shader::PropertyToID("_MaskTexture")) {}

void Paintable::Reflect(TypeBuilder<Paintable>& t) {
  t.Field("extendsIslandOffset", &Paintable::extendsIslandOffset).Method("Refresh", &Paintable::Refresh);
}

bool Paintable::texturesReady() const {
  return maskRenderTexture && maskRenderTexture->IsCreated() && extendIslandsRenderTexture &&
         extendIslandsRenderTexture->IsCreated() && uvIslandsRenderTexture && uvIslandsRenderTexture->IsCreated() &&
         supportTexture && supportTexture->IsCreated();
}

void Paintable::Refresh() {
  // The replaced set is no longer shown or painted: its tiles go back to the pool now
  // rather than whenever the last reference lets go.
  // The island map may be shared with other surfaces of this mesh: it is only let go.
  std::shared_ptr<RenderTexture> old[3] = {maskRenderTexture, extendIslandsRenderTexture, supportTexture};
  const std::string& owner = gameObject().name;
  maskRenderTexture = NewPaintTexture(owner, "mask");
  extendIslandsRenderTexture = NewPaintTexture(owner, "extend islands");
  uvIslandsRenderTexture = NewPaintTexture(owner, "uv islands");
  supportTexture = NewPaintTexture(owner, "support");
  released_ = false;
  for (auto& t : old) ReleaseIfAny(t);

  rend = gameObject().GetComponent<Renderer>();
  if (Renderer* r = rend.get())
    if (Material* m = r->material(0)) m->SetTexture(maskTextureID, extendIslandsRenderTexture);
  if (PaintManager* pm = PaintManager::instance.get()) pm->initTextures(this);
}

void Paintable::Start() { Refresh(); }

void Paintable::OnEnable() {
  // Released textures hold nothing; a surface that comes back gets a fresh set.
  if (released_) Refresh();
}

void Paintable::OnDisable() { ReleaseTextures(); }

void Paintable::OnDestroy() { ReleaseTextures(); }

void Paintable::ReleaseTextures() {
  if (!maskRenderTexture && !supportTexture) return;
  ReleaseIfAny(maskRenderTexture);
  uvIslandsRenderTexture.reset();  // perhaps shared: others still read it
  ReleaseIfAny(extendIslandsRenderTexture);
  ReleaseIfAny(supportTexture);
  released_ = true;
}

void Paintable::HashState(Hasher& h) const {
  // The paint and what shows of it. The support is the mask again after every stroke (and a
  // whole copy, so hashing it would read every tile each stroke); the island map is the mesh's.
  for (const auto* t : {&maskRenderTexture, &extendIslandsRenderTexture}) h.Add(*t ? (*t)->ContentHash() : uint64_t{0});
}

}  // namespace hue
