#pragma once
// An animation controller asset: named states, each showing a procedural motion, and
// the triggers that move an animator between them. Read from assets/animation/<name>.json:
//
//   {"default": "Idle1", "forward": [0, 0, -1], "blend": 0.15,
//    "floats": [{"name": "Random", "value": 0}],
//    "states": [{"name": "Idle1", "motion": "idle", "length": 2, "phaseFrom": "Random"},
//               {"name": "Wave", "motion": "idle", "amount": 2, "loop": false, "length": 1,
//                "exitTo": "Idle1", "exitAfter": 1.5},
//               {"name": "Lift", "motion": "none", "loop": false, "length": 3,
//                "raise": {"child": "Lift", "height": 4}}],
//    "transitions": [{"trigger": "Run", "to": "Run"}, {"trigger": "Start", "from": "Closed", "to": "Open"}]}
//
// "limbs": [{"child": "LegLeft", "role": "leftLeg"}, ...] names children of the
// animator's object that swing with the motion about their top end (legs and arms at
// hip and shoulder, the head at the neck): roles leftLeg, rightLeg, leftArm, rightArm, head.
// A one-shot state's "drop" sinks the drawn figure that far over its length (a fall into
// the water). A transition without "from" leaves any state. "raise" lifts a child object (the
// simulated transform, so what rides on it rides along) over the state's length; a
// list of them lifts several children, each by its own height.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"
#include "platform/core/Reflection.h"

namespace hue {

class AssetLibrary;
class AssetSource;

// The parts of a figure that swing on their own in a motion.
enum class LimbRole { LeftLeg, RightLeg, LeftArm, RightArm, Head };

// The procedural motions the window knows how to show.
enum class PoseMotion { None, Idle, Run, Attack, Dance, Fall, Defeat, Start };

template <>
struct EnumNames<PoseMotion> {
  static constexpr std::array<const char*, 8> names{"none",  "idle", "run",    "attack",
                                                    "dance", "fall", "defeat", "start"};
};

class AnimatorController {
 public:
  static constexpr const char* kAssetKind = "animcontroller";

  struct Raise {
    std::string child;  // path of a descendant of the animator's object; empty: none
    float height = 0;
  };
  struct State {
    std::string name;
    PoseMotion motion = PoseMotion::None;
    float length = 1;  // seconds of one cycle at speed 1
    float speed = 1;
    bool loop = true;    // a one-shot state holds its last pose
    float amount = 1;    // scales the motion
    float drop = 0;      // a one-shot state sinks the drawn figure this far over its length
    int phaseFrom = -1;  // float parameter added to the cycle phase (loops only); -1: none
    int exitTo = -1;     // state entered after exitAfter seconds; -1: stays
    float exitAfter = 0;
    Raise raise;                // the first of `raises`, or none
    std::vector<Raise> raises;  // every child the state lifts
  };
  struct Transition {
    std::string trigger;
    int from = -1;  // -1: from any state
    int to = 0;
    bool restart = false;  // re-enter when already in `to` (else the trigger is just used up)
  };
  struct Limb {
    std::string child;  // name of a child of the animator's object
    LimbRole role = LimbRole::LeftLeg;
  };
  struct FloatParam {
    std::string name;
    float value = 0;
  };

  std::string name;
  std::vector<State> states;
  std::vector<Transition> transitions;
  std::vector<FloatParam> floats;
  std::vector<Limb> limbs;
  int defaultState = 0;
  Vec3 forward{0, 0, 1};  // where the figure faces in its own frame (for lean and lunge)
  float blend = 0.15f;    // seconds of cross-fade between states

  int FindState(std::string_view stateName) const;
  int FindFloat(std::string_view paramName) const;
  // The limb a child of that name plays; null when it plays none.
  const Limb* FindLimb(std::string_view childName) const;
  // True when some transition listens to the trigger.
  bool HasTrigger(std::string_view trigger) const;
  // The transition the trigger takes from a state: one leaving that state first, then
  // one from any state, each in file order; null when none.
  const Transition* FindTransition(std::string_view trigger, int from) const;

  // Strict: an unknown member, wrong type or dangling state name is an error naming
  // `file`, the path and the field (content/ContentReader.h).
  static Result<std::shared_ptr<AnimatorController>> FromJson(const Json& j, const std::string& file);
  static Result<std::shared_ptr<AnimatorController>> Parse(const std::string& text, const std::string& file);
  // The controller "figure" from "animation/figure.json".
  static Result<std::shared_ptr<AnimatorController>> Load(const AssetSource& source, std::string_view name);
  // Makes the library load controllers by name from its source on first use.
  static void InstallLoader(AssetLibrary& library);
};

}  // namespace hue
