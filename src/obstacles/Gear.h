#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"
#include "platform/render/PropertyBlock.h"

namespace hue {

class MeshRenderer;
class ParticleEmitter;

// A gear on the road, on the trigger volume under the gear's root: it fills with paint
// while sprayed and bursts when full.
class Gear : public Component {
 public:
  Handle<MeshRenderer> GearRenderer;  // shows the fill

  // Starts the burst: the gear vanishes behind its effect, and the root goes a second later.
  void WaitForDestroy();

  void Awake() override;
  void Update() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void HashState(Hasher& h) const override;

  float fillAmount() const { return FillAmount; }
  ParticleEmitter* destroyFX() const { return DestroyFX.get(); }

  static void Reflect(TypeBuilder<Gear>& t);

 private:
  Sequence IWaitForDestroy();

  float FillAmount = 0;
  bool Filling = false;
  Handle<ParticleEmitter> DestroyFX;
  PropertyBlock b;
};

}  // namespace hue
