#pragma once
#include <vector>

#include "painting/BrushSource.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"
#include "platform/particles/ParticleEmitter.h"

namespace hue {

// Sits on one of the runner's spray emitters: where its particles strike a road piece
// (tagged "Ground"), a brush stroke in its brush source's colour goes down, strokes
// spaced more than 0.5 apart so a stream landing in one place paints once.
class SprayPaint : public Component {
 public:
  static constexpr float kSpacing = 0.5f;
  static constexpr float kHardness = 0.4f;
  static constexpr float kStrength = 0.4f;

  bool Painting = true;
  Handle<ParticleEmitter> part;
  Handle<BrushSource> Brush;  // the runner it sits on, handed at the runner's creation; none paints nothing
  // Far from any road, so the first hit always paints. Never reset.
  Vec3 LastPos{-123, -123, -123};
  std::vector<ParticleCollisionEvent> collisionEvents;

  // The brush radius for a spray power: half of it, kept within [0.5, 3].
  static float BrushRadius(float sprayPower);

  void Awake() override;
  void OnParticleCollision(SceneObject& other) override;

  static void Reflect(TypeBuilder<SprayPaint>& t);
};

}  // namespace hue
