#pragma once
// The burst that ends a gear or a cage: every renderer of the obstacle vanishes at once
// except those on the burst effect's own object, and the effect plays.
namespace hue {

class ParticleEmitter;
class SceneObject;

void BurstObstacle(SceneObject& root, ParticleEmitter* fx);
// The obstacle's root: the trigger object's parent, else the object itself.
SceneObject& ObstacleRoot(SceneObject& trigger);

}  // namespace hue
