#pragma once
// Base for components of which one instance should exist:
//   class Jukebox : public Singleton<Jukebox> { ... };
// Jukebox::instance() finds the scene's one or makes it on demand; later copies
// destroy their own object when they are created.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/core/Statics.h"
#include "platform/core/World.h"

namespace hue {

namespace detail {
// "hue::Jukebox" for typeid(hue::Jukebox).
inline std::string DemangledName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
// The part after the last "::" outside template arguments: "Jukebox" for "hue::Jukebox",
// "Box<hue::Tape>" for "hue::Box<hue::Tape>".
inline std::string ShortTypeName(const std::string& full) {
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    char ch = full[i];
    if (ch == '<' || ch == '(') ++depth;
    if (ch == '>' || ch == ')') --depth;
    if (depth == 0 && ch == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return full.substr(start);
}
}  // namespace detail

template <class T>
class Singleton : public Component {
 public:
  // Write what registration does to the log.
  static inline bool verbose = false;
  // The registered instance's object survives scene changes.
  static inline bool keepAlive = true;

  // The registered instance: the scene's active one, or a new object named after T.
  static T* instance() {
    if (!_instance) _instance = World::Current().FindObjectOfType<T>();
    if (!_instance) {
      SceneObject& obj = World::Current().CreateObject(FullTypeName());
      T* made = obj.AddComponent<T>();
      // While a template is being built its Awake comes later; it then finds itself registered.
      if (!_instance) _instance = made;
    }
    return _instance.get();
  }

  // An instance is registered and its object still exists; never creates one.
  static bool isInstanceAlive() { return _instance.get() != nullptr; }

  // Derived components that need their own creation steps call this first.
  void Awake() override {
    T* registered = _instance.get();
    if (registered && static_cast<Component*>(registered) != this) {
      if (verbose)
        world().log.Info("SingleAccessPoint, Destroy duplicate instance " + gameObject().name + " of " +
                         registered->gameObject().name);
      world().Destroy(gameObject());
      return;
    }
    _instance = dynamic_cast<T*>(this);
    if (keepAlive) gameObject().keepAcrossScenes = true;
    if (verbose) {
      T* now = _instance.get();
      if (!now)
        world().log.Error("SingleAccessPoint<" + detail::ShortTypeName(FullTypeName()) + "> Instance null in Awake");
      else
        world().log.Info("SingleAccessPoint instance found " +
                         detail::ShortTypeName(detail::DemangledName(typeid(*now))));
    }
  }

  static const std::string& FullTypeName() {
    static const std::string name = detail::DemangledName(typeid(T));
    return name;
  }

 private:
  static inline StaticHandle<T> _instance;
};

}  // namespace hue
