/*
 * Builds animation controllers from JSON and answers lookups on them. Load reads the asset text,
 * Parse turns it into JSON, and FromJson checks the fields and turns the names of states and
 * floats into indices, which the animator then plays by. Order matters there: floats are read
 * before states, and the names of all states before the fields that point to them. The find
 * methods scan in list order and give -1 or null when nothing matches.
 */
#include "platform/anim/AnimatorController.h"

#include <cmath>

#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/content/ContentReader.h"

namespace hue {

namespace {

using Need = ContentReader::Need;
using Range = ContentReader::Range;

// Field readers share the template loader's value rules; controllers refer to no
// objects or assets, so the context resolves nothing.
class NoContext : public LoadContext {
 public:
  SceneObject* ResolveObject(std::string_view) override { return nullptr; }
  Result<std::shared_ptr<void>> ResolveAsset(std::type_index, std::string_view, std::string_view) override {
    return Error{"no assets here"};
  }
};

}  // namespace

const AnimatorController::Limb* AnimatorController::FindLimb(std::string_view childName) const {
  for (const Limb& l : limbs)
    if (l.child == childName) return &l;
  return nullptr;
}

int AnimatorController::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindFloat(std::string_view paramName) const {
  for (size_t i = 0; i < floats.size(); ++i)
    if (floats[i].name == paramName) return static_cast<int>(i);
  return -1;
}

// Looks at the trigger alone, whatever state it leads from, so the animator can tell an unknown
// trigger from one that only has to wait for another state.
bool AnimatorController::HasTrigger(std::string_view trigger) const {
  for (auto& t : transitions)
    if (t.trigger == trigger) return true;
  return false;
}

// A transition tied to the current state beats one open to any state (negative from), wherever
// they stand in the list. If "jump" is listed first without a state and then from state 2, state 2
// takes the second and the others take the first. Within each kind the earliest listed wins.
const AnimatorController::Transition* AnimatorController::FindTransition(std::string_view trigger, int from) const {
  for (auto& t : transitions)
    if (t.from >= 0 && t.from == from && t.trigger == trigger) return &t;
  for (auto& t : transitions)
    if (t.from < 0 && t.trigger == trigger) return &t;
  return nullptr;
}

Result<std::shared_ptr<AnimatorController>> AnimatorController::FromJson(const Json& j, const std::string& file) {
  ContentReader reader(file);
  NoContext none;
  auto c = std::make_shared<AnimatorController>();
  // Both ways out of FromJson end here, so a controller is handed out only if the reader holds no
  // error.
  auto done = [&]() -> Result<std::shared_ptr<AnimatorController>> {
    if (Status s = reader.status(); !s) return s.error();
    return c;
  };
  ContentReader::Object r = reader.Root(j);
  r.Members({"default", "forward", "blend", "floats", "limbs", "states", "transitions"});
  r.Number("blend", c->blend, Range::From(0));
  if (r.Value("forward", c->forward, none)) {
    // Only the ground direction counts: (3, 5, 4) becomes (3, 0, 4) and then (0.6, 0, 0.8).
    // Straight up flattens to zero length, which has no direction to normalize, hence the check.
    c->forward.y = 0;
    if (c->forward.SqrLength() < 1e-12f)
      r.BadValue("forward", *r.Find("forward"), "must point somewhere along the ground");
    c->forward = c->forward.Normalized();
  }

  // Parameters come first: states refer to them.
  if (const Json* floats = r.List("floats"))
    for (size_t i = 0; i < floats->size() && reader.ok(); ++i) {
      ContentReader::Object f = r.Item("floats", *floats, i);
      FloatParam p;
      f.Members({"name", "value"});
      f.String("name", p.name, Need::Required, true);
      f.Number("value", p.value);
      // Checked before the push, or the entry would find itself. Names must be unique because a
      // lookup by name stops at the first match.
      if (f.ok() && c->FindFloat(p.name) >= 0) f.BadValue("name", p.name, "listed twice");
      c->floats.push_back(p);
    }

  if (const Json* limbs = r.List("limbs"))
    for (size_t i = 0; i < limbs->size() && reader.ok(); ++i) {
      ContentReader::Object l = r.Item("limbs", *limbs, i);
      Limb limb;
      std::string role;
      l.Members({"child", "role"});
      l.String("child", limb.child, Need::Required, true);
      l.Choice("role", limb.role, {"leftLeg", "rightLeg", "leftArm", "rightArm", "head"}, Need::Required);
      // A child can fill one limb only, since FindLimb goes by child name.
      if (l.ok() && c->FindLimb(limb.child)) l.BadValue("child", limb.child, "listed twice");
      c->limbs.push_back(limb);
    }

  const Json* states = r.List("states", Need::Required, 1);
  if (!states) return done();
  // Names first, so exits may point forward.
  for (size_t i = 0; i < states->size() && reader.ok(); ++i) {
    ContentReader::Object s = r.Item("states", *states, i);
    State st;
    s.Members(
        {"name", "motion", "length", "speed", "loop", "amount", "drop", "phaseFrom", "exitTo", "exitAfter", "raise"});
    s.String("name", st.name, Need::Required, true);
    if (s.ok() && c->FindState(st.name) >= 0) s.BadValue("name", st.name, "listed twice");
    // One state is pushed per list entry, so index i means the same state here, in the JSON and in
    // the second pass. If this loop stops early the reader has failed and the second pass does not
    // run.
    c->states.push_back(st);
  }
  for (size_t i = 0; i < states->size() && reader.ok(); ++i) {
    ContentReader::Object s = r.Item("states", *states, i);
    // The reference stays valid because the states vector no longer grows in this pass.
    State& st = c->states[i];
    s.Value("motion", st.motion, none);
    s.Number("length", st.length, Range::Above(0));
    s.Number("speed", st.speed, Range::From(0));
    s.Bool("loop", st.loop);
    s.Number("amount", st.amount, Range::From(0, 4));
    s.Number("drop", st.drop, Range::From(0, 20));
    if (s.ok() && st.drop > 0 && st.loop)
      s.BadValue("drop", st.drop, "only a one-shot state (\"loop\": false) can drop");

    std::string param;
    if (s.String("phaseFrom", param) && s.Has("phaseFrom")) {
      // Kept as an index into floats, so the order of that list must not change after loading.
      st.phaseFrom = c->FindFloat(param);
      if (st.phaseFrom < 0)
        s.BadValue("phaseFrom", param, "no such float in floats");
      else if (!st.loop)
        s.BadValue("phaseFrom", param, "only a looping state has a phase to shift");
    }

    std::string exitTo;
    s.String("exitTo", exitTo);
    // The two fields come as a pair: a state with exitTo alone is told that exitAfter is missing,
    // and the other way round.
    if (s.ok() && s.Has("exitTo") != s.Has("exitAfter")) s.Missing(s.Has("exitTo") ? "exitAfter" : "exitTo");
    if (s.ok() && s.Has("exitTo")) {
      // All names are known by now, so an exit may lead to a later state or back to this one.
      st.exitTo = c->FindState(exitTo);
      if (st.exitTo < 0) s.BadValue("exitTo", exitTo, "no such state");
      s.Number("exitAfter", st.exitAfter, Range::Above(0));
    }

    if (const Json* rz = s.Find("raise"); rz && s.ok()) {
      // One raised child, or a list of them.
      const bool list = rz->is_array();
      // A lone object is treated as a list of one, so both forms fill raises through the same
      // loop.
      const size_t n = list ? rz->size() : 1;
      for (size_t k = 0; k < n && reader.ok(); ++k) {
        ContentReader::Object one = list ? s.Item("raise", *rz, k) : s.Child("raise", *rz);
        Raise raise;
        one.Members({"child", "height"});
        one.String("child", raise.child, Need::Required, true);
        one.Number("height", raise.height, Range::Any(), Need::Required);
        st.raises.push_back(raise);
      }
      if (reader.ok() && st.raises.empty()) s.BadValue("raise", *rz, "an empty list");
      // The empty list is reported just above, which fails the reader and keeps front() from being
      // called on an empty vector. raise repeats the first entry of raises.
      if (reader.ok()) st.raise = st.raises.front();
      if (reader.ok() && st.loop) s.BadValue("raise", *rz, "only a one-shot state (\"loop\": false) can raise");
    }
  }

  std::string def;
  // Without a "default" entry, defaultState keeps the value it was built with.
  if (r.String("default", def) && r.Has("default")) {
    c->defaultState = c->FindState(def);
    if (c->defaultState < 0) r.BadValue("default", def, "no such state");
  }

  if (const Json* transitions = r.List("transitions"))
    for (size_t i = 0; i < transitions->size() && reader.ok(); ++i) {
      ContentReader::Object t = r.Item("transitions", *transitions, i);
      Transition tr;
      std::string from, to;
      t.Members({"trigger", "from", "to", "restart"});
      t.String("trigger", tr.trigger, Need::Required, true);
      t.String("to", to, Need::Required);
      t.String("from", from);
      t.Bool("restart", tr.restart);
      // Stops before the names are looked up, so a field that failed to read does not also raise a
      // "no such state" error.
      if (!t.ok()) break;
      tr.to = c->FindState(to);
      if (tr.to < 0) t.BadValue("to", to, "no such state");
      // The name is looked up only if given, so a misspelt state is an error and does not turn
      // into a transition from any state.
      if (t.Has("from")) {
        tr.from = c->FindState(from);
        if (tr.from < 0) t.BadValue("from", from, "no such state");
      }
      c->transitions.push_back(tr);
    }
  return done();
}

// This reader only handles the syntax; FromJson makes its own for the fields. Both get the same
// file name for their messages.
Result<std::shared_ptr<AnimatorController>> AnimatorController::Parse(const std::string& text,
                                                                      const std::string& file) {
  ContentReader reader(file);
  std::optional<Json> j = reader.Parse(text);
  if (!j) return reader.status().error();
  return FromJson(*j, file);
}

// The name picks the file: "hero" is read from animation/hero.json. A failed read is reported
// under the controller's name, while a parse error is passed on as it is.
Result<std::shared_ptr<AnimatorController>> AnimatorController::Load(const AssetSource& source, std::string_view name) {
  const std::string file = "animation/" + std::string(name) + ".json";
  Result<std::string> text = source.Read(file);
  if (!text) return Error{"no animation controller \"" + std::string(name) + "\" (" + text.error().message + ")"};
  auto c = Parse(*text, file);
  // The JSON has no name field, so the name is set here; a controller made straight from Parse or
  // FromJson is not given one.
  if (c) (*c)->name = std::string(name);
  return c;
}

void AnimatorController::InstallLoader(AssetLibrary& library) {
  // The loader captures nothing and reads from the source of whichever library calls it.
  library.SetLoader<AnimatorController>(
      [](AssetLibrary& lib, std::string_view name) { return Load(lib.source(), name); });
}

}  // namespace hue
