#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"

namespace hue {

class Ally;
class ParticleEmitter;

// A cage holding a rainbow figure, on the trigger volume under the cage's root. While it
// is sprayed its bar grows; full, the figure is freed into the crowd and the cage bursts.
class Jail : public Component {
 public:
  Handle<SceneObject> FillBar;  // its horizontal scale shows the fill
  float MaxFillAmount = 1;

  void WaitForDestroy();

  void Awake() override;
  void Update() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void HashState(Hasher& h) const override;

  float currentFillAmount() const { return CurrentFillAmount; }
  Ally* rainbowGuy() const { return RainbowGuy.get(); }

  static void Reflect(TypeBuilder<Jail>& t);

 private:
  Sequence IWaitForDestroy();

  float CurrentFillAmount = 0;
  bool Filling = false;
  Handle<Ally> RainbowGuy;
  Handle<ParticleEmitter> DestroyFX;
};

}  // namespace hue
