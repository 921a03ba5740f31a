#pragma once
// Pointer queries of the UI: the elements under a screen point that take pointer hits
// (raycast targets, active and enabled, on screen-space canvases), topmost first: by
// canvas sort order, then drawing order (later siblings and deeper children on top).
// World-space canvases take no hits, so bars over figures never block a press.
#include <vector>

#include "platform/base/Math.h"

namespace hue {

class Button;
class Canvas;
class Graphic;
class SceneObject;
class World;

struct UIRaycastResult {
  Graphic* graphic = nullptr;
  SceneObject* gameObject = nullptr;
  Canvas* canvas = nullptr;
};

class EventSystem {
 public:
  // Replaces `results` with the hits under the point (pixels, origin bottom left).
  static void RaycastAll(World& world, Vec2 screenPoint, std::vector<UIRaycastResult>& results);
  static std::vector<UIRaycastResult> RaycastAll(World& world, Vec2 screenPoint);
  static bool IsPointerOverUI(World& world, Vec2 screenPoint);
  // The button a press at the point goes to: the nearest one at or above the topmost
  // hit, up to its canvas; null when none.
  static Button* ButtonAt(World& world, Vec2 screenPoint);
};

}  // namespace hue
