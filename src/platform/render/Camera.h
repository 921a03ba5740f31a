#pragma once
// A perspective camera. Screen points are pixels with the origin at the bottom left
// and z the distance in front of the camera along its view direction; viewport
// points are the same with x and y running 0..1 across the screen.
#include <array>
#include <vector>

#include "platform/base/Mat4.h"
#include "platform/base/Math.h"
#include "platform/base/Ray.h"
#include "platform/core/Component.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Reflection.h"

namespace hue {

class World;

// What a camera shows behind everything it draws: its clear colour, or the sky.
enum class CameraClearFlags { SolidColor, Skybox };
template <>
struct EnumNames<CameraClearFlags> {
  static constexpr std::array<const char*, 2> names{"SolidColor", "Skybox"};
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  // Below this aspect (width over height) the view opens its vertical angle so it keeps
  // the width it shows at this aspect: on a tall phone a view laid out for a wider one
  // stays as wide as its UI. 0 always keeps the vertical angle.
  float fitWidthAspect = 0;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0;  // cameras draw from low to high depth
  LayerMask cullingMask;
  Color clearColor{0.19f, 0.30f, 0.47f, 1.0f};
  // Skybox: the front end paints its sky wherever nothing else is drawn (the clear
  // colour then shows only where it has none).
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;

  // The first active, enabled camera whose object is tagged "MainCamera"; null when none.
  static Camera* main();
  static Camera* main(const World& world);
  // Active, enabled cameras by depth (creation order among equal depths).
  static std::vector<Camera*> AllCameras();
  static std::vector<Camera*> AllCameras(const World& world);

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 ScreenToViewportPoint(Vec3 screen) const;
  Vec3 ViewportToScreenPoint(Vec3 viewport) const;
  // From the near plane through the pixel (screen z is ignored).
  Ray ScreenPointToRay(Vec3 screen) const;
  Ray ViewportPointToRay(Vec3 viewport) const;

  // For the front end: a GL-style view (camera looks down -z) and projection.
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;
  // The tangent of half the vertical angle it sees, opened for a tall screen as set.
  float TanHalfFov() const;

  void HashState(Hasher& h) const override;
  static void Reflect(TypeBuilder<Camera>& t);

 private:
  Vec3 ToCameraSpace(Vec3 world) const;  // x right, y up, z forward
  Vec3 FromCameraSpace(Vec3 local) const;
};

}  // namespace hue
