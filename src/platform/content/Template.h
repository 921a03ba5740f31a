#pragma once
// A template is a tree of scene objects described as data (a JSON file under
// assets/), parsed and checked once when it is loaded, then instantiated any number
// of times. Its name is its path under assets/ without ".json" ("levels/Level1").
//
//   { "name": "Runner", "tag": "Player", "layer": "Default", "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ {"type": "SphereCollider", "enabled": true, "radius": 0.5} ],
//     "children": [ {...}, {"template": "objects/Figure", "name": "Fig1", "position": [1, 0, 4]} ] }
//
// Only "name" is required ("rotation" is Euler degrees [x, y, z] or a quaternion
// [x, y, z, w]); "enabled" on a component defaults to true. A child with "template"
// is a copy of that template, with only "name" (default: the copy's own),
// "active", "position", "rotation" and "scale" overridden. Unknown keys, types,
// fields, tags and layers are errors.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"

namespace hue {

class AssetLibrary;
class SceneObject;
class Transform;
class World;
struct ComponentType;
struct FieldInfo;

class Template {
 public:
  static constexpr const char* kAssetKind = "template";
  // Objects nest at most this deep in one template file (the JSON check allows 128 levels of
  // brackets, two per object level), so building and walking a tree never runs out of stack.
  static constexpr int kMaxDepth = 62;
  // A copy of a template makes at most this many objects, copies inside it included, so
  // templates copying each other cannot multiply into millions of objects.
  static constexpr size_t kMaxObjects = 20000;
  static constexpr float kMaxScale = 10000;

  struct FieldValue {
    const FieldInfo* field;
    Json value;
  };
  struct ComponentSpec {
    const ComponentType* type;
    bool enabled = true;
    std::vector<FieldValue> fields;  // in file order
  };
  struct Node {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    std::vector<ComponentSpec> components;
    std::vector<Node> children;
    // When set, this node is a copy of that template's root (its tag, layer,
    // components and children) with the name, activity and pose above.
    std::shared_ptr<const Template> instance;
    // On a copy: field values for components of the copy's root, read in this
    // template (so they may refer to objects outside the copy) after the copy's own.
    std::vector<ComponentSpec> overrides;
  };

  explicit Template(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  std::string file() const { return name_ + ".json"; }
  const Node& root() const { return root_; }
  // The objects one copy of this template makes.
  size_t objectCount() const { return objectCount_; }

  // Parses and checks the file's text; nested templates and assets come from `library`.
  // Errors name the file, the object path, the component and the field
  // (content/ContentReader.h).
  Status Parse(const std::string& text, AssetLibrary& library);
  Status Parse(const Json& json, AssetLibrary& library);

  // The node at a path from the root ("Gun/Nozzle", "." for the root), walking into
  // nested templates, by the rule of core/ObjectPath.h.
  Result<const Node*> FindNode(std::string_view path) const;

 private:
  size_t objectCount_ = 0;
  std::string name_;
  Node root_;
};

// Builds a copy of the template in the world: every object and component, then every
// field (references by path inside the template), then the creation handlers of every
// active component in template order. The root takes `position` and `rotation` as its
// world pose, under `parent` when given. On error nothing is left in the world and no
// creation handler has run.
Result<SceneObject*> Instantiate(World& world, const Template& t, Vec3 position, Quat rotation, Transform* parent);
// At the template's own pose, taken as local to `parent` when given.
Result<SceneObject*> Instantiate(World& world, const Template& t, Transform* parent);

// For game code: in the current world; an error goes to the log and null comes back.
SceneObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
SceneObject* Instantiate(const std::shared_ptr<const Template>& t, Vec3 position, Quat rotation,
                         Transform* parent = nullptr);
SceneObject* Instantiate(const std::shared_ptr<const Template>& t, Transform* parent = nullptr);

}  // namespace hue
