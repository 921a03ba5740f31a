#include "platform/core/SceneObject.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace hue {

SceneObject::SceneObject(World& world, std::string n)
    : transform_(&world.transforms_.Make(*this)), world_(&world), name(std::move(n)) {}

SceneObject::~SceneObject() {
  // Components go first: they may still read their transform on the way out.
  components_.clear();
  world_->transforms_.Release(*transform_);
}

Component* SceneObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  raw->transform_ = transform_;
  raw->walk_.ownerActive = activeInHierarchy_;
  components_.push_back(std::move(c));
  world_->ComponentAdded(*raw);
  return raw;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_->parent();
  RefreshActive(p ? p->gameObject().activeInHierarchy_ : true);
}

void SceneObject::OnHierarchyChanged() {
  Transform* p = transform_->parent();
  RefreshActive(p ? p->gameObject().activeInHierarchy_ : true);
}

void SceneObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    for (auto& c : components_) c->walk_.ownerActive = now;
    // Index loops: a callback may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (now)
        world_->ActivateComponent(c);
      else
        world_->DeactivateComponent(c);
    }
  }
  // Children are walked even when this object's state did not flip: a child that
  // was inactive under an active parent keeps its own state.
  // Over a copy, since a callback may re-parent a child; a small family's copy stays on
  // the stack, so showing or hiding a figure's parts does not allocate.
  const std::vector<Transform*>& live = transform_->children();
  constexpr size_t kFew = 16;
  Transform* few[kFew];
  std::vector<Transform*> many;
  Transform** kids = few;
  if (live.size() > kFew) {
    many = live;
    kids = many.data();
  } else {
    std::copy(live.begin(), live.end(), few);
  }
  const size_t n = live.size();
  for (size_t i = 0; i < n; ++i) kids[i]->gameObject().RefreshActive(activeInHierarchy_);
}

}  // namespace hue
