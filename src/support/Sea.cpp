#include "support/Sea.h"

namespace hue {

void Sea::Reflect(TypeBuilder<Sea>& t) { t.Field("cam", &Sea::cam); }

void Sea::Awake() {
  DefPos = transform().position();
  // With nothing to follow the sea stays where the scene put it.
  if (SceneObject* c = cam.get()) Offset = c->transform().position() - DefPos;
}

void Sea::Update() {
  SceneObject* c = cam.get();
  if (!c) return;
  const Vec3 p = c->transform().position();
  transform().SetPosition({p.x - Offset.x, DefPos.y, p.z - Offset.z});
}

}  // namespace hue
