/*
 * Places the view's own object around its target: the offset is turned, scaled by Zoom and added
 * to the target's position, and the view can then be turned to a look point. Activate binds the
 * target and does this once; Update repeats it each frame with sway, collision and smoothing,
 * unless the view is a child. ZoomToFrame works through the placement at trial zooms without
 * moving the object, so a change to the formula in Update has to be made there too.
 */
#include "camera/CameraView.h"

#include <cmath>

#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace hue {

void CameraView::Reflect(TypeBuilder<CameraView>& t) {
  t.Field("Target", &CameraView::Target)
      .Field("isChild", &CameraView::isChild)
      .Field("AlignTargetDirection", &CameraView::AlignTargetDirection)
      .Field("FollowX", &CameraView::FollowX)
      .Field("FollowY", &CameraView::FollowY)
      .Field("FollowZ", &CameraView::FollowZ)
      .Field("SmoothFollow", &CameraView::SmoothFollow)
      .Field("SmoothFollowSpeed", &CameraView::SmoothFollowSpeed)
      .Field("LookAt", &CameraView::LookAt)
      .Field("SmoothLookAt", &CameraView::SmoothLookAt)
      .Field("LookAtX", &CameraView::LookAtX)
      .Field("LookAtY", &CameraView::LookAtY)
      .Field("LookAtZ", &CameraView::LookAtZ)
      .Field("LookAtOffset", &CameraView::LookAtOffset)
      .Field("LookAtSpeed", &CameraView::LookAtSpeed)
      .Field("UseNoise", &CameraView::UseNoise)
      .Field("NoiseStrength", &CameraView::NoiseStrength)
      .Field("NoiseX", &CameraView::NoiseX)
      .Field("NoiseY", &CameraView::NoiseY)
      .Field("NoiseZ", &CameraView::NoiseZ)
      .Field("NoiseXAmplitude", &CameraView::NoiseXAmplitude)
      .Field("NoiseYAmplitude", &CameraView::NoiseYAmplitude)
      .Field("NoiseZAmplitude", &CameraView::NoiseZAmplitude)
      .Field("NoiseXFrequency", &CameraView::NoiseXFrequency)
      .Field("NoiseYFrequency", &CameraView::NoiseYFrequency)
      .Field("NoiseZFrequency", &CameraView::NoiseZFrequency)
      .Field("NoiseXTime", &CameraView::NoiseXTime)
      .Field("NoiseYTime", &CameraView::NoiseYTime)
      .Field("NoiseZTime", &CameraView::NoiseZTime)
      .Field("Offset", &CameraView::Offset)
      .Field("Zoom", &CameraView::Zoom)
      .Field("DirectionMultiplier", &CameraView::DirectionMultiplier)
      .Field("UseCollision", &CameraView::UseCollision)
      .Field("CollisionMask", &CameraView::CollisionMask)
      .Field("CollisionOffset", &CameraView::CollisionOffset)
      .Field("DefaultDir", &CameraView::DefaultDir)
      .Field("CollisionAreaRadius", &CameraView::CollisionAreaRadius)
      .Field("Initialized", &CameraView::Initialized)
      .Field("FrameMargins", &CameraView::FrameMargins)
      .Field("MaxZoom", &CameraView::MaxZoom)
      .Method("StartNoise", &CameraView::StartNoise)
      .Method("StopNoise", &CameraView::StopNoise);
}

void CameraView::Activate(SceneObject& target) {
  Transform& self = transform();
  // The forward direction must be read before the placement below can turn the object. Later
  // activations keep the first value.
  if (!Initialized) {
    DefaultDir = self.forward();
    Initialized = true;
  }
  Target = &target;
  const Transform& t = target.transform();
  Quat q = AlignTargetDirection ? t.rotation() : Quat::Identity();
  Vec3 p = t.position() + (q * Offset) * Zoom;
  self.SetPosition(Masked(p, FollowX, FollowY, FollowZ));
  if (LookAt) {
    Vec3 l = Masked(t.position() + q * LookAtOffset, LookAtX, LookAtY, LookAtZ);
    Vec3 dir = l - self.position();
    // Standing on the look point gives no direction: keep the current one.
    if (dir.SqrLength() > 0) self.SetRotation(Quat::LookRotation(dir));
  }
  IsActiveCam = true;
}

// With the phases back at zero, a Sin axis sets off from no sway and a Cos axis from full swing.
void CameraView::StartNoise() {
  UseNoise = true;
  NoiseXTime = NoiseYTime = NoiseZTime = 0;
}

void CameraView::StopNoise() { UseNoise = false; }

namespace {
// One axis of the sway. An axis with no waveform, or with no period set (a template
// fault that would otherwise turn the camera's position into NaN), keeps its value.
void SwayAxis(NoiseType type, float& phase, float frequency, float amplitude, float strength, float sdt, float& out) {
  if (type == NoiseType::None || frequency == 0) return;
  // A larger frequency value means a slower sway: at 2, a frame of 0.02 s adds 0.01 radians, and a
  // full cycle takes about 12.6 s.
  phase += sdt / frequency;
  float w = type == NoiseType::Sin ? portable::Sin(phase) : portable::Cos(phase);
  out = w * amplitude * strength;
}
}  // namespace

void CameraView::UpdateNoise(float sdt) {
  if (UseNoise) {
    SwayAxis(NoiseX, NoiseXTime, NoiseXFrequency, NoiseXAmplitude, NoiseStrength, sdt, CurrentNoisePos.x);
    SwayAxis(NoiseY, NoiseYTime, NoiseYFrequency, NoiseYAmplitude, NoiseStrength, sdt, CurrentNoisePos.y);
    SwayAxis(NoiseZ, NoiseZTime, NoiseZFrequency, NoiseZAmplitude, NoiseStrength, sdt, CurrentNoisePos.z);
  } else {
    // Each frame removes the fraction sdt of what is left, so about 37% of the sway remains after
    // one second.
    CurrentNoisePos = Lerp(CurrentNoisePos, Vec3::Zero(), sdt);
  }
}

// The ring stands square to the view's forward, with axes taken from the pose the view had before
// this frame's move. Rays are tried in index order and the first one to hit decides the result,
// even if a later ray would hit something nearer.
Vec3 CameraView::PullIn(Vec3 targetPos, Vec3 desired) {
  const Transform& self = transform();
  Vec3 right = self.right() * CollisionAreaRadius;
  Vec3 forward = self.forward();
  Physics& physics = world().System<Physics>();
  for (int i = 0; i < kCollisionRays; ++i) {
    Vec3 side = Quat::AngleAxis(static_cast<float>(i) * kCollisionRayStepDegrees, forward) * right;
    Vec3 origin = targetPos + CollisionOffset + side;
    Vec3 toDesired = desired - origin;
    RaycastHit hit;
    // The ray is only as long as the way to the desired position, so geometry beyond it does not
    // count.
    if (physics.Raycast(origin, toDesired, toDesired.Length(), CollisionMask, hit)) return hit.point;
  }
  return desired;
}

float CameraView::ZoomToFrame(const std::vector<Vec3>& points, const Camera& cam) const {
  const SceneObject* target = Target.get();
  // Without a target, points or room to pull back there is nothing to search, and the plain zoom
  // of 1 is the answer. Written as a negation, the last test also catches a NaN MaxZoom.
  if (!target || points.empty() || !(MaxZoom > 1)) return 1;
  const Transform& t = target->transform();
  const Vec3 targetPos = t.position();
  // The rotations match Update's: r turns the position offset, q the look offset.
  const Quat r = AlignTargetDirection ? t.rotation() : Quat::LookRotation(DirectionMultiplier);
  const Quat q = AlignTargetDirection ? t.rotation() : Quat::Identity();
  const Vec3 look = Masked(targetPos, LookAtX, LookAtY, LookAtZ) + q * LookAtOffset;
  const float th = cam.TanHalfFov(), aspect = cam.aspect();
  // The frame kept, in the camera's normalised coordinates (-1 to 1 across the screen).
  const float left = -1 + 2 * FrameMargins.x, right = 1 - 2 * FrameMargins.y;
  // The range is 2 wide, hence the doubling: a margin of 0.1 puts the bottom edge at -0.8 and the
  // top edge at 0.8.
  const float bottom = -1 + 2 * FrameMargins.z, top = 1 - 2 * FrameMargins.w;
  auto fits = [&](float zoom) {
    const Vec3 at = Masked(targetPos, FollowX, FollowY, FollowZ) + (r * Offset) * zoom;
    const Vec3 dir = look - at;
    // A view that does not look at its target, or stands on the look point, is tested with the
    // rotation it has now.
    const Quat facing = LookAt && dir.SqrLength() > 0 ? Quat::LookRotation(dir) : transform().rotation();
    const Quat inverse = facing.Inverse();
    for (const Vec3& p : points) {
      const Vec3 c = inverse * (p - at);
      // Must come before the division: a point behind the camera would otherwise be mirrored onto
      // the screen and could pass as visible.
      if (c.z <= cam.nearClipPlane) return false;
      // The divisors are half the frame's width and height at the point's depth. With th 0.5,
      // aspect 2 and depth 10 they are 10 and 5, so a point 8 to the right lands at x 0.8.
      const float x = c.x / (c.z * th * aspect), y = c.y / (c.z * th);
      if (x < left || x > right || y < bottom || y > top) return false;
    }
    return true;
  };
  // On steps fine enough that the pull is smooth, the first that fits is the closest view.
  // Pulling back only brings points in, so halving the range finds it in a few tries
  // however many figures there are.
  constexpr float kStep = 0.02f;
  if (fits(1)) return 1;
  int lo = 0, hi = static_cast<int>((MaxZoom - 1) / kStep);  // lo does not fit
  // MaxZoom is also the answer when the range is shorter than one step. Past this line hi is known
  // to fit, which the search relies on.
  if (hi < 1 || !fits(1 + static_cast<float>(hi) * kStep)) return MaxZoom;
  // Each turn keeps lo failing and hi fitting until they are neighbours. With MaxZoom 3 there are
  // 100 steps; if step 30 is the first to fit, the tries are 50, 25, 37, 31, 28, 29 and 30, and
  // the result is 1.6.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (fits(1 + static_cast<float>(mid) * kStep))
      hi = mid;
    else
      lo = mid;
  }
  return 1 + static_cast<float>(hi) * kStep;
}

void CameraView::Update() {
  SceneObject* target = Target.get();
  if (!IsActiveCam || isChild || !target || !Initialized) return;
  float sdt = world().time.smoothDeltaTime;
  // Has to run before the position is worked out, which adds the sway to the offset.
  UpdateNoise(sdt);

  Transform& self = transform();
  const Transform& t = target->transform();
  Vec3 targetPos = t.position();
  Vec3 p = Masked(targetPos, FollowX, FollowY, FollowZ);
  Quat r = AlignTargetDirection ? t.rotation() : Quat::LookRotation(DirectionMultiplier);
  // The mask applies to the target's position alone, so the offset still counts on an axis that is
  // not followed.
  Vec3 desired = p + (r * (Offset + CurrentNoisePos)) * Zoom;
  if (UseCollision) desired = PullIn(targetPos, desired);
  // At speed 1 and a frame of 0.02 s, smoothing covers 10% of the remaining way. It also applies
  // to a position pulled in by collision.
  self.SetPosition(SmoothFollow ? Lerp(self.position(), desired, sdt * 5 * SmoothFollowSpeed) : desired);

  if (LookAt) {
    Quat q = AlignTargetDirection ? t.rotation() : Quat::Identity();
    Vec3 l = Masked(targetPos, LookAtX, LookAtY, LookAtZ) + q * LookAtOffset;
    // Measured from where the view stands after the move, smoothing included, so this must stay
    // below SetPosition.
    Vec3 dir = l - self.position();
    if (dir.SqrLength() > 0) {
      Quat look = Quat::LookRotation(dir);
      self.SetRotation(SmoothLookAt ? Lerp(self.rotation(), look, sdt * 15 * LookAtSpeed) : look);
    }
  }
}

// Covers the sway, the flags and the zoom, not the view's pose; the controller hashes the pose of
// the rig.
void CameraView::HashState(Hasher& h) const {
  h.Add(CurrentNoisePos);
  h.Add(NoiseXTime);
  h.Add(NoiseYTime);
  h.Add(NoiseZTime);
  h.Add(IsActiveCam);
  h.Add(UseNoise);
  h.Add(Zoom);
}

}  // namespace hue
