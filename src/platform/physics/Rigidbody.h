#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

// A physics body. Nothing simulates forces, so it never moves by itself; it marks
// the colliders on its object and below as dynamic and keeps its settings and
// frozen axes for the game to read and write.
class Rigidbody : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = true;
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

  void FreezeAll();
  bool AllFrozen() const;

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<Rigidbody>& t);
};

}  // namespace hue
