#pragma once
#include <string>

#include "platform/render/Renderer.h"

namespace hue {

// A flat picture facing the object's -z axis (toward a camera in front of it), tinted by `color`.
class SpriteRenderer : public Renderer {
 public:
  std::string sprite;  // picture name, resolved by the front end
  Color color = Color::White();
  Vec2 size{1, 1};  // world units at scale 1

  // A picture named here is read when the sprite is built, not when it is first drawn.
  void Awake() override;

  static void Reflect(TypeBuilder<SpriteRenderer>& t) {
    ReflectRenderer(t);
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("size", &SpriteRenderer::size);
  }
};

}  // namespace hue
