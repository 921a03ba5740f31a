/*
 * Converts points between world, camera, viewport and pixel space for a perspective view, and
 * builds GL-style matrices of the same view. Points, rays and the projection matrix all take their
 * opening from TanHalfFov and aspect, so they agree with each other. World to screen goes through
 * camera space, the divide by depth and the scale to pixels; the way back undoes these steps in
 * reverse. Nothing is cached: each call reads the transform, the fields and the screen size
 * afresh.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Hasher.h"
#include "platform/core/World.h"

namespace hue {

namespace {
// A point on the camera plane itself has no screen position; keep the result finite.
float SafeDepth(float z) {
  constexpr float kMin = 1e-6f;
  if (std::fabs(z) >= kMin) return z;
  // Keeps the side of the plane the point was on; zero and NaN count as in front.
  return z < 0 ? -kMin : kMin;
}
}  // namespace

Camera* Camera::main() {
  World* w = World::CurrentOrNull();
  return w ? main(*w) : nullptr;
}

Camera* Camera::main(const World& world) {
  for (Camera* c : world.FindObjectsOfType<Camera>())
    if (c->gameObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
  World* w = World::CurrentOrNull();
  return w ? AllCameras(*w) : std::vector<Camera*>{};
}

std::vector<Camera*> Camera::AllCameras(const World& world) {
  std::vector<Camera*> out = world.FindObjectsOfType<Camera>();
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

// At least 1, so aspect and ScreenToViewportPoint never divide by zero before the screen has a
// size.
int Camera::pixelWidth() const { return std::max(1, world().screen.width); }
int Camera::pixelHeight() const { return std::max(1, world().screen.height); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

float Camera::TanHalfFov() const {
  float fov = std::isfinite(fieldOfView) ? Clamp(fieldOfView, 1e-3f, 179.0f) : 60.0f;
  const float th = portable::Tan(fov * kDeg2Rad * 0.5f);
  const float a = aspect();
  // Dividing by the aspect cancels it in the horizontal extent th * a. With 60 degrees,
  // fitWidthAspect 1 and aspect 0.5, th goes from 0.577 to 1.155 (about 98 degrees), and the half
  // width stays 0.577.
  if (std::isfinite(fitWidthAspect) && fitWidthAspect > 0 && a < fitWidthAspect) {
    // Never past 179 degrees, however tall the screen.
    return std::min(th * fitWidthAspect / a, portable::Tan(179.0f * kDeg2Rad * 0.5f));
  }
  return th;
}

// Uses position and rotation only, so the scale of the camera's own object does not change the
// view.
Vec3 Camera::ToCameraSpace(Vec3 world) const {
  const Transform& t = transform();
  return t.rotation().Inverse() * (world - t.position());
}

Vec3 Camera::FromCameraSpace(Vec3 local) const {
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  Vec3 c = ToCameraSpace(world);
  float z = SafeDepth(c.z);
  float th = TanHalfFov();
  float ndcX = c.x / (z * th * aspect());
  float ndcY = c.y / (z * th);
  // Returns the true depth, not the adjusted one, so a negative z still tells the caller the point
  // is behind the camera.
  return {(ndcX + 1.0f) * 0.5f, (ndcY + 1.0f) * 0.5f, c.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
  float th = TanHalfFov();
  float ndcX = v.x * 2.0f - 1.0f, ndcY = v.y * 2.0f - 1.0f;
  // v.z is the depth that undoes the divide; at z = 0 every viewport point lands on the camera's
  // position.
  return FromCameraSpace({ndcX * th * aspect() * v.z, ndcY * th * v.z, v.z});
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
  return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vec3 viewport) const {
  float th = TanHalfFov();
  // With z = 1 here, scaling by n below puts the origin exactly on the near plane; normalizing
  // first would put it short of the plane away from the centre.
  Vec3 dirLocal{(viewport.x * 2.0f - 1.0f) * th * aspect(), (viewport.y * 2.0f - 1.0f) * th, 1.0f};
  Vec3 dir = (transform().rotation() * dirLocal).Normalized();
  float n = std::max(nearClipPlane, 0.0f);
  return {FromCameraSpace(dirLocal * n), dir};
}

Ray Camera::ScreenPointToRay(Vec3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

Mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  // Inverse of the rigid pose, then flip z so the camera looks down -z as GL expects.
  return Mat4::Scale({1, 1, -1}) * Mat4::Rotate(t.rotation().Inverse()) * Mat4::Translate(-t.position());
}

Mat4 Camera::projectionMatrix() const {
  float th = TanHalfFov();
  // Turns the widened tangent back into degrees, so the matrix includes the fitWidthAspect
  // opening.
  float fov = 2.0f * portable::Atan(th) * kRad2Deg;
  float n = nearClipPlane > 0 ? nearClipPlane : 0.01f;
  // A far plane at or before the near one would leave no depth range to divide by.
  float f = farClipPlane > n ? farClipPlane : n + 1.0f;
  return Mat4::Perspective(fov, aspect(), n, f);
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("fitWidthAspect", &Camera::fitWidthAspect)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("clearColor", &Camera::clearColor)
      .Field("clearFlags", &Camera::clearFlags);
}

// Covers only the fields that shape the projection; depth, cullingMask and the clear settings do
// not change the hash.
void Camera::HashState(Hasher& h) const {
  h.Add(fieldOfView);
  h.Add(fitWidthAspect);
  h.Add(nearClipPlane);
  h.Add(farClipPlane);
}

}  // namespace hue
