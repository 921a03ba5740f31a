/*
 * Walks a loaded template tree and returns an Error for the first problem found, without building
 * an object. Where a node is a copy of another template, the walk goes on in that template's root,
 * so nested copies are searched too. The level check first gathers figures with their paths and
 * side offsets, then judges them together; the castle and scene checks only look for the presence
 * of certain components or a tag.
 */
#include "flow/CrowdContent.h"

#include <cmath>
#include <string>
#include <typeindex>
#include <vector>

#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "objects/Castle.h"
#include "obstacles/Jail.h"
#include "platform/content/Template.h"
#include "platform/core/Reflection.h"
#include "player/Player.h"

namespace hue {

namespace {

struct Figure {
  std::string path;
  AllyType type = AllyType::Normal;
  float stamina = 0;
  float x = 0;  // across the road, from the level's root
  bool guard = false;
};

template <class T>
bool Is(const Template::ComponentSpec& c) {
  return c.type && c.type->type == std::type_index(typeid(T));
}

const Json* FieldOf(const Template::ComponentSpec& c, const char* name) {
  const Json* found = nullptr;
  // No break here: if a field is listed twice, the later value wins.
  for (const auto& f : c.fields)
    if (f.field && f.field->name == name) found = &f.value;
  return found;
}

// Accepts the enum's name or its integer; a name's index in the list is its value. An unknown
// name, or any other kind of JSON, gives Normal.
AllyType TypeOf(const Json& j) {
  const auto& names = EnumNames<AllyType>::names;
  if (j.is_string())
    for (size_t i = 0; i < names.size(); ++i)
      if (j.get<std::string>() == names[i]) return static_cast<AllyType>(i);
  if (j.is_number_integer()) return static_cast<AllyType>(j.get<int>());
  return AllyType::Normal;
}

// The components an object ends up with: a copy's own, then the values its holder overrides.
void ReadFigure(const Template::Node& node, const std::string& path, float x, std::vector<Figure>& out) {
  const Template::Node& src = node.instance ? node.instance->root() : node;
  bool any = false;
  Figure f{path};
  f.x = x;
  // Each list replaces only the fields it names: an override of Type alone keeps the copy's
  // AttackDamage. A figure with no numeric AttackDamage in either list stays at 0.
  for (const auto* list : {&src.components, &node.overrides})
    for (const auto& c : *list) {
      if (!Is<Ally>(c)) continue;
      any = true;
      if (const Json* t = FieldOf(c, "Type")) f.type = TypeOf(*t);
      if (const Json* s = FieldOf(c, "AttackDamage"); s && s->is_number()) f.stamina = s->get<float>();
      if (const Json* g = FieldOf(c, "GuardingCastle"); g && g->is_boolean()) f.guard = g->get<bool>();
    }
  if (any) out.push_back(f);
}

bool HasFigure(const Template::Node& node) {
  const Template::Node& src = node.instance ? node.instance->root() : node;
  for (const auto& c : src.components)
    if (Is<Ally>(c)) return true;
  for (const auto& child : src.children)
    if (HasFigure(child)) return true;
  return false;
}

// Visits parents before children and stops at the first error, so the figures are complete only
// while error is empty.
struct Walk {
  std::vector<Figure> figures;
  std::string error;

  // x is passed by value, so siblings do not add to each other: a figure at 1 under a holder at 2
  // is recorded at 3.
  void Visit(const Template::Node& node, const Template::Node* parent, const std::string& path, float x = 0) {
    if (!error.empty()) return;
    const Template::Node& src = node.instance ? node.instance->root() : node;
    // The root's own place does not count: the level is built at the origin.
    if (parent) x += node.position.x;
    ReadFigure(node, path, x, figures);
    // The search starts at the jail's parent, so a figure beside the jail's object counts as well
    // as one below it. A jail on the root searches from the root itself.
    for (const auto& c : src.components)
      if (Is<Jail>(c) && !HasFigure(parent ? *parent : node)) {
        error = path + ": Jail: the cage holds no figure (an Ally under its root) to free";
        return;
      }
    for (const auto& child : src.children) Visit(child, &src, path + "/" + child.name, x);
  }
};

bool HasCastle(const Template::Node& node) {
  const Template::Node& src = node.instance ? node.instance->root() : node;
  for (const auto& c : src.components)
    if (Is<Castle>(c)) return true;
  for (const auto& child : src.children)
    if (HasCastle(child)) return true;
  return false;
}

}  // namespace

Status CheckCrowdLevel(const Template& level) {
  Walk walk;
  walk.Visit(level.root(), nullptr, level.root().name);
  if (!walk.error.empty()) return Error{level.file() + ": " + walk.error};
  // Enemies and castle guards are exempt, as they need not be sprayed from the road. A figure
  // exactly at the limit passes.
  for (const Figure& f : walk.figures)
    if (f.type != AllyType::Enemy && !f.guard && std::fabs(f.x) > Player::kAimSideLimit)
      return Error{level.file() + ": " + f.path + ": out of the spray's reach (" + std::to_string(f.x) +
                   " to the side, the aim reaches " + std::to_string(Player::kAimSideLimit) + ")"};
  const Figure* weakEnemy = nullptr;
  const Figure* weakFriend = nullptr;
  for (const Figure& f : walk.figures) {
    if (f.stamina > 0) continue;
    // slot refers to one of the two pointers, so each side keeps its first weak figure for the
    // message. The pointers stay valid because the figures no longer change.
    const Figure*& slot = f.type == AllyType::Enemy ? weakEnemy : weakFriend;
    if (!slot) slot = &f;
  }
  // One weak side is allowed: an enemy at 0 against friends all at 1 passes, while a single friend
  // at 0 makes the level fail.
  if (weakEnemy && weakFriend)
    return Error{level.file() + ": " + weakEnemy->path +
                 ": Ally.AttackDamage: at or below 0 on both sides of a fight, which then never ends (also " +
                 weakFriend->path + ")"};
  return {};
}

Status CheckLevelCastle(const Template& level) {
  if (HasCastle(level.root())) return {};
  return Error{level.file() + ": " + level.root().name + ": no Castle: the war and the win have nowhere to go"};
}

Status CheckCrowdScene(const Template& scene) {
  bool controller = false, allyParent = false;
  struct Local {
    static void Visit(const Template::Node& node, bool& controller, bool& allyParent) {
      const Template::Node& src = node.instance ? node.instance->root() : node;
      // For a copy the tag is read from the copied template's root, not from the node that holds
      // it.
      if ((node.instance ? src.tag : node.tag) == "AllyParent") allyParent = true;
      for (const auto& c : src.components) controller = controller || Is<LevelManager>(c);
      for (const auto& child : src.children) Visit(child, controller, allyParent);
    }
  };
  Local::Visit(scene.root(), controller, allyParent);
  // Judged after the whole walk, so the controller and the tagged object may come in either order.
  if (controller && !allyParent)
    return Error{scene.file() + ": no object tagged \"AllyParent\" to take the figures freed from cages"};
  return {};
}

}  // namespace hue
