#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Shader.h"

namespace hue {

class RenderTexture;

enum class PropertyKind : uint8_t { Float, Vector, Color, Texture };

// One named shader input. Floats live in value.x; colours as (r, g, b, a).
struct MaterialProperty {
  int id = -1;
  PropertyKind kind = PropertyKind::Float;
  Vec4 value;
  std::shared_ptr<RenderTexture> texture;
};

// A set of shader inputs by property id. Materials keep their values in one; renderers
// keep per-renderer overrides in them, so objects sharing a material can show different
// values. Setting an existing property reuses its slot: a block that is read, changed and
// written back every frame allocates nothing once it holds its properties.
class PropertyBlock {
 public:
  void SetFloat(int id, float v) { Slot(id, PropertyKind::Float).value = {v, 0, 0, 0}; }
  void SetVector(int id, Vec4 v) { Slot(id, PropertyKind::Vector).value = v; }
  void SetColor(int id, Color c) { Slot(id, PropertyKind::Color).value = {c.r, c.g, c.b, c.a}; }
  void SetTexture(int id, std::shared_ptr<RenderTexture> t);
  void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
  void SetVector(std::string_view name, Vec4 v) { SetVector(Shader::PropertyToID(name), v); }
  void SetColor(std::string_view name, Color c) { SetColor(Shader::PropertyToID(name), c); }
  void SetTexture(std::string_view name, std::shared_ptr<RenderTexture> t) {
    SetTexture(Shader::PropertyToID(name), std::move(t));
  }

  // Absent properties read as 0, (0, 0, 0, 0), clear and null.
  float GetFloat(int id) const;
  Vec4 GetVector(int id) const;
  Color GetColor(int id) const;
  RenderTexture* GetTexture(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  Vec4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  RenderTexture* GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }

  const MaterialProperty* Find(int id) const;
  bool HasProperty(int id) const { return Find(id) != nullptr; }
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
  void Remove(int id);

  bool isEmpty() const { return props_.empty(); }
  // Drops every value but keeps the storage.
  void Clear() { props_.clear(); }
  const std::vector<MaterialProperty>& properties() const { return props_; }

 private:
  MaterialProperty& Slot(int id, PropertyKind kind);
  std::vector<MaterialProperty> props_;
};

}  // namespace hue
