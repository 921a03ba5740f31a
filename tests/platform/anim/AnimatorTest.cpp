/*
 * Follows an animator from controller text to the pose that is drawn. A controller is parsed or
 * loaded, SetTrigger queues requests, and stepping the world applies them, advances the state's
 * clock and takes timed exits, so checks on states come after a Step or Run. ProceduralPose then
 * turns the state, its time and the float parameters into an offset, rotation, scale and limb
 * turns without writing them to the figure's transform. Small rule tests use the controller text
 * in kBasic, while others load the embedded ones the game ships. AimRig, which turns a child bone
 * toward a target, is tested at the end.
 */
#include "platform/PlatformTypes.h"
#include "platform/anim/Animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AimRig.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/ProceduralPose.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/Reflection.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::TestWorld;

std::shared_ptr<const AnimatorController> Controller(const std::string& text) {
  return test::Must(AnimatorController::Parse(text, "animation/test.json"));
}

// Rest, a walk, a strike that runs back after half a second, a door that only opens
// when closed, and a parameter.
const char* kBasic = R"({
  "default": "Idle",
  "blend": 0.15,
  "floats": [{"name": "Random", "value": 0.25}],
  "states": [
    {"name": "Idle", "motion": "idle", "length": 2},
    {"name": "Run", "motion": "run", "length": 0.5, "phaseFrom": "Random"},
    {"name": "Attack", "motion": "attack", "length": 0.5, "exitTo": "Run", "exitAfter": 0.5},
    {"name": "Closed", "motion": "none"},
    {"name": "Open", "motion": "start", "loop": false, "length": 0.5},
    {"name": "Special", "motion": "dance"}
  ],
  "transitions": [
    {"trigger": "Idle", "to": "Idle"},
    {"trigger": "Run", "to": "Run"},
    {"trigger": "Attack", "to": "Attack"},
    {"trigger": "Again", "to": "Attack", "restart": true},
    {"trigger": "Shut", "to": "Closed"},
    {"trigger": "Start", "from": "Closed", "to": "Open"},
    {"trigger": "Mix", "to": "Idle"},
    {"trigger": "Mix", "from": "Run", "to": "Special"}
  ]
})";

class AnimatorTest : public ::testing::Test {
 protected:
  // Every call makes a new object and parses its own controller, so two figures made here share
  // nothing unless a test assigns one's controller to the other.
  Animator& Make(const char* json = kBasic, const std::string& name = "Figure") {
    SceneObject& o = w->CreateObject(name);
    auto* a = o.AddComponent<Animator>();
    a->controller = Controller(json);
    return *a;
  }
  TestWorld w;
};

TEST_F(AnimatorTest, TriggersApplyInTheOrderSetWithinAFrameAndAcrossFrames) {
  Animator& a = Make();
  EXPECT_EQ(a.stateName(), "Idle");

  // Applied in the animation step, not at the call.
  a.SetTrigger("Run");
  // Both requests go through in the next step, Idle to Run to Attack, so just the last state can
  // be seen from outside.
  a.SetTrigger("Attack");
  EXPECT_EQ(a.stateName(), "Idle");
  EXPECT_TRUE(a.IsTriggerSet("Run"));
  w.Step();
  EXPECT_EQ(a.stateName(), "Attack");
  EXPECT_EQ(a.lastTrigger(), "Attack");
  EXPECT_FALSE(a.IsTriggerSet("Run"));
  EXPECT_FALSE(a.IsTriggerSet("Attack"));

  // The other way round ends elsewhere.
  a.SetTrigger("Attack");
  a.SetTrigger("Idle");
  w.Step();
  EXPECT_EQ(a.stateName(), "Idle");

  a.SetTrigger("Run");
  w.Step();
  EXPECT_EQ(a.stateName(), "Run");
  a.SetTrigger("Shut");
  w.Step();
  EXPECT_EQ(a.stateName(), "Closed");
  EXPECT_EQ(a.lastTrigger(), "Shut");
  // The history holds requests, not state changes: Attack appears twice although the second one
  // found the figure already attacking.
  EXPECT_EQ(std::vector<std::string>(a.triggerHistory().begin(), a.triggerHistory().end()),
            (std::vector<std::string>{"Run", "Attack", "Attack", "Idle", "Run", "Shut"}));

  // The history has a fixed limit and drops its oldest entries. The last request is i = 39, which
  // is odd, so the newest entry is "Run".
  for (int i = 0; i < 40; ++i) a.SetTrigger(i % 2 ? "Run" : "Idle");
  EXPECT_EQ(a.triggerHistory().size(), Animator::kHistory);
  EXPECT_EQ(a.triggerHistory().back(), "Run");
}

TEST_F(AnimatorTest, TransitionsFromAGivenStateOnly) {
  Animator& a = Make();
  // Not from Idle: the trigger waits.
  a.SetTrigger("Start");
  w.Step(3);
  EXPECT_EQ(a.stateName(), "Idle");
  EXPECT_TRUE(a.IsTriggerSet("Start"));

  // Reaching Closed lets the waiting trigger through in the same step, after the move.
  a.SetTrigger("Shut");
  w.Step();
  EXPECT_EQ(a.stateName(), "Open");

  // Reset, a waiting trigger is gone for good.
  a.SetTrigger("Start");
  // Without the reset, the waiting "Start" would follow "Shut" straight through Closed into Open,
  // as it did just above.
  a.ResetTrigger("Start");
  a.SetTrigger("Shut");
  w.Step();
  EXPECT_EQ(a.stateName(), "Closed");
  EXPECT_FALSE(a.IsTriggerSet("Start"));

  // A transition leaving the current state wins over one from any state.
  a.SetTrigger("Mix");
  w.Step();
  EXPECT_EQ(a.stateName(), "Idle");
  a.SetTrigger("Run");
  w.Step();
  // In the controller the any-state "Mix" is listed before the one leaving Run, so reaching
  // Special shows that the more specific transition wins and not the first in the list.
  a.SetTrigger("Mix");
  w.Step();
  EXPECT_EQ(a.stateName(), "Special");
}

TEST_F(AnimatorTest, TimedExitReturnsAndCarriesTheTimeOver) {
  Animator& a = Make();
  a.SetTrigger("Attack");
  w.Step();  // enters and plays one frame
  // Attack lasts 0.5 s, which is 30 frames at 60 a second. After 1 + 28 frames the clock is at 29
  // and the state still holds.
  w.Step(28);
  EXPECT_EQ(a.stateName(), "Attack");
  EXPECT_NEAR(a.stateTime(), 29 * TestWorld::kDt, 1e-4f);
  w.Step(2);
  EXPECT_EQ(a.stateName(), "Run");
  // 31 frames have passed and the exit took place at 30, so the one left over is already on Run's
  // clock. Dropping it would make repeated timed states drift.
  EXPECT_NEAR(a.stateTime(), TestWorld::kDt, 1e-4f);

  // Asking for the state already playing keeps its time; a restart transition starts it over.
  a.SetTrigger("Attack");
  w.Step(10);
  float before = a.stateTime();
  a.SetTrigger("Attack");
  w.Step();
  EXPECT_NEAR(a.stateTime(), before + TestWorld::kDt, 1e-5f);
  a.SetTrigger("Again");
  w.Step();
  // The step that restarts the state also plays it for a frame, so the clock reads one frame and
  // not zero.
  EXPECT_NEAR(a.stateTime(), TestWorld::kDt, 1e-5f);

  // Speed scales the clock, exits included; a disabled animator stands still.
  a.speed = 2;
  // The clock stands at 1 frame and gains 2 a step, so 15 steps bring it to 31, past the exit at
  // 30. At normal speed it would be at 16 and still in Attack.
  w.Step(15);
  EXPECT_EQ(a.stateName(), "Run");
  a.SetEnabled(false);
  float frozen = a.stateTime();
  w.Step(10);
  EXPECT_EQ(a.stateTime(), frozen);
}

TEST_F(AnimatorTest, NormalizedTimeLoopsOrHolds) {
  Animator& a = Make();
  a.SetTrigger("Run");  // 0.5 s a cycle
  w.Run(1.25f);
  // A looping state counts whole cycles and does not wrap at 1: 1.25 s over 0.5 s a cycle is 2.5.
  // The tolerance leaves room for a frame or so.
  EXPECT_NEAR(a.normalizedTime(), 2.5f, 0.05f);
  a.SetTrigger("Shut");
  a.SetTrigger("Start");  // one-shot 0.5 s
  w.Run(2.0f);
  EXPECT_EQ(a.stateName(), "Open");
  // Two seconds would be four lengths of this one-shot, but its time stops at exactly 1.
  EXPECT_FLOAT_EQ(a.normalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, FloatParametersDefaultAndShiftThePhase) {
  Animator& a = Make();
  EXPECT_FLOAT_EQ(a.GetFloat("Random"), 0.25f);
  // Reading a float nobody declared gives 0, and setting one, as with "Other" below, creates it
  // for this animator.
  EXPECT_FLOAT_EQ(a.GetFloat("Nothing"), 0.0f);
  a.SetFloat("Random", 0.6f);
  a.SetFloat("Other", 2.0f);
  EXPECT_FLOAT_EQ(a.GetFloat("Random"), 0.6f);
  EXPECT_FLOAT_EQ(a.GetFloat("Other"), 2.0f);

  Animator& b = Make(kBasic, "Other");
  b.SetFloat("Random", 0.35f);
  a.SetTrigger("Run");
  b.SetTrigger("Run");
  w.Run(1.0f);  // past the fade
  // The phase shift must not show in normalizedTime; it is added when the pose is made. With equal
  // times, the 0.25 between 0.6 and 0.35 is the sole difference between the figures.
  ASSERT_FLOAT_EQ(a.normalizedTime(), b.normalizedTime());
  Pose pa = ProceduralPose::Of(a), pb = ProceduralPose::Of(b);
  Pose want = ProceduralPose::Evaluate(PoseMotion::Run, a.normalizedTime() + 0.6f, true);
  EXPECT_NEAR(pa.offset.y, want.offset.y, 1e-5f);
  // A quaternion and its negative are the same turn, so the size of the dot product is compared
  // and its sign ignored.
  EXPECT_NEAR(std::fabs(Dot(pa.rotation, want.rotation)), 1.0f, 1e-5f);
  Pose wantB = ProceduralPose::Evaluate(PoseMotion::Run, b.normalizedTime() + 0.35f, true);
  EXPECT_NEAR(pb.offset.y, wantB.offset.y, 1e-5f);
  // A quarter cycle apart, the two are visibly out of step.
  EXPECT_GT(std::fabs(pa.offset.y - pb.offset.y), 0.02f);
}

TEST_F(AnimatorTest, UnknownTriggerIsIgnoredAndNotedOnce) {
  Animator& a = Make();
  Animator& b = Make(kBasic, "Second");
  b.controller = a.controller;  // noted once per controller, not per figure
  // Log lines written before this point are left out of the count.
  size_t lines = w->log.lines.size();
  a.SetTrigger("Run");
  a.SetTrigger("Jump");
  a.SetTrigger("Jump");
  b.SetTrigger("Jump");
  // The last trigger records what was asked for even when the controller does not know it, but
  // such a request is not kept waiting.
  EXPECT_EQ(a.lastTrigger(), "Jump");
  EXPECT_FALSE(a.IsTriggerSet("Jump"));
  w.Step();
  EXPECT_EQ(a.stateName(), "Run");
  int noted = 0;
  for (size_t i = lines; i < w->log.lines.size(); ++i)
    if (w->log.lines[i].text.find("\"Jump\"") != std::string::npos) ++noted;
  EXPECT_EQ(noted, 1);

  // With no controller the request is only recorded.
  SceneObject& bare = w->CreateObject("Bare");
  auto* c = bare.AddComponent<Animator>();
  c->SetTrigger("Run");
  w.Step();
  EXPECT_EQ(c->lastTrigger(), "Run");
  // An index of -1 with an empty name means no state at all; code that indexes the controller's
  // states must check for it first.
  EXPECT_EQ(c->stateIndex(), -1);
  EXPECT_EQ(c->stateName(), "");
  Pose p = ProceduralPose::Of(*c);
  EXPECT_EQ(p.offset, Vec3::Zero());
}

TEST_F(AnimatorTest, ControllerErrorsNameTheFileAndField) {
  struct Case {
    const char* json;
    const char* expect;
  };
  // The second string is looked for anywhere in the message. It gives the place, with the index
  // inside its list, then the field, then the reason, so rewording a parser message or reordering
  // its parts means changing this table as well.
  const Case cases[] = {
      {R"({"states": [{"name": "A"}], "speed": 2})", "(root): speed: unknown member"},
      {R"({"default": "A"})", "(root): states: missing"},
      {R"({"states": []})", "(root): states: expected a list of at least 1, found a list of 0"},
      {R"({"states": [{"name": "A"}, {"name": "B", "motion": "jump"}]})",
       "states[1]: motion: bad value \"jump\": not one of none, idle"},
      {R"({"states": [{"name": "A", "length": 0}]})", "states[0]: length: bad value 0: must be above 0"},
      {R"({"states": [{"name": "A", "loop": 1}]})", "states[0]: loop: expected true or false, found an integer"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1]: name: bad value \"A\": listed twice"},
      {R"({"states": [{"motion": "idle"}]})", "states[0]: name: missing"},
      {R"({"states": [{"name": "A", "exitTo": "B"}]})", "states[0]: exitAfter: missing"},
      {R"({"states": [{"name": "A", "exitTo": "B", "exitAfter": 1}]})",
       "states[0]: exitTo: bad value \"B\": no such state"},
      {R"({"states": [{"name": "A", "phaseFrom": "Random"}]})",
       "states[0]: phaseFrom: bad value \"Random\": no such float"},
      {R"({"states": [{"name": "A", "raise": {"child": "Lift", "height": 2}}]})",
       "states[0]: raise: bad value {\"child\":\"Lift\",\"height\":2}: only a one-shot"},
      {R"({"states": [{"name": "A"}], "default": "B"})", "(root): default: bad value \"B\": no such state"},
      {R"({"states": [{"name": "A"}], "transitions": [{"trigger": "Go", "to": "B"}]})",
       "transitions[0]: to: bad value \"B\": no such state"},
      {R"({"states": [{"name": "A"}], "transitions": [{"trigger": "Go", "to": "A", "from": "Z"}]})",
       "transitions[0]: from: bad value \"Z\": no such state"},
      {R"({"states": [{"name": "A"}], "transitions": [{"to": "A"}]})", "transitions[0]: trigger: missing"},
      {R"({"states": [{"name": "A"}], "floats": [{"name": "R", "value": "x"}]})",
       "floats[0]: value: expected a number, found a string"},
      {R"({"states": [{"name": "A"}], "forward": [0, 1, 0]})",
       "(root): forward: bad value [0,1,0]: must point somewhere along the ground"},
      {R"({"states": [{"name": "A"}],)", "malformed JSON"},
      {R"([1, 2])", "(root): expected an object"},
  };
  for (const Case& c : cases) {
    // The table below keeps bare pointers into these strings, so the map has to outlive it and
    // must not change once the table is filled.
    std::map<std::string, std::string> files{{"animation/bad.json", c.json}};
    std::vector<EmbeddedFile> table;
    for (auto& [path, text] : files)
      table.push_back({path.c_str(), reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    // Embedded takes a pointer and no length, so this row of nulls marks where the table ends.
    table.push_back({nullptr, nullptr, 0});
    AssetSource src = AssetSource::Embedded(table.data());
    std::string err = test::ErrorOf(AnimatorController::Load(src, "bad"));
    // rfind with position 0 can match only at the very start, which makes this a check that the
    // message begins with the file's path.
    EXPECT_EQ(err.rfind("animation/bad.json: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << "wanted \"" << c.expect << "\" in: " << err;
  }
  std::string err = test::ErrorOf(AnimatorController::Load(AssetSource::Embedded(EmbeddedFiles()), "no_such"));
  EXPECT_NE(err.find("no animation controller \"no_such\""), std::string::npos) << err;
}

TEST_F(AnimatorTest, ShippedControllersAnswerTheGamesTriggers) {
  AssetSource src = AssetSource::Embedded(EmbeddedFiles());
  // These are the trigger names each controller must answer from its default state. Renaming or
  // removing a transition in a shipped controller fails here by name, but transitions that leave
  // other states are not covered.
  const std::map<std::string, std::vector<std::string>> wanted{
      {"figure", {"Run", "Attack1", "Attack2", "Idle1", "Idle2", "Idle3", "Idle4", "Dance1", "Dance2"}},
      {"runner", {"Idle1", "Run", "JumpDead", "Defeat", "Dance1", "Dance2"}},
      {"obstacle", {"Start"}},
      {"castle", {"Start"}},
  };
  for (auto& [name, triggers] : wanted) {
    auto c = test::Must(AnimatorController::Load(src, name));
    ASSERT_TRUE(c);
    for (auto& t : triggers) {
      // From the default state, each trigger leads somewhere.
      EXPECT_TRUE(c->FindTransition(t, c->defaultState)) << name << " " << t;
    }
  }
  auto figure = test::Must(AnimatorController::Load(src, "figure"));
  ASSERT_TRUE(figure);
  // FindFloat gives an index, so 0 or more means the controller declares the parameter.
  EXPECT_GE(figure->FindFloat("Random"), 0);

  // Through a template field, with the library's loader.
  RegisterPlatformTypes();
  AssetLibrary lib(AssetSource::Embedded(EmbeddedFiles()));
  AnimatorController::InstallLoader(lib);
  w->assets = &lib;
  Template t("objects/Test");
  Status parsed =
      t.Parse(std::string(R"({"name": "Fig", "components": [{"type": "Animator", "controller": "figure"}]})"), lib);
  ASSERT_TRUE(parsed) << parsed.error().message;
  SceneObject* o = test::Must(Instantiate(*w, t, nullptr));
  ASSERT_TRUE(o);
  Animator* a = o->GetComponent<Animator>();
  ASSERT_TRUE(a && a->controller);
  EXPECT_EQ(a->controller->name, "figure");
  EXPECT_EQ(a->controller, lib.Find<AnimatorController>("figure"));  // loaded once, shared
  a->SetTrigger("Dance2");
  w.Step();
  EXPECT_EQ(a->stateName(), "Dance2");

  // An unknown controller name is refused while the template is parsed, before any object is made
  // from it, and the message names both the field and the value.
  Template bad("objects/Bad");
  std::string err = test::ErrorOf(
      bad.Parse(std::string(R"({"name": "Fig", "components": [{"type": "Animator", "controller": "nope"}]})"), lib));
  EXPECT_NE(err.find("controller"), std::string::npos) << err;
  EXPECT_NE(err.find("no animation controller \"nope\""), std::string::npos) << err;
}

// Gives the turn between two unit quaternions in degrees. Their dot product is the cosine of half
// the angle: 0.7071 gives 45 degrees, doubled to 90. The absolute value treats q and -q as one
// turn, and the cap at 1 keeps rounding from handing acos a value outside its range.
float AngleBetween(Quat a, Quat b) {
  float d = std::fmin(1.0f, std::fabs(Dot(a, b)));
  return 2 * std::acos(d) * 57.2957795f;
}

TEST(ProceduralPoseTest, EveryMotionIsBoundedAndContinuous) {
  const PoseMotion motions[] = {PoseMotion::None,  PoseMotion::Idle, PoseMotion::Run,    PoseMotion::Attack,
                                PoseMotion::Dance, PoseMotion::Fall, PoseMotion::Defeat, PoseMotion::Start};
  const Vec3 facings[] = {Vec3::Forward(), {0, 0, -1}, {1, 0, 1}};
  for (PoseMotion m : motions) {
    for (bool loop : {true, false}) {
      for (Vec3 f : facings) {
        // Each combination is sampled about 8000 times from cycle -1 to 3, across the seams of the
        // loops and the start and end of the one-shots. A jump at a seam shows up as a step over
        // the limits below. For scale, one even full turn a cycle is 0.18 degrees per sample, well
        // under the limit of 1.
        const float step = 1.0f / 2000;
        Pose prev = ProceduralPose::Evaluate(m, -1, loop, 1, f);
        for (float t = -1 + step; t < 3; t += step) {
          Pose p = ProceduralPose::Evaluate(m, t, loop, 1, f);
          auto where = [&] {
            return testing::Message() << "motion " << static_cast<int>(m) << " loop " << loop << " t " << t;
          };
          ASSERT_LE(p.offset.Length(), 0.6f) << where();
          ASSERT_NEAR(Dot(p.rotation, p.rotation), 1.0f, 1e-4f) << where();
          for (int k = 0; k < 3; ++k) ASSERT_TRUE(p.scale[k] > 0.8f && p.scale[k] < 1.3f) << where();
          ASSERT_LT((p.offset - prev.offset).Length(), 0.005f) << where();
          ASSERT_LT((p.scale - prev.scale).Length(), 0.005f) << where();
          ASSERT_LT(AngleBetween(p.rotation, prev.rotation), 1.0f) << where();
          prev = p;
        }
      }
    }
  }
  // Loops repeat every cycle; one-shots hold their end.
  for (PoseMotion m : motions) {
    // Fall and Defeat are left out of the repeat check and held only to keeping their end. For the
    // others, 0.3 and 2.3 are the same point two cycles apart.
    if (m != PoseMotion::Fall && m != PoseMotion::Defeat) {
      Pose a = ProceduralPose::Evaluate(m, 0.3f, true), b = ProceduralPose::Evaluate(m, 2.3f, true);
      EXPECT_LT((a.offset - b.offset).Length(), 1e-4f);
      EXPECT_LT(AngleBetween(a.rotation, b.rotation), 0.05f);
    }
    Pose e = ProceduralPose::Evaluate(m, 1, false), later = ProceduralPose::Evaluate(m, 7, false);
    EXPECT_EQ(e.offset, later.offset);
  }
}

TEST(ProceduralPoseTest, MotionsLookLikeTheirNames) {
  const Vec3 back{0, 0, -1};  // a figure facing -z
  // Running leans into the travel; a fall ends face down; an attack lunges forward.
  Pose run = ProceduralPose::Evaluate(PoseMotion::Run, 0.1f, true, 1, back);
  // The figure's up axis tips toward -z, the way it faces. A z of -0.1 is a lean of about 6
  // degrees, while the fall's -0.95 further down is more than 70.
  EXPECT_LT((run.rotation * Vec3::Up()).z, -0.1f);
  EXPECT_GT(run.offset.y, 0.01f);
  Pose fall = ProceduralPose::Evaluate(PoseMotion::Fall, 1, false, 1, back);
  EXPECT_LT((fall.rotation * Vec3::Up()).z, -0.95f);
  Pose lunge = ProceduralPose::Evaluate(PoseMotion::Attack, 0.5f, true, 1, back);
  EXPECT_LT(lunge.offset.z, -0.2f);
  // A dance turns all the way round in a cycle; a start pop swells and settles.
  Pose half = ProceduralPose::Evaluate(PoseMotion::Dance, 0.5f, true);
  EXPECT_LT((half.rotation * Vec3::Forward()).z, -0.9f);
  EXPECT_GT(ProceduralPose::Evaluate(PoseMotion::Start, 0.5f, false).scale.x, 1.2f);
  EXPECT_NEAR(ProceduralPose::Evaluate(PoseMotion::Start, 1, false).scale.x, 1.0f, 1e-6f);
  // The fourth argument scales the motion, and 0 must remove the offset completely, not just make
  // it small.
  EXPECT_EQ(ProceduralPose::Evaluate(PoseMotion::Idle, 0.5f, true, 0).offset, Vec3::Zero());
}

TEST_F(AnimatorTest, StateChangesFadeWithoutAJump) {
  // The largest frame-to-frame turn over a run of state changes, timed exit included.
  auto worstTurn = [this](const char* json, float* worstMove) {
    Animator& a = Make(json);
    a.SetTrigger("Run");
    // One second is well past the 0.15 s blend, so the fade from Idle into Run is not part of what
    // is measured.
    w.Run(1.0f);
    Pose prev = ProceduralPose::Of(a);
    float worst = 0;
    for (const char* next : {"Attack", "Idle", "Shut", "Run"}) {
      a.SetTrigger(next);
      // Each state gets a full second. Attack exits to Run after half of that, so the timed exit's
      // own fade is measured along with the triggered ones.
      for (int i = 0; i < 60; ++i) {
        w.Step();
        Pose p = ProceduralPose::Of(a);
        worst = std::fmax(worst, AngleBetween(p.rotation, prev.rotation));
        if (worstMove) *worstMove = std::fmax(*worstMove, (p.offset - prev.offset).Length());
        prev = p;
      }
    }
    return worst;
  };
  float move = 0;
  EXPECT_LT(worstTurn(kBasic, &move), 5.0f);
  EXPECT_LT(move, 0.06f);
  // Cutting with no fade snaps the run's lean away in one frame.
  std::string cut = kBasic;
  // Both texts are 13 characters long, so only the blend time changes and the rest of the
  // controller stays as it was.
  cut.replace(cut.find("\"blend\": 0.15"), 13, "\"blend\": 0.00");
  // The same run without a fade has to exceed the limit used above, which shows that the 5 degree
  // bound really can tell a fade from a cut.
  EXPECT_GT(worstTurn(cut.c_str(), nullptr), 8.0f);
}

// The draw list asks for all of a figure's limbs at once, with its pose: the same turns
// and pose as asking for each, through every shipped figure state, their fades and a
// phase-shifting parameter.
TEST_F(AnimatorTest, AllLimbsAtOnceTurnAsEachAlone) {
  RegisterPlatformTypes();
  AssetLibrary lib(AssetSource::Embedded(EmbeddedFiles()));
  AnimatorController::InstallLoader(lib);
  w->assets = &lib;
  Template t("objects/Test");
  ASSERT_TRUE(
      t.Parse(std::string(R"({"name": "Fig", "components": [{"type": "Animator", "controller": "figure"}]})"), lib));
  SceneObject* o = test::Must(Instantiate(*w, t, nullptr));
  ASSERT_TRUE(o);
  Animator* a = o->GetComponent<Animator>();
  // A value other than 0 puts a phase shift into the states that read it, so a path that forgot
  // the parameter would differ from the other.
  a->SetFloat("Random", 0.37f);
  int compared = 0;
  for (const char* next : {"Run", "Attack1", "Idle2", "Attack2", "Idle4", "Dance2", "Idle3", "Dance1", "Run"}) {
    a->SetTrigger(next);
    for (int i = 0; i < 40; ++i) {
      w.Step();
      // Every limb, and every limb but the left arm; bit for bit, signs of zero too.
      for (unsigned roles : {0b11111u, 0b11011u}) {
        Quat all[5];
        ProceduralPose::LimbsOf(*a, roles, all);
        for (int r = 0; r < 5; ++r) {
          // The mask 0b11011 has bit 2 clear, so that limb's slot is not compared; callers should
          // not count on what is in a slot they did not ask for.
          if (!(roles & (1u << r))) continue;
          const Quat one = ProceduralPose::LimbOf(*a, static_cast<LimbRole>(r));
          ASSERT_EQ(std::memcmp(&all[r], &one, sizeof one), 0) << next << " frame " << i << " role " << r;
          ++compared;
        }
        // The pose with them is Of's, and they are LimbsOf's.
        Quat with[5];
        const Pose p = ProceduralPose::OfWithLimbs(*a, roles, with), q = ProceduralPose::Of(*a);
        ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << next << " frame " << i;
        for (int r = 0; r < 5; ++r) {
          if (roles & (1u << r)) {
            ASSERT_EQ(std::memcmp(&with[r], &all[r], sizeof all[r]), 0) << next << " role " << r;
          }
        }
      }
    }
  }
  // Nine triggers, 40 frames each, and 5 + 4 limbs a frame make 3240 comparisons. The count proves
  // the loops really ran and compared what they should.
  EXPECT_EQ(compared, 9 * 40 * 9);
}

TEST_F(AnimatorTest, PoseGoesOnTheDrawnTransformOnly) {
  Animator& a = Make();
  Transform& t = a.transform();
  t.SetLocalPosition({1, 0, 2});
  a.SetTrigger("Run");
  w.Run(0.6f);
  // The running pose must leave the object's own transform as the game set it, because movement
  // and child objects read that transform.
  EXPECT_EQ(t.localPosition(), (Vec3{1, 0, 2}));
  EXPECT_EQ(t.localRotation(), Quat::Identity());

  Mat4 drawn = ProceduralPose::DrawnLocalMatrix(t);
  Mat4 plain = Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale());
  // The pose stands on the right of the product, so it acts in the figure's own space first, and
  // the object's placement is applied after it.
  Mat4 want = plain * ProceduralPose::Matrix(ProceduralPose::Of(a));
  float diff = 0, fromPlain = 0;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      diff = std::fmax(diff, std::fabs(drawn.m[c][r] - want.m[c][r]));
      fromPlain = std::fmax(fromPlain, std::fabs(drawn.m[c][r] - plain.m[c][r]));
    }
  EXPECT_LT(diff, 1e-6f);
  // Guards the check above: if the pose were no change at all, the drawn and wanted matrices would
  // agree without proving anything.
  EXPECT_GT(fromPlain, 1e-3f);

  a.SetEnabled(false);
  drawn = ProceduralPose::DrawnLocalMatrix(t);
  // A disabled animator adds no pose, so the matrix must equal the plain one exactly, with no
  // tolerance.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(drawn.m[c][r], plain.m[c][r]);
}

TEST_F(AnimatorTest, RaiseLiftsAChildAndWhatRidesOnIt) {
  auto castle = test::Must(AnimatorController::Load(AssetSource::Embedded(EmbeddedFiles()), "castle"));
  ASSERT_TRUE(castle);
  SceneObject& root = w->CreateObject("Castle");
  SceneObject& lift = w->CreateObject("Lift", &root.transform());
  SceneObject& ride = w->CreateObject("RidePoint", &lift.transform());
  lift.transform().SetLocalPosition({0, 1, 5});
  auto* a = root.AddComponent<Animator>();
  a->controller = castle;
  w.Step(5);
  EXPECT_EQ(lift.transform().localPosition(), (Vec3{0, 1, 5}));

  const AnimatorController::State& st = castle->states[static_cast<size_t>(castle->FindState("Lift"))];
  // Length and height come from the loaded controller, so retuning the castle does not break this
  // test.
  float length = st.length, height = st.raise.height;
  a->SetTrigger("Start");
  w.Run(length / 2);
  // Heights are measured from the child's starting y of 1, which the raise adds to and does not
  // replace. The 5 percent allows for the step that enters the state and for rounding to whole
  // frames.
  EXPECT_NEAR(lift.transform().localPosition().y, 1 + height / 2, height * 0.05f);
  w.Run(length);
  EXPECT_NEAR(lift.transform().localPosition().y, 1 + height, 1e-4f);
  // Unlike a pose, the raise moves the child's real transform, so an object parented to it is
  // carried along in world space.
  EXPECT_NEAR(ride.transform().position().y, 1 + height, 1e-4f);
  // Only from standing: a second "Start" does not lift again.
  a->SetTrigger("Start");
  w.Run(length);
  EXPECT_NEAR(lift.transform().localPosition().y, 1 + height, 1e-4f);
}

TEST_F(AnimatorTest, AimRigTurnsItsBoneAndRestsWhenDisabled) {
  SceneObject& body = w->CreateObject("Body");
  SceneObject& arm = w->CreateObject("Arm", &body.transform());
  arm.transform().SetLocalPosition({0, 1, 0});
  auto* rig = body.AddComponent<AimRig>();
  rig->target = {5, 1, 0};
  w.Step();
  // The arm sits at a height of 1, the same as the target, so the aim is level and points straight
  // along +x.
  Vec3 f = arm.transform().forward();
  EXPECT_NEAR(f.x, 1, 1e-4f);
  EXPECT_NEAR(f.z, 0, 1e-4f);

  // Aims in world space whatever the body's own turn; an object target wins over the point.
  body.transform().SetRotation(Quat::AngleAxis(90, Vec3::Up()));
  SceneObject& ball = w->CreateObject("Ball");
  ball.transform().SetPosition({0, 1, -4});
  // The point target (5, 1, 0) is still set, so turning toward -z shows that the object is
  // preferred.
  rig->targetObject = &ball;
  w.Step();
  f = arm.transform().forward();
  EXPECT_NEAR(f.z, -1, 1e-4f);

  // Half weight goes half way from rest (the body's forward, +x now) toward the aim.
  rig->weight = 0.5f;
  w.Step();
  f = arm.transform().forward();
  // Half way between +x and -z is a 45 degree turn, which gives 0.7071 on each axis.
  EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(f.z, -std::sqrt(0.5f), 1e-3f);

  rig->SetEnabled(false);
  // The bone returns to rest within the SetEnabled call itself, with no step between, and the
  // steps after it must not turn it again.
  EXPECT_EQ(arm.transform().localRotation(), Quat::Identity());
  w.Step(3);
  EXPECT_EQ(arm.transform().localRotation(), Quat::Identity());
  rig->SetEnabled(true);
  rig->weight = 1;
  w.Step();
  EXPECT_NEAR(arm.transform().forward().z, -1, 1e-4f);
}

}  // namespace
}  // namespace hue
