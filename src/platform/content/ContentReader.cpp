/*
 * Reads JSON content into typed fields and keeps the first error with its place in the file. Text
 * passes a limits check and the parser, Root wraps the top value, and Item and Child wrap nested
 * objects with a longer path. The objects made from one reader share its error, so a failure in
 * one stops the getters of them all. An Object only points at its reader and its JSON, so both
 * must outlive it.
 */
#include "platform/content/ContentReader.h"

#include "platform/base/JsonCheck.h"

namespace hue {

namespace {

// Where a malformed file breaks, for the error message.
class LocateError : public nlohmann::json_sax<Json> {
 public:
  // Keeps a reference, so the text must outlive this object.
  explicit LocateError(const std::string& text) : text_(text) {}
  std::string where;
  // The value callbacks return true just to keep the parser going until it reaches the error.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    size_t line = 1, col = 1;
    for (size_t i = 0; i + 1 < position && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    where = "line " + std::to_string(line) + ", column " + std::to_string(col);
    return false;
  }

 private:
  const std::string& text_;
};

const Json& EmptyObject() {
  static const Json empty = Json::object();
  return empty;
}

}  // namespace

// The result is false even when the error is dropped, so callers can return it directly. An empty
// field leaves out its part of the message, and an empty path reads as "(root)".
bool ContentReader::Fail(std::string_view path, std::string_view field, std::string_view what) {
  if (error_) return false;
  std::string m = file_;
  m += ": ";
  m += path.empty() ? std::string_view("(root)") : path;
  m += ": ";
  if (!field.empty()) {
    m += field;
    m += ": ";
  }
  m += what;
  error_ = Error{std::move(m)};
  return false;
}

bool ContentReader::FailFile(std::string_view what) {
  if (error_) return false;
  error_ = Error{file_ + ": " + std::string(what)};
  return false;
}

std::optional<Json> ContentReader::Parse(const std::string& text) {
  // Runs before the parser, so text over the limits is never built into a tree.
  if (Status shape = CheckJsonText(text, JsonLimits::Content()); !shape) {
    FailFile(shape.error().message);
    return std::nullopt;
  }
  // With exceptions off, malformed text gives a discarded value. The text is parsed a second time
  // only then, to find the position.
  Json j = Json::parse(text, nullptr, false);
  if (!j.is_discarded()) return j;
  LocateError locate(text);
  Json::sax_parse(text, &locate);
  FailFile("malformed JSON" + (locate.where.empty() ? std::string() : " at " + locate.where));
  return std::nullopt;
}

ContentReader::Object ContentReader::Root(const Json& j) {
  if (!j.is_object()) {
    Fail("(root)", "", ExpectedText("an object", j));
    // A null object makes ok() false, so the caller can go on calling getters without a check.
    return Object(*this, nullptr, "(root)");
  }
  return Object(*this, &j, "(root)");
}

const Json& ContentReader::Object::json() const { return j_ ? *j_ : EmptyObject(); }

// Ignores any recorded error, unlike Get, so Has still answers after a failure.
const Json* ContentReader::Object::Find(std::string_view key) const {
  if (!j_) return nullptr;
  auto it = j_->find(key);
  return it == j_->end() ? nullptr : &*it;
}

// The root adds no prefix: "layers" stays as it is, while "name" under "layers[2]" becomes
// "layers[2].name".
std::string ContentReader::Object::Join(std::string_view key) const {
  if (path_ == "(root)") return std::string(key);
  std::string s = path_;
  s += '.';
  s += key;
  return s;
}

// Null covers both an absent optional member and an error. Getters then return ok(), which is true
// for the first and false for the second, as Missing has recorded an error. A member holding JSON
// null is present, so it goes on to the type check.
const Json* ContentReader::Object::Get(std::string_view key, Need need) {
  if (!ok()) return nullptr;
  const Json* v = Find(key);
  if (!v && need == Need::Required) r_->Missing(path_, key);
  return v;
}

bool ContentReader::Object::Members(std::initializer_list<std::string_view> allowed) {
  if (!ok()) return false;
  for (auto it = j_->begin(); it != j_->end(); ++it) {
    bool known = false;
    for (std::string_view a : allowed) known = known || it.key() == a;
    if (!known) return r_->UnknownMember(path_, it.key());
  }
  return true;
}

bool ContentReader::Object::Number(std::string_view key, float& out, Range range, Need need) {
  const Json* v = Get(key, need);
  if (!v) return ok();
  if (!v->is_number()) return WrongType(key, "a number", *v);
  // The range is tested on the double, before narrowing. Even Range::Any() refuses 1e39, which
  // doesn't fit a finite float.
  const double d = v->get<double>();
  if (!range.Holds(d)) return BadValue(key, *v, range.Text());
  out = static_cast<float>(d);
  return true;
}

bool ContentReader::Object::Integer(std::string_view key, int64_t& out, int64_t lo, int64_t hi, Need need) {
  const Json* v = Get(key, need);
  if (!v) return ok();
  // A number written as 2.0 is a float to the parser and is refused here.
  if (!v->is_number_integer()) return WrongType(key, "an integer", *v);
  // An unsigned value past int64 reads as negative; it is out of every range here anyway.
  const bool big = v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
  const int64_t i = big ? INT64_MAX : v->get<int64_t>();
  if (big || i < lo || i > hi)
    return BadValue(key, *v, "must be from " + std::to_string(lo) + " to " + std::to_string(hi));
  out = i;
  return true;
}

bool ContentReader::Object::Integer(std::string_view key, int& out, int lo, int hi, Need need) {
  // Starts from the current value, so an absent optional member writes the same number back. The
  // int bounds guarantee that the cast below fits.
  int64_t i = out;
  if (!Integer(key, i, lo, hi, need)) return false;
  out = static_cast<int>(i);
  return true;
}

bool ContentReader::Object::Bool(std::string_view key, bool& out, Need need) {
  const Json* v = Get(key, need);
  if (!v) return ok();
  if (!v->is_boolean()) return WrongType(key, "true or false", *v);
  out = v->get<bool>();
  return true;
}

bool ContentReader::Object::String(std::string_view key, std::string& out, Need need, bool nonEmpty) {
  const Json* v = Get(key, need);
  if (!v) return ok();
  if (!v->is_string()) return WrongType(key, "a string", *v);
  if (nonEmpty && v->get<std::string>().empty()) return BadValue(key, *v, "must not be empty");
  out = v->get<std::string>();
  return true;
}

// out needs room for maxN floats. The count read is not returned: a shorter list leaves the
// remaining slots as they were.
bool ContentReader::Object::Floats(std::string_view key, float* out, size_t minN, size_t maxN, Range range, Need need) {
  const Json* v = Get(key, need);
  if (!v) return ok();
  const std::string kind = minN == maxN
                               ? "a list of " + std::to_string(minN) + " numbers"
                               : "a list of " + std::to_string(minN) + " to " + std::to_string(maxN) + " numbers";
  // A wrong length is reported like a wrong type, since the expected text already states the
  // count.
  if (!v->is_array() || v->size() < minN || v->size() > maxN) return WrongType(key, kind, *v);
  for (size_t i = 0; i < v->size(); ++i)
    if (!(*v)[i].is_number()) return WrongType(key, kind, *v);
  // Runs after every element is known to be a number. A value out of range ends the loop with the
  // earlier slots already written.
  for (size_t i = 0; i < v->size(); ++i) {
    const double d = (*v)[i].get<double>();
    if (!range.Holds(d)) return BadValue(key, *v, "each number " + range.Text());
    out[i] = static_cast<float>(d);
  }
  return true;
}

bool ContentReader::Object::ColorValue(std::string_view key, Color& out, ColorRange range, Need need) {
  const Json* v = Get(key, need);
  if (!v) return ok();
  Result<Color> c = ParseColor(*v, range);
  if (!c) return Fail(key, c.error().message);
  out = *c;
  return true;
}

const Json* ContentReader::Object::ObjectMember(std::string_view key, Need need) {
  const Json* v = Get(key, need);
  if (v && !v->is_object()) {
    WrongType(key, "an object", *v);
    return nullptr;
  }
  return v;
}

// A list that is too short counts as a wrong type; with minSize 0 an empty list is accepted.
const Json* ContentReader::Object::List(std::string_view key, Need need, size_t minSize) {
  const Json* v = Get(key, need);
  if (!v) return nullptr;
  if (!v->is_array() || v->size() < minSize) {
    WrongType(key, minSize ? "a list of at least " + std::to_string(minSize) : std::string("a list"), *v);
    return nullptr;
  }
  return v;
}

// i must be below list.size(), as the lookup is not checked. The slot, such as "layers[2]", serves
// as the field in an error on this object and as the last part of the new object's path.
ContentReader::Object ContentReader::Object::Item(std::string_view key, const Json& list, size_t i) {
  const std::string slot = std::string(key) + "[" + std::to_string(i) + "]";
  std::string path = Join(slot);
  const Json& item = list[i];
  if (!item.is_object()) {
    Fail(slot, ExpectedText("an object", item));
    return Object(*r_, nullptr, std::move(path));
  }
  return Object(*r_, &item, std::move(path));
}

// value is the member already fetched, for example by ObjectMember; key only builds the path and
// the error. A value that isn't an object gives a null Object with the error recorded, as in Item.
ContentReader::Object ContentReader::Object::Child(std::string_view key, const Json& value) {
  if (!value.is_object()) {
    WrongType(key, "an object", value);
    return Object(*r_, nullptr, Join(key));
  }
  return Object(*r_, &value, Join(key));
}

}  // namespace hue
