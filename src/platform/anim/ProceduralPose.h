#pragma once
// The procedural motions the window shows for animator states: an offset, turn and
// scale of the drawn object in its own frame, about its origin (the feet). Only the
// drawn transform takes them; the simulated one never does, so play and the world
// hash don't depend on them.
#include "platform/anim/AnimatorController.h"
#include "platform/base/Mat4.h"
#include "platform/base/Math.h"

namespace hue {

class Animator;
class SceneObject;
class Transform;

struct Pose {
  Vec3 offset;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

class ProceduralPose {
 public:
  // The pose of a motion `phase` cycles in: a loop repeats every cycle, a one-shot
  // holds its end pose from 1 on (a fall and a slump always do). `amount` scales the motion; `forward` is where the
  // figure faces in its own frame.
  static Pose Evaluate(PoseMotion motion, float phase, bool loop, float amount = 1, Vec3 forward = Vec3::Forward());
  static Pose Blend(const Pose& a, const Pose& b, float t);
  // The turn of a limb about its joint (hip, shoulder or neck) in the figure's frame for
  // a motion: legs stride and arms swing in a run, arms fly up in a fall, the head
  // droops in defeat.
  static Quat EvaluateLimb(PoseMotion motion, float phase, bool loop, LimbRole role, float amount = 1,
                           Vec3 forward = Vec3::Forward());
  // What an animator shows on one of its limbs now, cross-faded like Of.
  static Quat LimbOf(const Animator& a, LimbRole role);
  // LimbOf for every role whose bit (1 << role) is set in `roles`, into out[role]: the
  // same values, the state and its parameters looked up once for all of them.
  static void LimbsOf(const Animator& a, unsigned roles, Quat out[5]);
  // What an animator shows now, cross-faded from the state it left.
  static Pose Of(const Animator& a);
  // Of, and LimbsOf into `out`: the same values, looked up once for both.
  static Pose OfWithLimbs(const Animator& a, unsigned roles, Quat out[5]);
  // The pose drawn on an object: that of its active, enabled animator, else none.
  static Pose ForObject(const SceneObject& o);
  static Mat4 Matrix(const Pose& p);
  // The local matrix the window draws a transform with: its local TRS, then its pose;
  // a limb of its parent's animator also turns about its joint: the top of its box (the
  // bottom for a head), half its height from its position.
  static Mat4 DrawnLocalMatrix(const Transform& t);
};

}  // namespace hue
