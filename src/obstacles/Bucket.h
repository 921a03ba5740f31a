#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"
#include "platform/render/PropertyBlock.h"

namespace hue {

class Ally;
class Animator;
class MeshRenderer;

// A bucket with a figure inside, on the trigger volume under the bucket's root. Sprayed
// full, it splashes paint on the ground and plays "Start"; then the figure inside fills
// up over about a second and joins the crowd.
class Bucket : public Component {
 public:
  Handle<MeshRenderer> BucketMesh;  // the body that shows the fill

  void Awake() override;
  void Update() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void HashState(Hasher& h) const override;

  float fillValue() const { return FillValue; }
  float maxFillValue() const { return MaxFillValue; }
  bool filling() const { return Filling; }
  Ally* mainAlly() const { return MainAlly.get(); }

  static void Reflect(TypeBuilder<Bucket>& t);

 private:
  void Splash();

  Handle<Animator> Anim;
  Handle<Ally> MainAlly;
  bool Filling = false;
  float FillValue = 0;
  float MaxFillValue = 3;
  PropertyBlock b;
};

}  // namespace hue
