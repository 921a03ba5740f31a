#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"
#include "platform/render/PropertyBlock.h"

namespace hue {

class MeshRenderer;

// A plank bridge over a gap, on the trigger volume under the bridge's root. One second
// of spray contact in all, whatever the spray power, fills the planks; then the root's
// animator plays "Start", which raises the planks into place as walkable ground.
class Bridge : public Component {
 public:
  std::vector<Handle<MeshRenderer>> Bridges;  // the planks that show the fill

  void Awake() override;
  void Update() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void HashState(Hasher& h) const override;

  float fillValue() const { return FillValue; }
  bool filling() const { return Filling; }

  static void Reflect(TypeBuilder<Bridge>& t);

 private:
  float FillValue = 0;
  bool Filling = false;
  PropertyBlock b;
};

}  // namespace hue
