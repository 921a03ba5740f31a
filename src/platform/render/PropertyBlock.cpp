/*
 * Keeps shader inputs in a flat list that is searched from the front by id. Every setter goes
 * through Slot, so an id has at most one entry. The getters go through Find and ignore the stored
 * kind, so GetFloat on a colour gives its red channel.
 */
#include "platform/render/PropertyBlock.h"

#include "platform/render/RenderTexture.h"

namespace hue {

// The reference points into the vector, so use it before the next Slot or Remove call, which may
// move the entries.
MaterialProperty& PropertyBlock::Slot(int id, PropertyKind kind) {
  for (auto& p : props_) {
    if (p.id == id) {
      // Without this reset a slot turned into a number would keep the old texture alive, and
      // GetTexture would still return it.
      if (p.kind == PropertyKind::Texture && kind != PropertyKind::Texture) p.texture.reset();
      p.kind = kind;
      return p;
    }
  }
  MaterialProperty& p = props_.emplace_back();
  p.id = id;
  p.kind = kind;
  return p;
}

void PropertyBlock::SetTexture(int id, std::shared_ptr<RenderTexture> t) {
  MaterialProperty& p = Slot(id, PropertyKind::Texture);
  p.value = {};
  p.texture = std::move(t);
}

const MaterialProperty* PropertyBlock::Find(int id) const {
  for (auto& p : props_)
    if (p.id == id) return &p;
  return nullptr;
}

void PropertyBlock::Remove(int id) {
  for (size_t i = 0; i < props_.size(); ++i) {
    if (props_[i].id == id) {
      props_.erase(props_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

float PropertyBlock::GetFloat(int id) const {
  const MaterialProperty* p = Find(id);
  return p ? p->value.x : 0.0f;
}

Vec4 PropertyBlock::GetVector(int id) const {
  const MaterialProperty* p = Find(id);
  return p ? p->value : Vec4{};
}

Color PropertyBlock::GetColor(int id) const {
  const MaterialProperty* p = Find(id);
  return p ? Color{p->value.x, p->value.y, p->value.z, p->value.w} : Color::Clear();
}

RenderTexture* PropertyBlock::GetTexture(int id) const {
  const MaterialProperty* p = Find(id);
  return p ? p->texture.get() : nullptr;
}

}  // namespace hue
