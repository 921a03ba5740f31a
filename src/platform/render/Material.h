#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/Result.h"
#include "platform/render/PropertyBlock.h"

namespace hue {

class Renderer;

// A shader name and its named inputs. A material asset is shared by every renderer
// that lists it; a renderer's own instance (Renderer::material) is a copy that only
// that renderer shows.
class Material {
 public:
  static constexpr const char* kAssetKind = "material";

  Material() = default;
  explicit Material(std::string shaderName) : shader_(std::move(shaderName)) {}
  // A copy carries the values and the shader, not the instance bookkeeping.
  Material(const Material& o) : name(o.name), shader_(o.shader_), values_(o.values_) {}
  Material& operator=(const Material& o);

  std::string name;

  const std::string& shader() const { return shader_; }
  void SetShader(std::string shaderName) { shader_ = std::move(shaderName); }

  template <class Key>
  void SetFloat(Key k, float v) {
    values_.SetFloat(k, v);
  }
  template <class Key>
  void SetVector(Key k, Vec4 v) {
    values_.SetVector(k, v);
  }
  template <class Key>
  void SetColor(Key k, Color c) {
    values_.SetColor(k, c);
  }
  template <class Key>
  void SetTexture(Key k, std::shared_ptr<RenderTexture> t) {
    values_.SetTexture(k, std::move(t));
  }
  template <class Key>
  float GetFloat(Key k) const {
    return values_.GetFloat(k);
  }
  template <class Key>
  Vec4 GetVector(Key k) const {
    return values_.GetVector(k);
  }
  template <class Key>
  Color GetColor(Key k) const {
    return values_.GetColor(k);
  }
  template <class Key>
  RenderTexture* GetTexture(Key k) const {
    return values_.GetTexture(k);
  }
  template <class Key>
  bool HasProperty(Key k) const {
    return values_.HasProperty(k);
  }
  const PropertyBlock& properties() const { return values_; }

  // The renderer whose own instance this is; null for a shared material.
  const Renderer* instanceOwner() const { return owner_; }

 private:
  friend class Renderer;
  std::string shader_;
  PropertyBlock values_;
  const Renderer* owner_ = nullptr;
};

// Finds a texture asset by name for a material's "textures"; null when there is none.
using TextureResolver = std::function<std::shared_ptr<RenderTexture>(std::string_view name)>;

// Reads a material asset:
//   {"shader": "Figure", "floats": {"_FillPos": 0}, "colors": {"_BaseColor": [1, 1, 1, 1]},
//    "vectors": {"_MainTexTiling": [1, 1, 0, 0]}, "textures": {"_MaskTexture": null}}
// Colours are [r, g, b], [r, g, b, a] or "#RRGGBB[AA]" (channels 0 or more: emission may
// run above 1); vectors have 2 to 4 numbers. Errors name `file`, the path and the field.
Result<std::shared_ptr<Material>> MaterialFromJson(const Json& j, const std::string& file,
                                                   const TextureResolver& textures = {});

}  // namespace hue
