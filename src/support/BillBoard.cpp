/*
 * Looks up the main camera once in Awake, then re-aims the object on each Update while that camera
 * exists.
 */
#include "support/BillBoard.h"

#include "platform/core/World.h"
#include "platform/render/Camera.h"

namespace hue {

void BillBoard::Awake() { MainCamera = Camera::main(world()); }

void BillBoard::Update() {
  Camera* c = MainCamera.get();
  if (!c) return;
  transform().SetRotation(Quat::LookRotation(transform().position() - c->transform().position(), Vec3::Up()));
}

}  // namespace hue
