#include "platform/content/Template.h"

#include <cassert>

#include "platform/content/AssetLibrary.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflection.h"
#include "platform/core/World.h"

namespace hue {

namespace {

// Object keys need no references or assets.
class NoContext : public LoadContext {
 public:
  SceneObject* ResolveObject(std::string_view) override { return nullptr; }
  std::shared_ptr<void> ResolveAsset(std::type_index, std::string_view, std::string&) override { return nullptr; }
};

template <class T>
std::string ReadValue(const Json& j, T& out) {
  NoContext none;
  return FieldCodec<T>::Read(j, out, none);
}

std::string Quoted(std::string_view s) {
  std::string q(1, '"');
  q += s;
  q += '"';
  return q;
}

// Where a malformed file breaks, for the error message.
class LocateError : public nlohmann::json_sax<Json> {
 public:
  explicit LocateError(const std::string& text) : text_(text) {}
  std::string where;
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

// While a template is parsed: references only need to lead to a node of the tree
// (the component on it is checked when a copy is built); assets must exist.
class ProbeContext : public LoadContext {
 public:
  ProbeContext(const Template& t, AssetLibrary& lib) : t_(t), lib_(lib) {}
  SceneObject* ResolveObject(std::string_view path) override {
    std::string why;
    if (t_.FindNode(path, why))
      deferred = true;
    else if (pathError.empty())
      pathError = why;
    return nullptr;
  }
  std::shared_ptr<void> ResolveAsset(std::type_index type, std::string_view name, std::string& error) override {
    return lib_.ResolveAsset(type, name, error);
  }
  bool deferred = false;
  std::string pathError;

 private:
  const Template& t_;
  AssetLibrary& lib_;
};

const Template::Node& Source(const Template::Node& n) { return n.instance ? n.instance->root() : n; }

class Parser {
 public:
  Parser(Template& t, AssetLibrary& lib) : t_(t), lib_(lib), file_(t.file()) {}

  bool Node(const Json& j, Template::Node& out, const std::string& parentPath, std::string_view slot) {
    // Until the name is known, the object is named by its place.
    std::string path = parentPath.empty() ? std::string(slot) : parentPath + "/" + std::string(slot);
    if (!j.is_object()) return Fail(path, "expected an object, found " + JsonTypeName(j));
    const bool isInstance = j.contains("template");
    if (isInstance && parentPath.empty()) return Fail(path, "the root can't be a template copy");
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string() || it->get<std::string>().empty())
        return Fail(path, "\"name\": expected a non-empty string, found " + JsonTypeName(*it));
      out.name = it->get<std::string>();
      if (out.name.find('/') != std::string::npos) return Fail(path, "\"name\": " + Quoted(out.name) + " contains '/'");
      if (out.name == ".") return Fail(path, "\"name\": \".\" is reserved for the root");
      path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
    } else if (!isInstance) {
      return Fail(path, "missing \"name\"");
    }

    if (isInstance) {
      const Json& ref = j["template"];
      if (!ref.is_string()) return Fail(path, "\"template\": expected a template name, found " + JsonTypeName(ref));
      std::string err;
      out.instance = lib_.LoadTemplate(ref.get<std::string>(), err);
      if (!out.instance) return Fail(path, "\"template\": " + err);
      const Template::Node& src = out.instance->root();
      if (out.name.empty()) out.name = src.name;
      out.tag = src.tag;
      out.layer = src.layer;
      out.active = src.active;
      out.position = src.position;
      out.rotation = src.rotation;
      out.scale = src.scale;
    }
    path = parentPath.empty() ? out.name : parentPath + "/" + out.name;

    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const Json& v = it.value();
      std::string err;
      if (key == "name" || key == "template") {
        continue;
      } else if (key == "active") {
        err = ReadValue(v, out.active);
      } else if (key == "position") {
        err = ReadValue(v, out.position);
      } else if (key == "rotation") {
        err = ReadValue(v, out.rotation);
      } else if (key == "scale") {
        err = ReadValue(v, out.scale);
      } else if (isInstance && key == "overrides") {
        if (!Overrides(v, out, path)) return false;
      } else if (isInstance && (key == "tag" || key == "layer" || key == "components" || key == "children")) {
        return Fail(path, Quoted(key) + " can't be changed on a copy of " + Quoted(out.instance->name()));
      } else if (key == "tag") {
        err = ReadValue(v, out.tag);
        if (err.empty() && !Tags::IsKnown(out.tag)) err = "unknown tag " + Quoted(out.tag);
      } else if (key == "layer") {
        std::string layer;
        err = ReadValue(v, layer);
        if (err.empty()) {
          auto index = Layers::IndexOf(layer);
          if (index)
            out.layer = *index;
          else
            err = "unknown layer " + Quoted(layer);
        }
      } else if (key == "components") {
        if (!Components(v, out, path)) return false;
      } else if (key == "children") {
        if (!v.is_array()) return Fail(path, "\"children\": expected a list, found " + JsonTypeName(v));
        out.children.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i)
          if (!Node(v[i], out.children[i], path, "children[" + std::to_string(i) + "]")) return false;
      } else {
        return Fail(path, "unknown key " + Quoted(key));
      }
      if (!err.empty()) return Fail(path, Quoted(key) + ": " + err);
    }
    return true;
  }

  // Fields are checked once the whole tree exists, so references may point anywhere in it.
  bool Fields(const Template::Node& n, const std::string& path) {
    for (const auto* list : {&n.components, &n.overrides})
      if (!FieldsOf(*list, path)) return false;
    for (const auto& child : n.children)
      if (!Fields(child, path + "/" + child.name)) return false;
    return true;
  }

  bool FieldsOf(const std::vector<Template::ComponentSpec>& components, const std::string& path) {
    for (const auto& c : components) {
      for (const auto& f : c.fields) {
        if (!f.field->check) continue;
        ProbeContext probe(t_, lib_);
        std::string err = f.field->check(f.value, probe);
        if (err.empty() || (probe.deferred && probe.pathError.empty())) continue;
        if (!probe.pathError.empty() && err.find(probe.pathError) == std::string::npos)
          err += " (" + probe.pathError + ")";
        return Fail(path, c.type->name + "." + f.field->name + ": " + err);
      }
    }
    return true;
  }

  bool Fail(const std::string& path, const std::string& what) {
    error = file_ + ": " + path + ": " + what;
    return false;
  }

  std::string error;

 private:
  // A copy's "overrides": like "components", but each type must be on the copy's root.
  bool Overrides(const Json& v, Template::Node& out, const std::string& path) {
    Template::Node scratch;
    if (!Components(v, scratch, path, "overrides")) return false;
    for (const auto& o : scratch.components) {
      bool found = false;
      for (const auto& c : out.instance->root().components) found = found || c.type == o.type;
      if (!found)
        return Fail(path, "\"overrides\": the root of " + Quoted(out.instance->name()) + " has no " + o.type->name);
      if (!o.enabled) return Fail(path, "\"overrides\": " + o.type->name + ".enabled can't be changed on a copy");
    }
    out.overrides = std::move(scratch.components);
    return true;
  }

  bool Components(const Json& v, Template::Node& out, const std::string& path, const char* key = "components") {
    if (!v.is_array()) return Fail(path, Quoted(key) + ": expected a list, found " + JsonTypeName(v));
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& cj = v[i];
      std::string slot = std::string(key) + "[" + std::to_string(i) + "]";
      if (!cj.is_object()) return Fail(path, slot + ": expected an object, found " + JsonTypeName(cj));
      auto t = cj.find("type");
      if (t == cj.end()) return Fail(path, slot + ": missing \"type\"");
      if (!t->is_string()) return Fail(path, slot + ": \"type\": expected a component type, found " + JsonTypeName(*t));
      const ComponentType* type = TypeRegistry::Global().Find(t->get<std::string>());
      if (!type) return Fail(path, slot + ": unknown component type " + Quoted(t->get<std::string>()));
      Template::ComponentSpec entry{type, true, {}};
      for (auto it = cj.begin(); it != cj.end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
          if (std::string err = ReadValue(it.value(), entry.enabled); !err.empty())
            return Fail(path, type->name + ".enabled: " + err);
          continue;
        }
        const FieldInfo* field = type->FindField(it.key());
        if (!field) return Fail(path, type->name + ": unknown field " + Quoted(it.key()));
        entry.fields.push_back({field, it.value()});
      }
      out.components.push_back(std::move(entry));
    }
    return true;
  }

  Template& t_;
  AssetLibrary& lib_;
  std::string file_;
};

}  // namespace

bool Template::Parse(const std::string& text, AssetLibrary& library, std::string& error) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    LocateError locate(text);
    Json::sax_parse(text, &locate);
    error = file() + ": malformed JSON" + (locate.where.empty() ? std::string() : " at " + locate.where);
    return false;
  }
  return Parse(j, library, error);
}

bool Template::Parse(const Json& json, AssetLibrary& library, std::string& error) {
  root_ = Node{};
  Parser p(*this, library);
  bool ok = p.Node(json, root_, "", "(root)") && p.Fields(root_, root_.name);
  if (!ok) {
    error = p.error;
    root_ = Node{};
  }
  return ok;
}

const Template::Node* Template::FindNode(std::string_view path, std::string& error) const {
  if (path == ".") return &root_;
  if (path.empty()) {
    error = "empty object path";
    return nullptr;
  }
  const Node* cur = &root_;
  std::string_view rest = path;
  while (true) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    const Node* next = nullptr;
    int matches = 0;
    for (const Node& c : Source(*cur).children) {
      if (c.name != part) continue;
      if (!next) next = &c;
      ++matches;
    }
    if (!next) {
      error = "no object at path " + Quoted(path);
      return nullptr;
    }
    if (matches > 1) {
      error = "object path " + Quoted(path) + " is ambiguous: " + std::to_string(matches) + " objects named " +
              Quoted(part);
      return nullptr;
    }
    cur = next;
    if (slash == std::string_view::npos) return cur;
    rest = rest.substr(slash + 1);
  }
}

namespace {

// Builds one copy; every field is read once the whole tree exists.
class Builder {
 public:
  explicit Builder(World& w) : world_(w) {}

  SceneObject& Build(const Template& owner, const Template::Node& node, Transform* parent, SceneObject* ownerRoot,
                     const std::string& path, const std::string& where) {
    SceneObject& obj = world_.CreateObject(node.name, parent);
    created_.push_back(&obj);
    const Template::Node& src = Source(node);
    obj.tag = src.tag;
    obj.layer = src.layer;
    obj.transform().SetLocalPosition(node.position);
    obj.transform().SetLocalRotation(node.rotation);
    obj.transform().SetLocalScale(node.scale);
    if (!node.active) obj.SetActive(false);

    // A copy of another template: its own paths start at this object.
    SceneObject* outerRoot = ownerRoot ? ownerRoot : &obj;
    const Template* tmpl = &owner;
    std::string srcPath = path;
    std::string srcWhere = where;
    if (node.instance) {
      tmpl = node.instance.get();
      ownerRoot = &obj;
      srcPath = src.name;
      srcWhere = " (in the copy at " + owner.file() + ": " + path + where + ")";
    } else if (!ownerRoot) {
      ownerRoot = &obj;
    }
    for (const auto& entry : src.components) {
      Component* c = obj.AddComponent(entry.type->create());
      if (!entry.enabled) c->SetEnabled(false);
      pending_.push_back({c, &entry, tmpl, ownerRoot, srcPath, srcWhere});
    }
    for (const auto& child : src.children)
      Build(*tmpl, child, &obj.transform(), ownerRoot, srcPath + "/" + child.name, srcWhere);
    // The copy's overrides come last, so they win, and read paths of the template holding the copy.
    for (const auto& entry : node.overrides)
      for (const auto& c : obj.components())
        if (TypeRegistry::Global().Of(*c) == entry.type) {
          pending_.push_back({c.get(), &entry, &owner, outerRoot, path, where});
          break;
        }
    return obj;
  }

  std::string ReadFields() {
    for (const auto& p : pending_) {
      Context ctx(world_, *p.root);
      for (const auto& f : p.entry->fields) {
        std::string err = f.field->read(*p.component, f.value, ctx);
        if (err.empty()) continue;
        if (!ctx.pathError.empty() && err.find(ctx.pathError) == std::string::npos) err += " (" + ctx.pathError + ")";
        return p.owner->file() + ": " + p.path + ": " + p.entry->type->name + "." + f.field->name + ": " + err +
               p.where;
      }
    }
    return {};
  }

  const std::vector<SceneObject*>& created() const { return created_; }

 private:
  class Context : public LoadContext {
   public:
    Context(World& w, SceneObject& root) : world_(w), root_(root) {}
    SceneObject* ResolveObject(std::string_view path) override {
      if (path == ".") return &root_;
      SceneObject* cur = &root_;
      std::string_view rest = path;
      while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        SceneObject* next = nullptr;
        int matches = 0;
        for (Transform* c : cur->transform().children()) {
          if (c->gameObject().name != part) continue;
          if (!next) next = &c->gameObject();
          ++matches;
        }
        if (matches > 1) {
          pathError = "object path " + Quoted(path) + " is ambiguous";
          return nullptr;
        }
        if (!next) return nullptr;
        cur = next;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
      }
      return path.empty() ? nullptr : cur;
    }
    std::shared_ptr<void> ResolveAsset(std::type_index type, std::string_view name, std::string& error) override {
      if (!world_.assets) {
        error = "no asset library to find " + Quoted(name) + " in";
        return nullptr;
      }
      return world_.assets->ResolveAsset(type, name, error);
    }
    std::string pathError;

   private:
    World& world_;
    SceneObject& root_;
  };

  struct Pending {
    Component* component;
    const Template::ComponentSpec* entry;
    const Template* owner;
    SceneObject* root;
    std::string path;
    std::string where;
  };

  World& world_;
  std::vector<SceneObject*> created_;
  std::vector<Pending> pending_;
};

SceneObject* Build(World& world, const Template& t, const Vec3* position, const Quat* rotation, Transform* parent,
                   std::string* error) {
  world.BeginDeferredAwake();
  Builder b(world);
  SceneObject& root = b.Build(t, t.root(), parent, nullptr, t.root().name, "");
  if (position) root.transform().SetPositionAndRotation(*position, *rotation);
  std::string err = b.ReadFields();
  if (!err.empty()) {
    world.DestroyNow(root);
    world.EndDeferredAwake({});
    if (error) *error = std::move(err);
    return nullptr;
  }
  world.EndDeferredAwake(b.created());
  return &root;
}

}  // namespace

SceneObject* Instantiate(World& world, const Template& t, Vec3 position, Quat rotation, Transform* parent,
                         std::string* error) {
  return Build(world, t, &position, &rotation, parent, error);
}

SceneObject* Instantiate(World& world, const Template& t, Transform* parent, std::string* error) {
  return Build(world, t, nullptr, nullptr, parent, error);
}

SceneObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
  World& w = World::Current();
  std::string err;
  SceneObject* o = Instantiate(w, t, position, rotation, parent, &err);
  if (!o) w.log.Error(err);
  return o;
}

SceneObject* Instantiate(const std::shared_ptr<const Template>& t, Vec3 position, Quat rotation, Transform* parent) {
  if (!t) {
    World::Current().log.Error("Instantiate: no template");
    return nullptr;
  }
  return Instantiate(*t, position, rotation, parent);
}

SceneObject* Instantiate(const std::shared_ptr<const Template>& t, Transform* parent) {
  World& w = World::Current();
  if (!t) {
    w.log.Error("Instantiate: no template");
    return nullptr;
  }
  std::string err;
  SceneObject* o = Instantiate(w, *t, parent, &err);
  if (!o) w.log.Error(err);
  return o;
}

}  // namespace hue
