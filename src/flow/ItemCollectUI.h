#pragma once
#include "platform/base/Math.h"
#include "platform/core/Handle.h"

namespace hue {

class SceneObject;

enum class ItemCollectFollowSpace { Screen, World };
enum class ItemCollectContentType { Text, Image };
enum class ItemCollectAnimType { Linear, EaseInOut };

// One running fly-to of a UI element (a coin to the coin counter); the level controller
// advances it every frame and destroys the element when Tick reaches 1.
struct ItemCollectUI {
  Handle<SceneObject> Item;
  ItemCollectFollowSpace Space = ItemCollectFollowSpace::Screen;
  ItemCollectContentType ContentType = ItemCollectContentType::Image;
  ItemCollectAnimType AnimType = ItemCollectAnimType::Linear;
  bool ColorAnim = true;
  bool ScaleAnim = true;
  Handle<SceneObject> TargetFollowTransform;
  Vec3 TargetFollowPosition;
  float Tick = 0;
  Vec3 StartPosition;
  Vec3 FollowOffset;
  Color StartColor{0, 0, 0, 0};
  Vec3 StartScale;
  bool Coin = false;  // a coin: counted into the record's coins as it lands on the counter
};

}  // namespace hue
