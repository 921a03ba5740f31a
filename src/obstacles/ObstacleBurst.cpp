/*
 * Ends an obstacle with a sound, an optional effect and disabled renderers, destroying nothing
 * itself.
 */
#include "obstacles/ObstacleBurst.h"

#include <vector>

#include "audio/SoundPlayer.h"
#include "platform/core/SceneObject.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Renderer.h"

namespace hue {

SceneObject& ObstacleRoot(SceneObject& trigger) {
  Transform* parent = trigger.transform().parent();
  return parent ? parent->gameObject() : trigger;
}

void BurstObstacle(SceneObject& root, ParticleEmitter* fx) {
  SoundPlayer::Play(SoundType::ObstacleComplete);
  if (fx) fx->Play();
  // Without this exception an effect under the root would be hidden too; with no effect, null
  // matches no renderer's object.
  const SceneObject* keep = fx ? &fx->gameObject() : nullptr;
  for (Renderer* r : root.GetComponentsInChildren<Renderer>(false))
    if (&r->gameObject() != keep) r->SetEnabled(false);
}

}  // namespace hue
