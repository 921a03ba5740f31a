#pragma once
// The one reader every content format goes through (templates, materials, meshes,
// sound recipes, animation controllers), so an error reads the same in each:
//
//   <file>: <path>: <field>: <what>
//
// <path> is where the object sits in the file: an object path in a template
// ("Level/Road/Piece3"), elsewhere the members and list slots leading to it
// ("layers[2]", "states[0].raise"), "(root)" at the top. <what> is one of the
// wordings of core/ValueText.h: "unknown member", "missing", "expected <kind>, found
// <JSON type>", or "bad value <JSON>: <why>".
//
// The first error wins: once one is recorded every further read does nothing and
// returns false, so a loader reads its fields in a row and checks once at the end.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"
#include "platform/core/Reflection.h"
#include "platform/core/ValueText.h"

namespace hue {

class ContentReader {
 public:
  class Object;

  // The numbers a number field accepts: [lo, hi], or (lo, hi] when `aboveLo`.
  struct Range {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    bool aboveLo = false;
    static Range Any() { return {}; }
    static Range From(double lo, double hi = std::numeric_limits<double>::infinity()) { return {lo, hi, false}; }
    static Range Above(double lo, double hi = std::numeric_limits<double>::infinity()) { return {lo, hi, true}; }
    // Finite as a float too: content numbers are stored as floats.
    bool Holds(double v) const {
      return std::isfinite(static_cast<float>(v)) && (aboveLo ? v > lo : v >= lo) && v <= hi;
    }
    std::string Text() const { return RangeText(lo, hi, aboveLo); }
  };
  enum class Need { Optional, Required };

  explicit ContentReader(std::string file) : file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  bool ok() const { return !error_; }
  // The first error, or success.
  Status status() const { return error_ ? Status(*error_) : Status(); }

  // Record an error (the first one only) and return false.
  bool Fail(std::string_view path, std::string_view field, std::string_view what);
  bool UnknownMember(std::string_view path, std::string_view field) { return Fail(path, field, kUnknownMember); }
  bool Missing(std::string_view path, std::string_view field) { return Fail(path, field, kMissing); }
  bool WrongType(std::string_view path, std::string_view field, std::string_view kind, const Json& found) {
    return Fail(path, field, ExpectedText(kind, found));
  }
  bool BadValue(std::string_view path, std::string_view field, const Json& value, std::string_view why) {
    return Fail(path, field, BadValueText(value, why));
  }
  // An error of the whole file ("<file>: <what>"), such as malformed JSON.
  bool FailFile(std::string_view what);

  // The file's text as JSON; on malformed text records where it breaks and gives null.
  std::optional<Json> Parse(const std::string& text);
  // The top of the file, which must be an object.
  Object Root(const Json& j);

 private:
  std::string file_;
  std::optional<Error> error_;
};

// One JSON object of the file, at its path. A getter leaves `out` alone when the
// member is absent (an error when it is Required) and returns false on any error.
class ContentReader::Object {
 public:
  // `j` null: the object is missing or not an object, and the error is recorded.
  Object(ContentReader& reader, const Json* j, std::string path) : r_(&reader), j_(j), path_(std::move(path)) {}

  ContentReader& reader() const { return *r_; }
  const std::string& path() const { return path_; }
  bool ok() const { return j_ && r_->ok(); }
  // The object itself (an empty one when it is not valid).
  const Json& json() const;
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  const Json* Find(std::string_view key) const;

  // Every member must be one of `allowed`.
  bool Members(std::initializer_list<std::string_view> allowed);

  bool Number(std::string_view key, float& out, Range range = Range::Any(), Need need = Need::Optional);
  bool Integer(std::string_view key, int64_t& out, int64_t lo, int64_t hi, Need need = Need::Optional);
  bool Integer(std::string_view key, int& out, int lo, int hi, Need need = Need::Optional);
  bool Bool(std::string_view key, bool& out, Need need = Need::Optional);
  // `nonEmpty`: "" is a bad value.
  bool String(std::string_view key, std::string& out, Need need = Need::Optional, bool nonEmpty = false);
  // Exactly `n` numbers in `range`, or from `minN` to `maxN` of them.
  bool Floats(std::string_view key, float* out, size_t n, Range range = Range::Any(), Need need = Need::Optional) {
    return Floats(key, out, n, n, range, need);
  }
  bool Floats(std::string_view key, float* out, size_t minN, size_t maxN, Range range, Need need = Need::Optional);
  bool ColorValue(std::string_view key, Color& out, ColorRange range = ColorRange::Unit, Need need = Need::Optional);
  // One of `names`, stored as its index.
  template <class E>
  bool Choice(std::string_view key, E& out, std::initializer_list<const char*> names, Need need = Need::Optional);
  // A value in the form of a component field of type T (Reflection.h).
  template <class T>
  bool Value(std::string_view key, T& out, LoadContext& ctx, Need need = Need::Optional);
  // A member that is an object / a list (of at least `minSize`); null when absent or on error.
  const Json* ObjectMember(std::string_view key, Need need = Need::Optional);
  const Json* List(std::string_view key, Need need = Need::Optional, size_t minSize = 0);
  // The object at list[i] of member `key`, at path "<path>.key[i]" (or "key[i]" at the root).
  Object Item(std::string_view key, const Json& list, size_t i);
  // The object at member `key`, at path "<path>.key".
  Object Child(std::string_view key, const Json& value);

  // Errors at a member of this object.
  bool Fail(std::string_view field, std::string_view what) { return r_->Fail(path_, field, what); }
  bool Missing(std::string_view field) { return r_->Missing(path_, field); }
  bool WrongType(std::string_view field, std::string_view kind, const Json& found) {
    return r_->WrongType(path_, field, kind, found);
  }
  bool BadValue(std::string_view field, const Json& value, std::string_view why) {
    return r_->BadValue(path_, field, value, why);
  }

  // The path of a member of this object, for nested objects.
  std::string Join(std::string_view key) const;

 private:
  // The member to read: null when absent (then false and an error when Required) or after an error.
  const Json* Get(std::string_view key, Need need);

  ContentReader* r_;
  const Json* j_;
  std::string path_;
};

template <class E>
bool ContentReader::Object::Choice(std::string_view key, E& out, std::initializer_list<const char*> names, Need need) {
  const Json* v = Get(key, need);
  if (!v) return ok();
  std::string list;
  int i = 0;
  for (const char* n : names) {
    if (v->is_string() && v->get<std::string>() == n) {
      out = static_cast<E>(i);
      return true;
    }
    list += (i ? ", " : "") + std::string(n);
    ++i;
  }
  if (!v->is_string()) return WrongType(key, "one of " + list, *v);
  return BadValue(key, *v, "not one of " + list);
}

template <class T>
bool ContentReader::Object::Value(std::string_view key, T& out, LoadContext& ctx, Need need) {
  const Json* v = Get(key, need);
  if (!v) return ok();
  Status read = FieldCodec<T>::Read(*v, out, ctx);
  return read || Fail(key, read.error().message);
}

}  // namespace hue
