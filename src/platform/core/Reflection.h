#pragma once
// The per-component field registry that templates are loaded through. Each component
// type lists its public fields and callable methods once:
//
//   static void Reflect(TypeBuilder<Player>& t) {
//     t.Field("Speed", &Player::Speed).Field("Gun", &Player::Gun).Method("Restart", &Player::Restart);
//   }
//   TypeRegistry::Global().Register<Player>("Player");
//
// A field's JSON form follows its C++ type (FieldCodec below). References name an
// object of the same template by its path ("Gun/Nozzle", "." for the root); a
// component reference names the object that carries the component.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/ValueText.h"

namespace hue {

// What the loader offers a field while it is read.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // An object of the template being built, by path from its root; null when none.
  virtual SceneObject* ResolveObject(std::string_view path) = 0;
  // A named asset of the given type (its kind, "mesh", for the error), or why there is none.
  virtual Result<std::shared_ptr<void>> ResolveAsset(std::type_index type, std::string_view kind,
                                                     std::string_view name) = 0;
};

// Enumerations read from their value names (or their numbers): specialise
//   template <> struct EnumNames<AllyType> { static constexpr std::array<const char*, 3> names{...}; };
template <class E>
struct EnumNames;

template <class T, class = void>
struct HasEnumNames : std::false_type {};
template <class T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames<T>::names)>> : std::true_type {};

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class R>
class RecordBuilder;
template <class T>
struct IsRecord<T, std::void_t<decltype(T::Reflect(std::declval<RecordBuilder<T>&>()))>> : std::true_type {};

// Asset types name their kind: static constexpr const char* kAssetKind = "mesh";
template <class T, class = void>
struct IsAsset : std::false_type {};
template <class T>
struct IsAsset<T, std::void_t<decltype(T::kAssetKind)>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {};

// Reads one JSON value into a field; on failure says what is wrong with the value
// (the loader adds the file, the object path and the field).
template <class M>
struct FieldCodec {
  static Status Read(const Json& j, M& out, LoadContext& ctx);
};

template <class R>
class RecordBuilder {
 public:
  struct Entry {
    std::string name;
    std::function<Status(R&, const Json&, LoadContext&)> read;
  };
  template <class M>
  RecordBuilder& Field(std::string name, M R::*member) {
    entries.push_back({std::move(name), [member](R& r, const Json& j, LoadContext& ctx) {
                         return FieldCodec<M>::Read(j, r.*member, ctx);
                       }});
    return *this;
  }
  std::vector<Entry> entries;
};

namespace detail {
// "[i]: what" built by appending: g++ 12 at -O3 warns falsely on "[" + std::string.
inline std::string AtIndex(size_t i, const std::string& what) {
  std::string s(1, '[');
  s += std::to_string(i);
  s += "]: ";
  s += what;
  return s;
}
// "<key>: what", for an error inside a member.
inline Error InMember(std::string_view key, const Status& inner) {
  std::string s(key);
  s += ": ";
  s += inner.error().message;
  return Error{std::move(s)};
}
inline Error Expected(const char* what, const Json& j) { return Error{ExpectedText(what, j)}; }
// Content numbers are floats: a value past the float range would turn infinite.
inline bool FiniteAsFloat(const Json& j) { return std::isfinite(static_cast<float>(j.get<double>())); }
inline Status ReadFloats(const Json& j, float* out, size_t n, const char* what) {
  if (!j.is_array() || j.size() != n) return Expected(what, j);
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return Expected(what, j);
    if (!FiniteAsFloat(j[i])) return Error{BadValueText(j, "each number must be finite")};
    out[i] = j[i].get<float>();
  }
  return {};
}
template <class R>
Status ReadRecord(const Json& j, R& out, LoadContext& ctx) {
  if (!j.is_object()) return detail::Expected("an object", j);
  RecordBuilder<R> b;
  R::Reflect(b);
  for (auto it = j.begin(); it != j.end(); ++it) {
    const typename RecordBuilder<R>::Entry* e = nullptr;
    for (auto& x : b.entries)
      if (x.name == it.key()) e = &x;
    if (!e) return Error{it.key() + ": " + kUnknownMember};
    if (Status read = e->read(out, it.value(), ctx); !read) return InMember(it.key(), read);
  }
  return {};
}
}  // namespace detail

template <class M>
Status FieldCodec<M>::Read(const Json& j, M& out, LoadContext& ctx) {
  if constexpr (std::is_same_v<M, bool>) {
    if (!j.is_boolean()) return detail::Expected("true or false", j);
    out = j.get<bool>();
  } else if constexpr (std::is_enum_v<M>) {
    if constexpr (HasEnumNames<M>::value) {
      const auto& names = EnumNames<M>::names;
      if (j.is_string()) {
        for (size_t i = 0; i < names.size(); ++i)
          if (j.get<std::string>() == names[i]) {
            out = static_cast<M>(i);
            return {};
          }
        std::string list;
        for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + std::string(names[i]);
        return Error{BadValueText(j, "not one of " + list)};
      }
      if (j.is_number_integer() && j.get<int64_t>() >= 0 && j.get<int64_t>() < static_cast<int64_t>(names.size())) {
        out = static_cast<M>(j.get<int64_t>());
        return {};
      }
      return detail::Expected("a value name", j);
    } else {
      if (!j.is_number_integer()) return detail::Expected("an integer", j);
      out = static_cast<M>(j.get<int64_t>());
    }
  } else if constexpr (std::is_integral_v<M>) {
    if (!j.is_number_integer()) return detail::Expected("an integer", j);
    // An unsigned value past int64 would read as negative; it is past every range anyway.
    const bool huge = j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
    auto v = huge ? INT64_MAX : j.get<int64_t>();
    if (huge || v < static_cast<int64_t>(std::numeric_limits<M>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<M>::max()))
      return Error{BadValueText(j, "must be from " + std::to_string(std::numeric_limits<M>::min()) + " to " +
                                       std::to_string(std::numeric_limits<M>::max()))};
    out = static_cast<M>(v);
  } else if constexpr (std::is_floating_point_v<M>) {
    if (!j.is_number()) return detail::Expected("a number", j);
    if (!detail::FiniteAsFloat(j)) return Error{BadValueText(j, "must be finite")};
    out = j.get<M>();
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (!j.is_string()) return detail::Expected("a string", j);
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<M, Vec2>) {
    return detail::ReadFloats(j, &out.x, 2, "[x, y]");
  } else if constexpr (std::is_same_v<M, Vec3>) {
    return detail::ReadFloats(j, &out.x, 3, "[x, y, z]");
  } else if constexpr (std::is_same_v<M, Vec4>) {
    return detail::ReadFloats(j, &out.x, 4, "[x, y, z, w]");
  } else if constexpr (std::is_same_v<M, Quat>) {
    // Euler degrees [x, y, z] or a quaternion [x, y, z, w].
    float v[4] = {0, 0, 0, 1};
    if (j.is_array() && j.size() == 3) {
      if (Status e = detail::ReadFloats(j, v, 3, "[x, y, z] degrees"); !e) return e;
      out = Quat::Euler({v[0], v[1], v[2]});
    } else {
      if (Status e = detail::ReadFloats(j, v, 4, "[x, y, z] degrees or [x, y, z, w]"); !e) return e;
      out = Quat{v[0], v[1], v[2], v[3]}.Normalized();
    }
  } else if constexpr (std::is_same_v<M, Color>) {
    Result<Color> c = ParseColor(j, ColorRange::Unit);
    if (!c) return c.error();
    out = *c;
  } else if constexpr (IsVector<M>::value) {
    if (!j.is_array()) return detail::Expected("a list", j);
    M v;
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if (Status e = FieldCodec<typename M::value_type>::Read(j[i], v[i], ctx); !e)
        return Error{detail::AtIndex(i, e.error().message)};
    }
    out = std::move(v);
  } else if constexpr (IsHandle<M>::value) {
    using T = std::remove_pointer_t<decltype(std::declval<M>().Raw())>;
    if (j.is_null()) {
      out = nullptr;
      return {};
    }
    if (!j.is_string()) return detail::Expected("an object path", j);
    std::string path = j.get<std::string>();
    SceneObject* o = ctx.ResolveObject(path);
    if (!o) return Error{"no object at path \"" + path + "\""};
    if constexpr (std::is_same_v<T, SceneObject>) {
      out = o;
    } else {
      T* c = o->GetComponent<T>();
      if (!c) return Error{"object \"" + path + "\" has no such component"};
      out = c;
    }
  } else if constexpr (IsRecord<M>::value) {
    return detail::ReadRecord(j, out, ctx);
  } else if constexpr (IsAsset<typename M::element_type>::value) {
    using T = typename M::element_type;
    if (j.is_null()) {
      out = nullptr;
      return {};
    }
    if (!j.is_string()) return detail::Expected("an asset name", j);
    Result<std::shared_ptr<void>> p =
        ctx.ResolveAsset(std::type_index(typeid(std::remove_const_t<T>)), T::kAssetKind, j.get<std::string>());
    if (!p) return p.error();
    out = std::static_pointer_cast<T>(*p);
  } else {
    static_assert(sizeof(M) == 0, "no JSON form for this field type");
  }
  return {};
}

using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;

struct FieldInfo {
  std::string name;
  std::function<Status(Component&, const Json&, LoadContext&)> read;
  // Reads into a scratch value, so content can be checked at load with no component.
  std::function<Status(const Json&, LoadContext&)> check;
};

struct MethodInfo {
  std::string name;
  size_t argIndex = 0;  // the MethodArg alternative it takes (0: none)
  std::function<void(Component&, const MethodArg&)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  const MethodInfo* FindMethod(std::string_view n) const {
    for (auto& m : methods)
      if (m.name == n) return &m;
    return nullptr;
  }
};

template <class M>
Status CheckField(const Json& j, LoadContext& ctx) {
  M scratch{};
  return FieldCodec<M>::Read(j, scratch, ctx);
}

template <class M, class = std::enable_if_t<std::is_arithmetic_v<M>>>
bool WithinRange(M v, double lo, double hi) {
  return static_cast<double>(v) >= lo && static_cast<double>(v) <= hi;
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : t_(t) {}
  template <class M>
  TypeBuilder& Field(std::string name, M T::*member) {
    t_.fields.push_back({std::move(name),
                         [member](Component& c, const Json& j, LoadContext& ctx) {
                           return FieldCodec<M>::Read(j, static_cast<T&>(c).*member, ctx);
                         },
                         &CheckField<M>});
    return *this;
  }
  // A number field that content may set only from `lo` to `hi` (counts that size pools and
  // buffers, say), so a wrong value is an error at load, not an allocation at play.
  // A type of field other than a number takes a range through its own WithinRange.
  template <class M>
  TypeBuilder& Field(std::string name, M T::*member, double lo, double hi) {
    auto read = [lo, hi](const Json& j, M& out, LoadContext& ctx) -> Status {
      M v{};
      if (Status s = FieldCodec<M>::Read(j, v, ctx); !s) return s;
      if (!WithinRange(v, lo, hi)) return Error{BadValueText(j, RangeText(lo, hi))};
      out = v;
      return {};
    };
    t_.fields.push_back({std::move(name),
                         [member, read](Component& c, const Json& j, LoadContext& ctx) {
                           return read(j, static_cast<T&>(c).*member, ctx);
                         },
                         [read](const Json& j, LoadContext& ctx) {
                           M scratch{};
                           return read(j, scratch, ctx);
                         }});
    return *this;
  }
  // A field set through a function (for state that needs more than a store).
  template <class M>
  TypeBuilder& Property(std::string name, void (T::*setter)(M)) {
    using V = std::decay_t<M>;
    t_.fields.push_back({std::move(name),
                         [setter](Component& c, const Json& j, LoadContext& ctx) {
                           V v{};
                           Status read = FieldCodec<V>::Read(j, v, ctx);
                           if (read) (static_cast<T&>(c).*setter)(v);
                           return read;
                         },
                         &CheckField<V>});
    return *this;
  }
  TypeBuilder& Method(std::string name, void (T::*fn)()) {
    t_.methods.push_back({std::move(name), 0, [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  template <class A>
  TypeBuilder& Method(std::string name, void (T::*fn)(A)) {
    using V = std::decay_t<A>;
    static_assert(
        std::is_same_v<V, bool> || std::is_same_v<V, int> || std::is_same_v<V, float> || std::is_same_v<V, std::string>,
        "methods take no argument or one bool, int, float or string");
    MethodArg probe = V{};
    t_.methods.push_back({std::move(name), probe.index(),
                          [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(std::get<V>(a)); }});
    return *this;
  }

 private:
  ComponentType& t_;
};

template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(T::Reflect(std::declval<TypeBuilder<T>&>()))>> : std::true_type {};

class TypeRegistry {
 public:
  static TypeRegistry& Global();

  template <class T>
  ComponentType& Register(std::string name) {
    auto t = std::make_unique<ComponentType>();
    t->name = std::move(name);
    t->type = std::type_index(typeid(T));
    t->create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> b(*t);
    if constexpr (HasReflect<T>::value) T::Reflect(b);
    return Add(std::move(t));
  }
  const ComponentType* Find(std::string_view name) const;
  const ComponentType* Of(const Component& c) const;
  const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

 private:
  ComponentType& Add(std::unique_ptr<ComponentType> t);
  std::vector<std::unique_ptr<ComponentType>> types_;
};

}  // namespace hue
