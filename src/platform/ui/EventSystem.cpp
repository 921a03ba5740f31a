/*
 * Answers pointer queries by visiting the active canvases from the top down and collecting what
 * Raycast finds on each. The other queries build on that list, and ButtonAt climbs from its first
 * hit towards the canvas.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace hue {

void EventSystem::RaycastAll(World& world, Vec2 p, std::vector<UIRaycastResult>& results) {
  results.clear();
  std::vector<Canvas*> canvases = Canvas::ActiveCanvases(world);
  std::vector<Graphic*> hits;
  // ActiveCanvases returns drawing order, so reading it backwards puts the topmost canvas first.
  for (size_t i = canvases.size(); i-- > 0;) {
    Canvas* c = canvases[i];
    if (c->worldSpace()) continue;
    hits.clear();
    c->Raycast(p, hits);
    for (Graphic* g : hits) results.push_back({g, &g->gameObject(), c});
  }
}

std::vector<UIRaycastResult> EventSystem::RaycastAll(World& world, Vec2 p) {
  std::vector<UIRaycastResult> out;
  RaycastAll(world, p, out);
  return out;
}

bool EventSystem::IsPointerOverUI(World& world, Vec2 p) {
  std::vector<UIRaycastResult> out;
  RaycastAll(world, p, out);
  return !out.empty();
}

Button* EventSystem::ButtonAt(World& world, Vec2 p) {
  std::vector<UIRaycastResult> hits;
  RaycastAll(world, p, hits);
  if (hits.empty()) return nullptr;
  // Only the top hit counts, so a panel covering a button blocks it unless the panel sits inside
  // that button.
  const UIRaycastResult& top = hits.front();
  for (Transform* t = &top.gameObject->transform(); t; t = t->parent()) {
    // A disabled button is passed over and the climb goes on to an outer one.
    if (Button* b = t->gameObject().GetComponent<Button>(); b && b->isActiveAndEnabled()) return b;
    // Tested after the lookup, so a button on the canvas object itself can still be found.
    if (&t->gameObject() == &top.canvas->gameObject()) break;
  }
  return nullptr;
}

}  // namespace hue
