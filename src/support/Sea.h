#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"

namespace hue {

// The water plane: it keeps its height and its horizontal offset from the camera, so
// the camera never runs off the edge of the sea however long the level.
class Sea : public Component {
 public:
  Handle<SceneObject> cam;

  void Awake() override;
  void Update() override;

  Vec3 offset() const { return Offset; }

  static void Reflect(TypeBuilder<Sea>& t);

 private:
  Vec3 Offset;
  Vec3 DefPos;
};

}  // namespace hue
