#pragma once
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/render/Material.h"
#include "platform/render/PropertyBlock.h"

namespace hue {

class Mesh;

// Base of everything drawn: the material list (material index i draws submesh i),
// per-renderer property blocks and the enabled flag (Component::enabled). What a
// renderer shows is, per material index i: the material's values, overridden by the
// renderer-wide block, overridden by the block of index i.
class Renderer : public Component {
 public:
  // The shared materials from the template; a slot turns into this renderer's own
  // instance once `material(i)` is asked for.
  std::vector<std::shared_ptr<Material>> materials;

  int materialCount() const { return static_cast<int>(materials.size()); }
  // What slot i holds now (the shared asset, or this renderer's instance once made); null when out of range.
  Material* sharedMaterial(int index = 0) const;
  void SetSharedMaterial(std::shared_ptr<Material> m, int index = 0);
  // This renderer's own copy of slot i, made on first use, so changing it changes no
  // other renderer; null when the slot is out of range or empty.
  Material* material(int index = 0);

  // Read, change and write back: the block is replaced by the renderer's, then copied in
  // whole by Set (values missing from it are dropped from the renderer).
  void GetPropertyBlock(PropertyBlock& out) const { out = all_; }
  void GetPropertyBlock(PropertyBlock& out, int materialIndex) const;
  void SetPropertyBlock(const PropertyBlock& b) { all_ = b; }
  void SetPropertyBlock(const PropertyBlock& b, int materialIndex);
  bool HasPropertyBlock() const;

  // The value shown for a property on material index i (see above); null when none sets it.
  const MaterialProperty* FindProperty(int id, int materialIndex = 0) const;

  // Asks the front end to refresh the ambient light this renderer takes from the scene.
  void RefreshEnvironmentLighting() { ++environmentRefreshes_; }
  int environmentRefreshes() const { return environmentRefreshes_; }

  // The triangles this renderer draws, null for renderers without a mesh.
  virtual const Mesh* drawnMesh() const { return nullptr; }
  // Local-space positions as drawn (blend shapes applied); `out` is reused.
  virtual void GetDrawnPositions(std::vector<Vec3>& out) const;

  // For derived types' Reflect: the fields every renderer takes from a template.
  template <class T>
  static void ReflectRenderer(TypeBuilder<T>& t) {
    t.Field("materials", static_cast<std::vector<std::shared_ptr<Material>> T::*>(&Renderer::materials));
  }

 private:
  PropertyBlock all_;
  std::vector<PropertyBlock> perMaterial_;
  int environmentRefreshes_ = 0;
};

}  // namespace hue
