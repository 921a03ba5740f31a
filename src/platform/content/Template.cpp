/*
 * Turns JSON text into a checked tree of nodes, and that tree into objects in a world. Parsing
 * takes two passes: the first fills the nodes, loading nested templates through the library, and
 * the second checks component fields against the finished tree. Building also takes two: it
 * creates the objects and components while queuing their fields, then reads the queue, so a
 * reference can name an object that comes later in the tree. Awake is deferred around both, and a
 * failed read destroys the new root before the deferral ends. Field values stay as JSON in the
 * nodes and are read again for each copy.
 */
#include "platform/content/Template.h"

#include <cassert>
#include <cmath>

#include "platform/content/AssetLibrary.h"
#include "platform/content/ContentReader.h"
#include "platform/core/Layers.h"
#include "platform/core/ObjectPath.h"
#include "platform/core/Reflection.h"
#include "platform/core/World.h"

namespace hue {

namespace {

// Object keys need no references or assets.
class NoContext : public LoadContext {
 public:
  SceneObject* ResolveObject(std::string_view) override { return nullptr; }
  Result<std::shared_ptr<void>> ResolveAsset(std::type_index, std::string_view, std::string_view) override {
    return Error{"no assets here"};
  }
};

template <class T>
Status ReadValue(const Json& j, T& out) {
  NoContext none;
  return FieldCodec<T>::Read(j, out, none);
}

std::string Quoted(std::string_view s) {
  std::string q(1, '"');
  q += s;
  q += '"';
  return q;
}

// While a template is parsed: references only need to lead to a node of the tree
// (the component on it is checked when a copy is built); assets must exist.
class ProbeContext : public LoadContext {
 public:
  ProbeContext(const Template& t, AssetLibrary& lib) : t_(t), lib_(lib) {}
  // Returns null even for a path that is found, since no scene object exists during parsing;
  // `deferred` and `pathError` tell the two cases apart. Only the first path error is kept.
  SceneObject* ResolveObject(std::string_view path) override {
    if (Result<const Template::Node*> n = t_.FindNode(path); n)
      deferred = true;
    else if (pathError.empty())
      pathError = n.error().message;
    return nullptr;
  }
  Result<std::shared_ptr<void>> ResolveAsset(std::type_index type, std::string_view kind,
                                             std::string_view name) override {
    return lib_.ResolveAsset(type, kind, name);
  }
  bool deferred = false;
  std::string pathError;

 private:
  const Template& t_;
  AssetLibrary& lib_;
};

// The node whose components and children apply: for a copy, the root of its template. One step is
// enough, because a template's root can't itself be a copy (Parser::Node refuses it).
const Template::Node& Source(const Template::Node& n) { return n.instance ? n.instance->root() : n; }

class Parser {
 public:
  Parser(Template& t, AssetLibrary& lib) : reader(t.file()), t_(t), lib_(lib) {}

  // Fills `out` from one JSON object and recurses into its children. False means the error is
  // already in `reader`, and callers pass it straight up. `slot` names the object in errors until
  // its name is read: the third child of Runner is "Runner/children[2]", then "Runner/Gun".
  bool Node(const Json& j, Template::Node& out, const std::string& parentPath, const std::string& slot, int depth = 0) {
    // Until the name is known, the object is named by its place.
    std::string path = parentPath.empty() ? slot : parentPath + "/" + slot;
    // The root is depth 0, so depth 62 still passes and 63 fails. The count covers this tree only,
    // as the objects inside a copy are not walked here.
    if (depth > Template::kMaxDepth)
      return reader.Fail(parentPath, "children",
                         "nested too deeply (more than " + std::to_string(Template::kMaxDepth) + " levels)");
    if (!j.is_object())
      return parentPath.empty() ? reader.Fail(path, "", ExpectedText("an object", j))
                                : reader.WrongType(parentPath, slot, "an object", j);
    const bool isInstance = j.contains("template");
    if (isInstance && parentPath.empty())
      return reader.BadValue(path, "template", j["template"], "the root can't be a template copy");
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) return reader.WrongType(path, "name", "a non-empty string", *it);
      out.name = it->get<std::string>();
      if (out.name.empty()) return reader.BadValue(path, "name", *it, "must not be empty");
      if (out.name.find('/') != std::string::npos) return reader.BadValue(path, "name", *it, "contains '/'");
      if (out.name == ".") return reader.BadValue(path, "name", *it, "\".\" is reserved for the root");
      path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
    } else if (!isInstance) {
      return reader.Missing(path, "name");
    }

    if (isInstance) {
      const Json& ref = j["template"];
      if (!ref.is_string()) return reader.WrongType(path, "template", "a template name", ref);
      Result<std::shared_ptr<const Template>> inner = lib_.LoadTemplate(ref.get<std::string>());
      if (!inner) return reader.Fail(path, "template", inner.error().message);
      out.instance = *inner;
      // The copy starts with its template root's values, and the key loop below then replaces
      // those the JSON gives. This has to come before that loop, or the defaults would overwrite
      // them.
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
      Status read;
      if (key == "name" || key == "template") {
        continue;
      } else if (key == "active") {
        read = ReadValue(v, out.active);
      } else if (key == "position") {
        read = ReadValue(v, out.position);
      } else if (key == "rotation") {
        read = ReadValue(v, out.rotation);
      } else if (key == "scale") {
        // The limit is tested as a negated `<=`, so a NaN, which compares false, is refused too;
        // -10000 and 10000 themselves pass.
        read = ReadValue(v, out.scale);
        // Past this a scale breaks the bounds of every query and the picture.
        if (read && !(std::fabs(out.scale.x) <= Template::kMaxScale && std::fabs(out.scale.y) <= Template::kMaxScale &&
                      std::fabs(out.scale.z) <= Template::kMaxScale))
          return reader.BadValue(path, key, v, "each number must be from -10000 to 10000");
      } else if (isInstance && key == "overrides") {
        if (!Overrides(v, out, path)) return false;
      } else if (isInstance && (key == "tag" || key == "layer" || key == "components" || key == "children")) {
        return reader.Fail(path, key, "can't be changed on a copy of " + Quoted(out.instance->name()));
      } else if (key == "tag") {
        read = ReadValue(v, out.tag);
        if (read && !Tags::IsKnown(out.tag)) return reader.BadValue(path, key, v, "unknown tag");
      } else if (key == "layer") {
        std::string layer;
        read = ReadValue(v, layer);
        if (read) {
          auto index = Layers::IndexOf(layer);
          if (!index) return reader.BadValue(path, key, v, "unknown layer");
          out.layer = *index;
        }
      } else if (key == "components") {
        if (!Components(v, out, path)) return false;
      } else if (key == "children") {
        if (!v.is_array()) return reader.WrongType(path, key, "a list", v);
        // Sized once before the recursion: each call holds a reference into this vector, which
        // growing it would invalidate.
        out.children.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i)
          if (!Node(v[i], out.children[i], path, "children[" + std::to_string(i) + "]", depth + 1)) return false;
      } else {
        return reader.UnknownMember(path, key);
      }
      if (!read) return reader.Fail(path, key, read.error().message);
    }
    return true;
  }

  // Fields are checked once the whole tree exists, so references may point anywhere in it.
  bool Fields(const Template::Node& n, const std::string& path) {
    // A copy's `components` and `children` are empty here, since its JSON can't set them, so only
    // its overrides are checked; the other fields belong to the parse of its own template.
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
        Status checked = f.field->check(f.value, probe);
        // A reference that leads to a node still fails the check, because the probe returns null
        // for it. Such a failure is accepted when a path was found and none was bad; the real read
        // in Builder settles it. A missing asset or a wrong value with no found path is reported.
        if (checked || (probe.deferred && probe.pathError.empty())) continue;
        std::string err = checked.error().message;
        if (!probe.pathError.empty() && err.find(probe.pathError) == std::string::npos)
          err += " (" + probe.pathError + ")";
        return reader.Fail(path, c.type->name + "." + f.field->name, err);
      }
    }
    return true;
  }

  ContentReader reader;

 private:
  // A copy's "overrides": like "components", but each type must be on the copy's root.
  bool Overrides(const Json& v, Template::Node& out, const std::string& path) {
    Template::Node scratch;
    if (!Components(v, scratch, path, "overrides")) return false;
    for (const auto& o : scratch.components) {
      bool found = false;
      for (const auto& c : out.instance->root().components) found = found || c.type == o.type;
      if (!found)
        return reader.Fail(path, "overrides",
                           "the root of " + Quoted(out.instance->name()) + " has no " + o.type->name);
      if (!o.enabled) return reader.Fail(path, o.type->name + ".enabled", "can't be changed on a copy");
    }
    out.overrides = std::move(scratch.components);
    return true;
  }

  bool Components(const Json& v, Template::Node& out, const std::string& path, const char* key = "components") {
    if (!v.is_array()) return reader.WrongType(path, key, "a list", v);
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& cj = v[i];
      std::string slot = std::string(key) + "[" + std::to_string(i) + "]";
      if (!cj.is_object()) return reader.WrongType(path, slot, "an object", cj);
      auto t = cj.find("type");
      if (t == cj.end()) return reader.Missing(path, slot + ".type");
      if (!t->is_string()) return reader.WrongType(path, slot + ".type", "a component type", *t);
      const ComponentType* type = TypeRegistry::Global().Find(t->get<std::string>());
      if (!type) return reader.BadValue(path, slot + ".type", *t, "unknown component type");
      Template::ComponentSpec entry{type, true, {}};
      for (auto it = cj.begin(); it != cj.end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
          if (Status read = ReadValue(it.value(), entry.enabled); !read)
            return reader.Fail(path, type->name + ".enabled", read.error().message);
          continue;
        }
        const FieldInfo* field = type->FindField(it.key());
        if (!field) return reader.UnknownMember(path, type->name + "." + it.key());
        // The value is kept as raw JSON: Fields checks it later, and each built copy reads it into
        // its own component.
        entry.fields.push_back({field, it.value()});
      }
      out.components.push_back(std::move(entry));
    }
    return true;
  }

  Template& t_;
  AssetLibrary& lib_;
};

}  // namespace

Status Template::Parse(const std::string& text, AssetLibrary& library) {
  ContentReader reader(file());
  std::optional<Json> j = reader.Parse(text);
  if (!j) return reader.status();
  return Parse(*j, library);
}

namespace {
// Counts the nodes here and adds the stored total for each copy without walking it. With a Figure
// of 3 objects, a root holding 4 copies of it gives 1 + 4 * 3 = 13.
size_t CountObjects(const Template::Node& n) {
  if (n.instance) return n.instance->objectCount();
  size_t count = 1;
  for (const auto& child : n.children) count += CountObjects(child);
  return count;
}
}  // namespace

// Leaves either a complete tree with its count or, on failure, an empty root and a count of 0, so
// a template parsed again keeps nothing from the last try.
Status Template::Parse(const Json& json, AssetLibrary& library) {
  root_ = Node{};
  objectCount_ = 0;
  Parser p(*this, library);
  // Order matters: Fields looks up references in `root_`, which Node must have filled first.
  if (!p.Node(json, root_, "", "(root)") || !p.Fields(root_, root_.name)) {
    root_ = Node{};
    return p.reader.status();
  }
  const size_t objects = CountObjects(root_);
  if (objects > kMaxObjects) {
    const std::string rootName = root_.name;
    root_ = Node{};
    return Error{file() + ": " + rootName + ": children: makes " + std::to_string(objects) +
                 " objects with its copies; at most " + std::to_string(kMaxObjects)};
  }
  objectCount_ = objects;
  return {};
}

// Children come from the copied template but names from the node itself, so a copy renamed Fig1 is
// found as "Fig1", and "Fig1/Arm" then looks for Arm among its template root's children.
Result<const Template::Node*> Template::FindNode(std::string_view path) const {
  return WalkObjectPath(
      &root_, path, [](const Node& n) -> const std::vector<Node>& { return Source(n).children; },
      [](const Node& n) -> const std::string& { return n.name; });
}

namespace {

// Builds one copy; every field is read once the whole tree exists.
class Builder {
 public:
  explicit Builder(World& w) : world_(w) {}

  // Creates `node` and what is below it, parents before children, and queues the fields without
  // reading them. `owner` is the template the node was written in, `ownerRoot` the object its
  // reference paths start from (null for the outermost call), and `path` and `where` only serve
  // error messages.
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
    // From here down, errors name the copied template's file, with `srcWhere` giving the place of
    // the copy. For Fig1 in levels/Level1 under a root Level, that is "(in the copy at
    // levels/Level1.json: Level/Fig1)"; a copy inside that copy nests the earlier text.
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
          // Matched to the first component of the type and no further, so with two of one type the
          // second keeps its template's values.
          pending_.push_back({c.get(), &entry, &owner, outerRoot, path, where});
          break;
        }
    return obj;
  }

  // Reads the queue in order, so a later value replaces an earlier one: with a radius of 0.5 in
  // the template and 1 in the override, the component ends with 1. Stops at the first error,
  // leaving the objects for the free function Build to destroy.
  Status ReadFields() {
    for (const auto& p : pending_) {
      Context ctx(world_, *p.root);
      for (const auto& f : p.entry->fields) {
        Status read = f.field->read(*p.component, f.value, ctx);
        if (read) continue;
        std::string err = read.error().message;
        if (!ctx.pathError.empty() && err.find(ctx.pathError) == std::string::npos) err += " (" + ctx.pathError + ")";
        ContentReader reader(p.owner->file());
        reader.Fail(p.path, p.entry->type->name + "." + f.field->name, err + p.where);
        return reader.status();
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
      Result<Transform*> t = root_.transform().FindPath(path);
      if (!t) {
        pathError = t.error().message;
        return nullptr;
      }
      return &(*t)->gameObject();
    }
    Result<std::shared_ptr<void>> ResolveAsset(std::type_index type, std::string_view kind,
                                               std::string_view name) override {
      if (!world_.assets) return Error{"no asset library to find " + Quoted(name) + " in"};
      return world_.assets->ResolveAsset(type, kind, name);
    }
    std::string pathError;

   private:
    World& world_;
    SceneObject& root_;
  };

  // One component's fields waiting to be read. The pointers are borrowed: entries belong to the
  // templates, which must outlive the Builder, and `root` is where the fields' paths start.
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

// `position` and `rotation` go together: both null keeps the template's own local pose.
Result<SceneObject*> Build(World& world, const Template& t, const Vec3* position, const Quat* rotation,
                           Transform* parent) {
  world.BeginDeferredAwake();
  Builder b(world);
  SceneObject& root = b.Build(t, t.root(), parent, nullptr, t.root().name, "");
  // Set before the fields are read and before Awake runs, so both see the final world pose.
  if (position) root.transform().SetPositionAndRotation(*position, *rotation);
  if (Status s = b.ReadFields(); !s) {
    // The root goes first, while Awake is still held back; ending the deferral with an empty list
    // then leaves nothing to run.
    world.DestroyNow(root);
    world.EndDeferredAwake({});
    return s.error();
  }
  world.EndDeferredAwake(b.created());
  return &root;
}

}  // namespace

Result<SceneObject*> Instantiate(World& world, const Template& t, Vec3 position, Quat rotation, Transform* parent) {
  return Build(world, t, &position, &rotation, parent);
}

Result<SceneObject*> Instantiate(World& world, const Template& t, Transform* parent) {
  return Build(world, t, nullptr, nullptr, parent);
}

SceneObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
  World& w = World::Current();
  Result<SceneObject*> o = Instantiate(w, t, position, rotation, parent);
  if (!o) w.log.Error(o.error().message);
  return o.value_or(nullptr);
}

// A null pointer is logged here, since the reference overload can't receive one.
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
  Result<SceneObject*> o = Instantiate(w, *t, parent);
  if (!o) w.log.Error(o.error().message);
  return o.value_or(nullptr);
}

}  // namespace hue
