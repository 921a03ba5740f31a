#include "platform/anim/ProceduralPose.h"

#include <cmath>
#include <cstring>

#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"

namespace hue {

namespace {
constexpr float kTau = 6.28318530718f;

float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Quat::AngleAxis about an axis it has already made unit length (the same bits).
Quat AboutUnit(float degrees, Vec3 a) {
  const float h = degrees * kDeg2Rad * 0.5f;
  float s, c;
  portable::SinCos(h, s, c);
  return {a.x * s, a.y * s, a.z * s, c};
}

// Pieces of a pose in the figure's frame: up, its forward and its right; their unit
// lengths as Quat::AngleAxis makes them, worked out on first use.
struct Frame {
  Vec3 up = Vec3::Up();
  Vec3 fwd;
  Vec3 right;  // the axis a forward lean turns about
  explicit Frame(Vec3 forward) {
    forward.y = 0;
    fwd = forward.SqrLength() > 1e-12f ? forward.Normalized() : Vec3::Forward();
    // A turn about up × forward tips the top of the figure toward its forward.
    right = Cross(up, fwd);
  }
  Vec3 RightAxis() const {
    if (!rightMade_) rightAxis_ = right.Normalized(), rightMade_ = true;
    return rightAxis_;
  }
  Quat Lean(float degrees) const { return AboutUnit(degrees, RightAxis()); }
  Quat Roll(float degrees) const {
    if (!fwdMade_) fwdAxis_ = fwd.Normalized(), fwdMade_ = true;
    return AboutUnit(degrees, fwdAxis_);
  }
  Quat Yaw(float degrees) const { return Quat::AngleAxis(degrees, up); }
  // Both turning axes made now, as a frame kept for later calls makes them.
  void MakeAxes() const {
    RightAxis();
    if (!fwdMade_) fwdAxis_ = fwd.Normalized(), fwdMade_ = true;
  }
  Vec3 Squash(float stretch, float bulge) const {
    // Stretch along up, bulge across it (volume roughly kept).
    return {1 + bulge, 1 + stretch, 1 + bulge};
  }

 private:
  mutable Vec3 rightAxis_, fwdAxis_;
  mutable bool rightMade_ = false, fwdMade_ = false;
};

// The frame of the forward asked for last, its axes made: a kind of figure keeps its
// forward, so the figures of a frame mostly share one.
const Frame& FrameOf(Vec3 forward) {
  struct Kept {
    Vec3 forward;
    Frame frame{Vec3::Forward()};
    bool made = false;
  };
  thread_local Kept kept;
  if (!kept.made || std::memcmp(&kept.forward, &forward, sizeof forward) != 0) {
    kept.frame = Frame(forward);
    kept.frame.MakeAxes();
    kept.forward = forward;
    kept.made = true;
  }
  return kept.frame;
}

// Each motion's pose from its cycle u and `base`, what its limbs' swings share with it
// (SwingBase below).
Pose Idle(const Frame& f, float u, float a, float base) {
  // Breathing: a slow rise and stretch, a faint side sway.
  float s = base;  // std::sin(kTau * u)
  float breath = 0.5f - 0.5f * std::cos(kTau * u);
  Pose p;
  p.offset = f.up * (0.015f * a * breath);
  p.rotation = f.Roll(1.5f * a * s);
  p.scale = f.Squash(0.025f * a * breath, -0.01f * a * breath);
  return p;
}

Pose Run(const Frame& f, float u, float a, float base) {
  // Two strides a cycle: a bob per stride, leaning into the run, rolling side to side.
  float stride = std::fabs(base);  // base: std::sin(kTau * u)
  Pose p;
  p.offset = f.up * (0.12f * a * stride);
  p.rotation = f.Lean(a * (10 + 3 * std::sin(2 * kTau * u))) * f.Roll(4 * a * base);
  p.scale = f.Squash(0.04f * a * (stride - 0.5f), -0.015f * a * (stride - 0.5f));
  return p;
}

Pose Attack(const Frame& f, float u, float a, float base) {
  // A short wind-up back, then a lunge forward and back to the stance.
  float w = base;  // 0.5f - 0.5f * std::cos(kTau * u)
  float lunge = w * w;
  float windup = std::sin(kTau * u) * (1 - lunge) * 0.5f;
  Pose p;
  p.offset = f.fwd * (a * (0.35f * lunge - 0.06f * windup)) + f.up * (0.04f * a * w);
  p.rotation = f.Lean(a * (22 * lunge - 8 * windup));
  return p;
}

Pose Dance(const Frame& f, float u, float a, float base) {
  // Two hops and one full turn a cycle.
  float hop = std::fabs(std::sin(kTau * u));
  Pose p;
  p.offset = f.up * (0.22f * a * hop);
  p.rotation = f.Yaw(360 * u) * f.Roll(6 * a * base);  // base: std::sin(2 * kTau * u)
  p.scale = f.Squash(0.06f * a * (hop - 0.5f), -0.02f * a * (hop - 0.5f));
  return p;
}

Pose Fall(const Frame& f, float c, float a) {
  // A hop, then tipping onto the face and dropping into the water below the road.
  float hop = c < 0.3f ? std::sin(3.14159265f * c / 0.3f) : 0.0f;
  float tip = Smooth(0.1f, 0.65f, c);
  float s = Clamp01((c - 0.25f) / 0.75f);  // sinking, faster and faster
  Pose p;
  p.offset = f.up * (a * (0.5f * hop - 0.5f * s * s)) + f.fwd * (0.1f * a * tip);
  p.rotation = f.Lean(90 * std::fmin(a, 1.0f) * tip);
  return p;
}

Pose Defeat(const Frame& f, float a, float base) {
  // Slumping: head down, shoulders sagging.
  float e = base;  // Smooth(0, 1, c)
  Pose p;
  p.offset = f.up * (-0.12f * a * e);
  p.rotation = f.Lean(28 * a * e);
  p.scale = f.Squash(-0.12f * a * e, 0.04f * a * e);
  return p;
}

Pose Start(const Frame& f, float c, float a) {
  // A pop: swell and settle back.
  float pop = std::sin(3.14159265f * c);
  Pose p;
  p.offset = f.up * (0.1f * a * pop);
  float s = 1 + 0.25f * a * pop;
  p.scale = {s, s, s};
  return p;
}
// How far into its cycle a motion `phase` cycles in is.
float CycleOf(PoseMotion motion, float phase, bool loop) {
  if (!std::isfinite(phase)) phase = 0;
  // Falling and slumping end somewhere else than they start, so they never repeat.
  if (motion == PoseMotion::Fall || motion == PoseMotion::Defeat) loop = false;
  return loop ? phase - std::floor(phase) : Clamp01(phase);
}

float SwingBase(PoseMotion motion, float u);

Pose EvaluateIn(const Frame& f, PoseMotion motion, float u, float amount, float base) {
  switch (motion) {
    case PoseMotion::None:
      return {};
    case PoseMotion::Idle:
      return Idle(f, u, amount, base);
    case PoseMotion::Run:
      return Run(f, u, amount, base);
    case PoseMotion::Attack:
      return Attack(f, u, amount, base);
    case PoseMotion::Dance:
      return Dance(f, u, amount, base);
    case PoseMotion::Fall:
      return Fall(f, u, amount);
    case PoseMotion::Defeat:
      return Defeat(f, amount, base);
    case PoseMotion::Start:
      return Start(f, u, amount);
  }
  return {};
}

// What every limb's swing of a motion (and its pose) shares, worked out once for all.
float SwingBase(PoseMotion motion, float u) {
  switch (motion) {
    case PoseMotion::Idle:
    case PoseMotion::Run:
      return std::sin(kTau * u);
    case PoseMotion::Attack:
      return 0.5f - 0.5f * std::cos(kTau * u);
    case PoseMotion::Dance:
      return std::sin(2 * kTau * u);
    case PoseMotion::Fall:
      return Smooth(0.1f, 0.6f, u);
    case PoseMotion::Defeat:
      return Smooth(0, 1, u);
    default:
      return 0;
  }
}

// Swings of a limb in degrees: of its lower end toward the figure's forward, or for a
// head, of its top (a nod). `base` is SwingBase(motion, u).
float LimbSwing(PoseMotion motion, float u, float base, LimbRole role, float a) {
  const bool leg = role == LimbRole::LeftLeg || role == LimbRole::RightLeg;
  const float side = role == LimbRole::LeftLeg || role == LimbRole::LeftArm ? 1.0f : -1.0f;
  switch (motion) {
    case PoseMotion::Idle:
      if (role == LimbRole::Head) return 3 * a * base;  // base: std::sin(kTau * u)
      return leg ? 0.0f : 4 * a * std::sin(kTau * u + (side > 0 ? 0.0f : 1.5f));
    case PoseMotion::Run: {
      // One stride of each leg a cycle, arms against the legs.
      const float s = base;
      if (role == LimbRole::Head) return 4 * a;
      return (leg ? 38.0f : -42.0f) * a * side * s;
    }
    case PoseMotion::Attack: {
      const float w = base;
      if (role == LimbRole::RightArm) return 110 * a * w * w;
      if (role == LimbRole::Head) return 0;
      return (leg ? 15.0f * side : -20.0f) * a * w;
    }
    case PoseMotion::Dance: {
      const float s = base;
      if (role == LimbRole::Head) return 8 * a * s;
      if (leg) return 28 * a * std::fmax(0.0f, side * s);
      return a * (150 + 25 * side * s);  // arms up, waving
    }
    case PoseMotion::Fall: {
      const float tip = base;
      if (role == LimbRole::Head) return -20 * a * tip;
      if (leg) return side * 25 * a * tip;
      return a * tip * (165 + 12 * std::sin(3 * kTau * u) * side);  // arms thrown up
    }
    case PoseMotion::Defeat: {
      const float e = base;
      if (role == LimbRole::Head) return 30 * a * e;  // the chin drops
      return leg ? 0.0f : 12 * a * e;
    }
    case PoseMotion::None:
    case PoseMotion::Start:
      return 0;
  }
  return 0;
}

}  // namespace

Quat ProceduralPose::EvaluateLimb(PoseMotion motion, float phase, bool loop, LimbRole role, float amount,
                                  Vec3 forward) {
  const Frame f(forward);
  const float u = CycleOf(motion, phase, loop);
  // A turn about the right axis tips what lies above the joint toward forward: a head;
  // a leg or an arm hangs below its joint and so turns the other way.
  const float deg = LimbSwing(motion, u, SwingBase(motion, u), role, amount);
  return f.Lean(role == LimbRole::Head ? deg : -deg);
}

namespace {

// EvaluateLimb for every role in `roles` (bits) at once: the figure's frame, the
// motion's phase and the lean's axis worked out once, each role's swing and turn as
// EvaluateLimb makes them (the same numbers).
void EvaluateLimbs(const Frame& f, PoseMotion motion, float u, float base, float amount, unsigned roles, Quat out[5]) {
  const Vec3 axis = f.RightAxis();  // as Quat::AngleAxis takes it
  // Turns already made this call: a limb at the same half angle takes the same sine
  // and cosine, and one at the opposite angle (a left leg and its right) the sine's
  // negation, which is Sin's own bits there: within a quarter turn its series is odd
  // and its cosine's even. Zero is left out, as Sin(-0) is +0. The distinct angles'
  // sines and cosines are then made two at a time.
  float halves[6], sines[6], cosines[6];
  int of[5] = {0, 0, 0, 0, 0};
  bool negated[5] = {false, false, false, false, false};
  int made = 0;
  for (int r = 0; r <= static_cast<int>(LimbRole::Head); ++r) {
    if (!(roles & (1u << r))) continue;
    const LimbRole role = static_cast<LimbRole>(r);
    const float deg = LimbSwing(motion, u, base, role, amount);
    const float h = (role == LimbRole::Head ? deg : -deg) * kDeg2Rad * 0.5f;
    int k = 0;
    for (; k < made; ++k) {
      if (std::memcmp(&halves[k], &h, sizeof h) == 0) break;
      if (h != 0 && h == -halves[k] && std::fabs(h) < 0.7f) {
        negated[r] = true;
        break;
      }
    }
    if (k == made) halves[made++] = h;
    of[r] = k;
  }
  int k = 0;
  for (; k + 1 < made; k += 2) portable::SinCos2(&halves[k], &sines[k], &cosines[k]);
  if (k < made) portable::SinCos(halves[k], sines[k], cosines[k]);
  for (int r = 0; r <= static_cast<int>(LimbRole::Head); ++r) {
    if (!(roles & (1u << r))) continue;
    const float sh = negated[r] ? -sines[of[r]] : sines[of[r]], ch = cosines[of[r]];
    out[r] = {axis.x * sh, axis.y * sh, axis.z * sh, ch};
  }
}

}  // namespace

Quat ProceduralPose::LimbOf(const Animator& a, LimbRole role) {
  const AnimatorController* c = a.controller.get();
  const AnimatorController::State* s = a.currentState();
  if (!c || !s) return Quat::Identity();
  auto eval = [&](const AnimatorController::State& st, float cycles) {
    float phase = cycles;
    if (st.phaseFrom >= 0) phase += a.GetFloat(c->floats[static_cast<size_t>(st.phaseFrom)].name);
    return EvaluateLimb(st.motion, phase, st.loop, role, st.amount, c->forward);
  };
  const Quat now = eval(*s, a.normalizedTime());
  const float w = a.blendWeight();
  if (w >= 1 || a.previousStateIndex() < 0) return now;
  const Quat before = eval(c->states[static_cast<size_t>(a.previousStateIndex())], a.previousNormalizedTime());
  return Lerp(before, now, w * w * (3 - 2 * w));
}

namespace {

// Of's pose (when `pose`) and LimbsOf's limbs for `roles` into out: the state, its
// parameters and the figure's frame looked up once for both.
Pose PoseAndLimbs(const Animator& a, bool pose, unsigned roles, Quat out[5]) {
  constexpr int kRoles = static_cast<int>(LimbRole::Head) + 1;
  const AnimatorController* c = a.controller.get();
  const AnimatorController::State* s = a.currentState();
  if (!c || !s) {
    for (int r = 0; r < kRoles; ++r)
      if (roles & (1u << r)) out[r] = Quat::Identity();
    return {};
  }
  const Frame& f = FrameOf(c->forward);
  auto phaseOf = [&](const AnimatorController::State& st, float cycles) {
    float phase = cycles;
    if (st.phaseFrom >= 0) phase += a.GetFloat(c->floats[static_cast<size_t>(st.phaseFrom)].name);
    return phase;
  };
  auto poseOf = [&](const AnimatorController::State& st, float cycles, float u, float base) {
    Pose p = EvaluateIn(f, st.motion, u, st.amount, base);
    // A drop falls away under gravity's ease, over the state's length.
    if (st.drop != 0 && !st.loop) {
      const float d = Clamp01(cycles);
      p.offset.y -= st.drop * d * d;
    }
    return p;
  };
  const float cycles = a.normalizedTime();
  const float u = CycleOf(s->motion, phaseOf(*s, cycles), s->loop);
  const float base = SwingBase(s->motion, u);
  const Pose now = pose ? poseOf(*s, cycles, u, base) : Pose{};
  if (roles) EvaluateLimbs(f, s->motion, u, base, s->amount, roles, out);
  const float w = a.blendWeight();
  if (w >= 1 || a.previousStateIndex() < 0) return now;
  const AnimatorController::State& prev = c->states[static_cast<size_t>(a.previousStateIndex())];
  const float prevCycles = a.previousNormalizedTime();
  const float prevU = CycleOf(prev.motion, phaseOf(prev, prevCycles), prev.loop);
  const float prevBase = SwingBase(prev.motion, prevU);
  // Eased, so the fade starts and ends without a kink.
  const float k = w * w * (3 - 2 * w);
  if (roles) {
    Quat before[kRoles];
    EvaluateLimbs(f, prev.motion, prevU, prevBase, prev.amount, roles, before);
    for (int r = 0; r < kRoles; ++r)
      if (roles & (1u << r)) out[r] = Lerp(before[r], out[r], k);
  }
  return pose ? ProceduralPose::Blend(poseOf(prev, prevCycles, prevU, prevBase), now, k) : now;
}

}  // namespace

void ProceduralPose::LimbsOf(const Animator& a, unsigned roles, Quat out[5]) { PoseAndLimbs(a, false, roles, out); }

Pose ProceduralPose::OfWithLimbs(const Animator& a, unsigned roles, Quat out[5]) {
  return PoseAndLimbs(a, true, roles, out);
}

Pose ProceduralPose::Evaluate(PoseMotion motion, float phase, bool loop, float amount, Vec3 forward) {
  const float u = CycleOf(motion, phase, loop);
  return EvaluateIn(Frame(forward), motion, u, amount, SwingBase(motion, u));
}

Pose ProceduralPose::Blend(const Pose& a, const Pose& b, float t) {
  return {Lerp(a.offset, b.offset, t), Lerp(a.rotation, b.rotation, t), Lerp(a.scale, b.scale, t)};
}

Pose ProceduralPose::Of(const Animator& a) { return PoseAndLimbs(a, true, 0, nullptr); }

Pose ProceduralPose::ForObject(const SceneObject& o) {
  const Animator* a = o.GetComponent<Animator>();
  if (!a || !a->isActiveAndEnabled()) return {};
  return Of(*a);
}

Mat4 ProceduralPose::Matrix(const Pose& p) { return Mat4::TRS(p.offset, p.rotation, p.scale); }

Mat4 ProceduralPose::DrawnLocalMatrix(const Transform& t) {
  Mat4 local = Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale());
  if (const Transform* parent = t.parent()) {
    const Animator* pa = parent->gameObject().GetComponent<Animator>();
    if (pa && pa->controller && !pa->controller->limbs.empty() && pa->isActiveAndEnabled())
      if (const AnimatorController::Limb* limb = pa->controller->FindLimb(t.gameObject().name)) {
        const Vec3 half = t.localRotation() * Vec3{0, 0.5f * t.localScale().y, 0};
        const Vec3 joint = t.localPosition() + (limb->role == LimbRole::Head ? -half : half);
        local = Mat4::Translate(joint) * Mat4::Rotate(LimbOf(*pa, limb->role)) * Mat4::Translate(-joint) * local;
      }
  }
  const Animator* a = t.gameObject().GetComponent<Animator>();
  if (!a || !a->isActiveAndEnabled() || !a->controller) return local;
  return local * Matrix(ForObject(t.gameObject()));
}

}  // namespace hue
