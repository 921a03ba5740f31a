#include "objects/ColorGate.h"

#include "platform/render/MeshRenderer.h"
#include "platform/render/PropertyBlock.h"
#include "platform/render/Shader.h"
#include "platform/render/SpriteRenderer.h"

namespace hue {

void ColorGate::Reflect(TypeBuilder<ColorGate>& t) { t.Field("GateColor", &ColorGate::GateColor); }

void ColorGate::Awake() {
  static const int kBaseColor = Shader::PropertyToID("_BaseColor");
  // A gate missing its sign or its panel is a template fault; it shows what it has.
  if (auto* sprite = gameObject().GetComponentInChildren<SpriteRenderer>()) sprite->color = GateColor;
  if (auto* mesh = gameObject().GetComponentInChildren<MeshRenderer>()) {
    PropertyBlock block;
    mesh->GetPropertyBlock(block);
    block.SetColor(kBaseColor, GateColor);
    mesh->SetPropertyBlock(block);
  }
}

}  // namespace hue
