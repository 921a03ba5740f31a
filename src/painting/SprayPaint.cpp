#include "painting/SprayPaint.h"

#include "painting/PaintManager.h"
#include "painting/Paintable.h"

namespace hue {

void SprayPaint::Reflect(TypeBuilder<SprayPaint>& t) { t.Field("Painting", &SprayPaint::Painting); }

float SprayPaint::BrushRadius(float sprayPower) {
  const float r = sprayPower * 0.5f;
  // The comparison forms send NaN to the small brush.
  if (!(r > 0.5f)) return 0.5f;
  return r > 3.0f ? 3.0f : r;
}

void SprayPaint::Awake() { part = gameObject().GetComponent<ParticleEmitter>(); }

void SprayPaint::OnParticleCollision(SceneObject& other) {
  BrushSource* brush = Brush.get();
  if (!other.CompareTag("Ground") || !brush || !Painting) return;
  ParticleEmitter* emitter = part.get();
  if (!emitter) return;
  if (collisionEvents.capacity() < 256) collisionEvents.reserve(256);  // a frame's hits, without growing
  const int n = emitter->GetCollisionEvents(other, collisionEvents);
  // Without a paint service the hits still move the spacing point, as with a road
  // piece that takes no paint.
  PaintManager* pm = PaintManager::instance.get();
  Paintable* surface = other.GetComponent<Paintable>();
  for (int i = 0; i < n; ++i) {
    const Vec3 p = collisionEvents[static_cast<size_t>(i)].intersection;
    if (!(Distance(LastPos, p) > kSpacing)) continue;
    LastPos = p;
    if (pm && surface)
      pm->paint(surface, p, BrushRadius(brush->BrushPower()), kHardness, kStrength, brush->BrushColor());
  }
}

}  // namespace hue
