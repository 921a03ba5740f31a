/*
 * Turns a pointer press into a brush stroke: each update casts a ray from the camera through the
 * pointer, moves this object to the hit point and passes that point to the paint manager with the
 * brush settings.
 */
#include "painting/MousePainter.h"

#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace hue {

void MousePainter::Reflect(TypeBuilder<MousePainter>& t) {
  t.Field("cam", &MousePainter::cam)
      .Field("mouseSingleClick", &MousePainter::mouseSingleClick)
      .Field("paintColor", &MousePainter::paintColor)
      .Field("radius", &MousePainter::radius)
      .Field("strength", &MousePainter::strength)
      .Field("hardness", &MousePainter::hardness);
}

void MousePainter::Update() {
  const Input& in = world().input;
  const bool pressed = mouseSingleClick ? in.PointerDown() : in.PointerHeld();
  Camera* c = cam.get();
  if (!pressed || !c) return;
  const Ray ray = c->ScreenPointToRay(in.PointerPosition());
  RaycastHit hit;
  if (!world().System<Physics>().Raycast(ray.origin, ray.direction, kReach, Layers::kAll, hit) || !hit.collider) return;
  // The object follows the hit even when nothing gets painted, because the checks for a manager
  // and a Paintable come after the move.
  transform().SetPosition(hit.point);
  PaintManager* pm = PaintManager::instance.get();
  Paintable* surface = hit.collider->gameObject().GetComponent<Paintable>();
  if (pm && surface) pm->paint(surface, hit.point, radius, hardness, strength, paintColor);
}

}  // namespace hue
