#include "platform/anim/AnimatorController.h"

#include <cmath>
#include <functional>
#include <initializer_list>

#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"

namespace hue {

namespace {

// Field readers share the template loader's value rules; controllers refer to no
// objects or assets, so the context resolves nothing.
class NoContext : public LoadContext {
 public:
  SceneObject* ResolveObject(std::string_view) override { return nullptr; }
  std::shared_ptr<void> ResolveAsset(std::type_index, std::string_view, std::string&) override { return nullptr; }
};

class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  bool Fail(const std::string& path, const std::string& what) {
    if (error.empty()) error = file_ + ": " + (path.empty() ? std::string() : path + ": ") + what;
    return false;
  }

  // Every member must be one of `allowed`.
  bool Members(const Json& j, const std::string& path, std::initializer_list<const char*> allowed) {
    if (!j.is_object()) return Fail(path.empty() ? "(root)" : path, "expected an object, found " + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* a : allowed) known = known || it.key() == a;
      if (!known) return Fail(Join(path, it.key()), "unknown field");
    }
    return true;
  }

  template <class T>
  bool Get(const Json& obj, const std::string& path, const char* key, T& out, bool required = false) {
    auto it = obj.find(key);
    if (it == obj.end()) return required ? Fail(Join(path, key), "missing") : true;
    std::string e = FieldCodec<T>::Read(*it, out, ctx_);
    return e.empty() || Fail(Join(path, key), e);
  }

  bool Positive(const std::string& path, const char* key, float v) {
    return (std::isfinite(v) && v > 0) || Fail(Join(path, key), "must be greater than 0");
  }

  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

  std::string error;

 private:
  std::string file_;
  NoContext ctx_;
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

bool AnimatorController::HasTrigger(std::string_view trigger) const {
  for (auto& t : transitions)
    if (t.trigger == trigger) return true;
  return false;
}

const AnimatorController::Transition* AnimatorController::FindTransition(std::string_view trigger, int from) const {
  for (auto& t : transitions)
    if (t.from >= 0 && t.from == from && t.trigger == trigger) return &t;
  for (auto& t : transitions)
    if (t.from < 0 && t.trigger == trigger) return &t;
  return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& j, const std::string& file,
                                                                 std::string& error) {
  Reader r(file);
  auto c = std::make_shared<AnimatorController>();
  auto fail = [&]() -> std::shared_ptr<AnimatorController> {
    error = r.error;
    return nullptr;
  };
  auto bad = [&](const std::string& path, const std::string& what) {
    r.Fail(path, what);
    return fail();
  };
  if (!r.Members(j, "", {"default", "forward", "blend", "floats", "limbs", "states", "transitions"})) return fail();

  if (!r.Get(j, "", "blend", c->blend)) return fail();
  if (!std::isfinite(c->blend) || c->blend < 0) return bad("blend", "must be 0 or more");
  if (!r.Get(j, "", "forward", c->forward)) return fail();
  c->forward.y = 0;
  if (c->forward.SqrLength() < 1e-12f) return bad("forward", "must point somewhere along the ground");
  c->forward = c->forward.Normalized();

  // Parameters come first: states refer to them.
  if (auto it = j.find("floats"); it != j.end()) {
    if (!it->is_array()) return bad("floats", "expected a list, found " + JsonTypeName(*it));
    for (size_t i = 0; i < it->size(); ++i) {
      std::string path = "floats[" + std::to_string(i) + "]";
      const Json& f = (*it)[i];
      FloatParam p;
      if (!r.Members(f, path, {"name", "value"}) || !r.Get(f, path, "name", p.name, true) ||
          !r.Get(f, path, "value", p.value))
        return fail();
      if (p.name.empty()) return bad(path + ".name", "must not be empty");
      if (c->FindFloat(p.name) >= 0) return bad(path + ".name", "\"" + p.name + "\" listed twice");
      c->floats.push_back(p);
    }
  }

  if (auto it = j.find("limbs"); it != j.end()) {
    if (!it->is_array()) return bad("limbs", "expected a list, found " + JsonTypeName(*it));
    static const char* const kRoles[] = {"leftLeg", "rightLeg", "leftArm", "rightArm", "head"};
    for (size_t i = 0; i < it->size(); ++i) {
      std::string path = "limbs[" + std::to_string(i) + "]";
      const Json& l = (*it)[i];
      Limb limb;
      std::string role;
      if (!r.Members(l, path, {"child", "role"}) || !r.Get(l, path, "child", limb.child, true) ||
          !r.Get(l, path, "role", role, true))
        return fail();
      if (limb.child.empty()) return bad(path + ".child", "must not be empty");
      if (c->FindLimb(limb.child)) return bad(path + ".child", "\"" + limb.child + "\" listed twice");
      int k = 0;
      while (k < 5 && role != kRoles[k]) ++k;
      if (k == 5) return bad(path + ".role", "unknown role \"" + role + "\"");
      limb.role = static_cast<LimbRole>(k);
      c->limbs.push_back(limb);
    }
  }

  auto states = j.find("states");
  if (states == j.end()) return bad("states", "missing");
  if (!states->is_array() || states->empty())
    return bad("states", "expected a list of at least one state, found " + JsonTypeName(*states));
  // Names first, so exits may point forward.
  for (size_t i = 0; i < states->size(); ++i) {
    std::string path = "states[" + std::to_string(i) + "]";
    const Json& s = (*states)[i];
    State st;
    if (!r.Members(s, path,
                   {"name", "motion", "length", "speed", "loop", "amount", "drop", "phaseFrom", "exitTo", "exitAfter",
                    "raise"}) ||
        !r.Get(s, path, "name", st.name, true))
      return fail();
    if (st.name.empty()) return bad(path + ".name", "must not be empty");
    if (c->FindState(st.name) >= 0) return bad(path + ".name", "\"" + st.name + "\" listed twice");
    c->states.push_back(st);
  }
  for (size_t i = 0; i < states->size(); ++i) {
    std::string path = "states[" + std::to_string(i) + "]";
    const Json& s = (*states)[i];
    State& st = c->states[i];
    if (!r.Get(s, path, "motion", st.motion) || !r.Get(s, path, "length", st.length) ||
        !r.Get(s, path, "speed", st.speed) || !r.Get(s, path, "loop", st.loop) || !r.Get(s, path, "amount", st.amount))
      return fail();
    if (!r.Positive(path, "length", st.length)) return fail();
    if (!std::isfinite(st.speed) || st.speed < 0) return bad(path + ".speed", "must be 0 or more");
    if (!std::isfinite(st.amount) || st.amount < 0 || st.amount > 4)
      return bad(path + ".amount", "must be within 0..4");
    if (!r.Get(s, path, "drop", st.drop)) return fail();
    if (!std::isfinite(st.drop) || st.drop < 0 || st.drop > 20) return bad(path + ".drop", "must be within 0..20");
    if (st.drop > 0 && st.loop) return bad(path + ".drop", "only a one-shot state (\"loop\": false) can drop");

    std::string param;
    if (!r.Get(s, path, "phaseFrom", param)) return fail();
    if (s.contains("phaseFrom")) {
      st.phaseFrom = c->FindFloat(param);
      if (st.phaseFrom < 0) return bad(path + ".phaseFrom", "no float \"" + param + "\" in floats");
      if (!st.loop) return bad(path + ".phaseFrom", "only a looping state has a phase to shift");
    }

    std::string exitTo;
    if (!r.Get(s, path, "exitTo", exitTo) || !r.Get(s, path, "exitAfter", st.exitAfter)) return fail();
    if (s.contains("exitTo") != s.contains("exitAfter"))
      return bad(path + (s.contains("exitTo") ? ".exitAfter" : ".exitTo"), "missing: exitTo and exitAfter go together");
    if (s.contains("exitTo")) {
      st.exitTo = c->FindState(exitTo);
      if (st.exitTo < 0) return bad(path + ".exitTo", "no state \"" + exitTo + "\"");
      if (!r.Positive(path, "exitAfter", st.exitAfter)) return fail();
    }

    if (auto rz = s.find("raise"); rz != s.end()) {
      const bool list = rz->is_array();
      const size_t n = list ? rz->size() : 1;
      for (size_t k = 0; k < n; ++k) {
        const Json& one = list ? (*rz)[k] : *rz;
        std::string rp = path + ".raise" + (list ? "[" + std::to_string(k) + "]" : std::string());
        Raise raise;
        if (!r.Members(one, rp, {"child", "height"}) || !r.Get(one, rp, "child", raise.child, true) ||
            !r.Get(one, rp, "height", raise.height, true))
          return fail();
        if (raise.child.empty()) return bad(rp + ".child", "must not be empty");
        st.raises.push_back(raise);
      }
      if (st.raises.empty()) return bad(path + ".raise", "an empty list");
      st.raise = st.raises.front();
      if (st.loop) return bad(path + ".raise", "only a one-shot state (\"loop\": false) can raise");
    }
  }

  std::string def;
  if (!r.Get(j, "", "default", def)) return fail();
  if (j.contains("default")) {
    c->defaultState = c->FindState(def);
    if (c->defaultState < 0) return bad("default", "no state \"" + def + "\"");
  }

  if (auto it = j.find("transitions"); it != j.end()) {
    if (!it->is_array()) return bad("transitions", "expected a list, found " + JsonTypeName(*it));
    for (size_t i = 0; i < it->size(); ++i) {
      std::string path = "transitions[" + std::to_string(i) + "]";
      const Json& t = (*it)[i];
      Transition tr;
      std::string from, to;
      if (!r.Members(t, path, {"trigger", "from", "to", "restart"}) || !r.Get(t, path, "trigger", tr.trigger, true) ||
          !r.Get(t, path, "to", to, true) || !r.Get(t, path, "from", from) || !r.Get(t, path, "restart", tr.restart))
        return fail();
      if (tr.trigger.empty()) return bad(path + ".trigger", "must not be empty");
      tr.to = c->FindState(to);
      if (tr.to < 0) return bad(path + ".to", "no state \"" + to + "\"");
      if (t.contains("from")) {
        tr.from = c->FindState(from);
        if (tr.from < 0) return bad(path + ".from", "no state \"" + from + "\"");
      }
      c->transitions.push_back(tr);
    }
  }
  return c;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(const std::string& text, const std::string& file,
                                                              std::string& error) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    error = file + ": malformed JSON (" + e.what() + ")";
    return nullptr;
  }
  return FromJson(j, file, error);
}

std::shared_ptr<AnimatorController> AnimatorController::Load(const AssetSource& source, std::string_view name,
                                                             std::string& error) {
  std::string file = "animation/" + std::string(name) + ".json";
  std::string text, why;
  if (!source.Read(file, text, why)) {
    error = "no animation controller \"" + std::string(name) + "\" (" + why + ")";
    return nullptr;
  }
  auto c = Parse(text, file, error);
  if (c) c->name = std::string(name);
  return c;
}

void AnimatorController::InstallLoader(AssetLibrary& library) {
  library.SetLoader<AnimatorController>(
      [](AssetLibrary& lib, std::string_view name, std::string& error) { return Load(lib.source(), name, error); });
}

}  // namespace hue
