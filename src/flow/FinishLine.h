#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class Collider;

// The trigger volume across the end of the road. The spray's hit volumes ("SprayCol")
// reaching it tell the runner that the spray has arrived; nothing else counts.
class FinishLine : public Component {
 public:
  void OnTriggerEnter(Collider& other) override;

  static void Reflect(TypeBuilder<FinishLine>&) {}
};

}  // namespace hue
