#pragma once
#include <array>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Reflection.h"

namespace hue {

class Camera;

// Waveform of a view's sway on one axis.
enum class NoiseType { Sin, Cos, None };

template <>
struct EnumNames<NoiseType> {
  static constexpr std::array<const char*, 3> names{"Sin", "Cos", "None"};
};

// One camera placement relative to a target: an offset (optionally turned with the
// target and zoomed), the target axes it follows, where it looks, a sway, and a
// pull-in in front of geometry. It moves its own object; the camera controller
// moves the real camera onto it.
class CameraView : public Component {
 public:
  Handle<SceneObject> Target;  // set by Activate
  bool isChild = false;        // placed only on Activate; otherwise it rides its parent
  bool AlignTargetDirection = false;
  bool FollowX = true, FollowY = true, FollowZ = true;
  bool SmoothFollow = false;
  float SmoothFollowSpeed = 1;
  bool LookAt = false;
  bool SmoothLookAt = false;
  bool LookAtX = true, LookAtY = true, LookAtZ = true;
  Vec3 LookAtOffset;
  float LookAtSpeed = 1;

  bool UseNoise = false;
  float NoiseStrength = 0;
  NoiseType NoiseX = NoiseType::None, NoiseY = NoiseType::None, NoiseZ = NoiseType::None;
  float NoiseXAmplitude = 0, NoiseYAmplitude = 0, NoiseZAmplitude = 0;
  // Seconds per radian of phase.
  float NoiseXFrequency = 0, NoiseYFrequency = 0, NoiseZFrequency = 0;
  // Current phase per axis, radians.
  float NoiseXTime = 0, NoiseYTime = 0, NoiseZTime = 0;

  Vec3 Offset;
  float Zoom = 1;  // the player drives the in-game view's zoom
  // Forward whose look rotation turns the offset when the target's own rotation is not used.
  Vec3 DirectionMultiplier{0, 0, 1};
  bool UseCollision = false;
  LayerMask CollisionMask{0};
  Vec3 CollisionOffset;  // centre of the ring of collision rays, from the target
  Vec3 DefaultDir;       // forward at the first activation
  float CollisionAreaRadius = 1;
  bool Initialized = false;
  // For a view that frames what it watches (ZoomToFrame): the screen's edges kept clear, as
  // fractions of its width and height (left, right, bottom, top), and how far it may pull back.
  Vec4 FrameMargins;
  float MaxZoom = 1;

  // Binds the view to `target` and places it at once.
  void Activate(SceneObject& target);
  void StartNoise();
  // The sway then fades out.
  void StopNoise();

  // The least zoom, from 1 up to MaxZoom, at which `cam` standing where this view puts it
  // (sway and smoothing aside) sees every point inside FrameMargins; MaxZoom when none does.
  float ZoomToFrame(const std::vector<Vec3>& points, const Camera& cam) const;

  void Update() override;
  void HashState(Hasher& h) const override;

  Vec3 currentNoisePos() const { return CurrentNoisePos; }
  bool isActiveCam() const { return IsActiveCam; }

  static constexpr int kCollisionRays = 25;  // index 24 repeats index 0
  static constexpr float kCollisionRayStepDegrees = 15;

  static void Reflect(TypeBuilder<CameraView>& t);

 private:
  void UpdateNoise(float sdt);
  // Pulls `desired` in to the first geometry between the ring around the target and it.
  Vec3 PullIn(Vec3 targetPos, Vec3 desired);
  static Vec3 Masked(Vec3 p, bool x, bool y, bool z) { return {x ? p.x : 0, y ? p.y : 0, z ? p.z : 0}; }

  Vec3 CurrentNoisePos;      // sway offset, added to Offset
  bool IsActiveCam = false;  // never cleared: a view keeps following once it has been used
};

}  // namespace hue
