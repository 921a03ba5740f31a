/*
 * Looks after a renderer's materials and property overrides by material index. The material list
 * and the per-index blocks grow separately when written, so an index may exist in one and not in
 * the other. Each read therefore checks its own list, and an index out of range gives null or an
 * empty block.
 */
#include "platform/render/Renderer.h"

#include "platform/render/Mesh.h"

namespace hue {

Material* Renderer::sharedMaterial(int index) const {
  if (index < 0 || index >= materialCount()) return nullptr;
  return materials[static_cast<size_t>(index)].get();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m, int index) {
  if (index < 0) return;
  // Slots skipped over are left null: setting index 3 on a list of one gives a count of 4 with
  // slots 1 and 2 empty.
  if (static_cast<size_t>(index) >= materials.size()) materials.resize(static_cast<size_t>(index) + 1);
  materials[static_cast<size_t>(index)] = std::move(m);
}

Material* Renderer::material(int index) {
  if (index < 0 || index >= materialCount()) return nullptr;
  std::shared_ptr<Material>& slot = materials[static_cast<size_t>(index)];
  if (!slot) return nullptr;
  // The owner test makes later calls return the same copy. An instance taken from another renderer
  // has a different owner, so it is copied again, not changed in place.
  if (slot->owner_ != this) {
    auto own = std::make_shared<Material>(*slot);
    own->name = slot->name + " (Instance)";
    own->owner_ = this;
    slot = std::move(own);
  }
  return slot.get();
}

void Renderer::GetPropertyBlock(PropertyBlock& out, int materialIndex) const {
  if (materialIndex >= 0 && static_cast<size_t>(materialIndex) < perMaterial_.size())
    out = perMaterial_[static_cast<size_t>(materialIndex)];
  else
    out.Clear();
}

void Renderer::SetPropertyBlock(const PropertyBlock& b, int materialIndex) {
  if (materialIndex < 0) return;
  if (static_cast<size_t>(materialIndex) >= perMaterial_.size())
    perMaterial_.resize(static_cast<size_t>(materialIndex) + 1);
  perMaterial_[static_cast<size_t>(materialIndex)] = b;
}

bool Renderer::HasPropertyBlock() const {
  if (!all_.isEmpty()) return true;
  // Entries can be present but empty, from resizing or from setting an empty block, so the
  // contents are tested, not the list's size.
  for (auto& b : perMaterial_)
    if (!b.isEmpty()) return true;
  return false;
}

// The first layer holding the id wins, even when its value is 0, because the search tests presence
// and not value.
const MaterialProperty* Renderer::FindProperty(int id, int materialIndex) const {
  if (materialIndex >= 0 && static_cast<size_t>(materialIndex) < perMaterial_.size())
    if (const MaterialProperty* p = perMaterial_[static_cast<size_t>(materialIndex)].Find(id)) return p;
  if (const MaterialProperty* p = all_.Find(id)) return p;
  if (const Material* m = sharedMaterial(materialIndex)) return m->properties().Find(id);
  return nullptr;
}

void Renderer::GetDrawnPositions(std::vector<Vec3>& out) const {
  const Mesh* m = drawnMesh();
  if (!m) {
    out.clear();
    return;
  }
  out.assign(m->positions.begin(), m->positions.end());
}

}  // namespace hue
