#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Statics.h"

namespace hue {

class Material;

// The castle at the end of a level. Its guards defend it, the runner walks to the points
// of its layout, and after a won war it fills with colour from the bottom up and lifts
// the runner. Layout (other code relies on the order of children):
//   child 0: points; its child 0 the war stand point, 1 the attack camera target,
//            2 unused, 3 the entrance (its rotation is the winner's final facing)
//   child 1: the lift; its child 0 the ride point
// The root carries the animator whose "Start" trigger plays the lift.
class Castle : public Component {
 public:
  bool Filling = false;                    // fills while set; set by the runner's lift
  std::shared_ptr<Material> FillMaterial;  // shared: every renderer using it shows the fill

  // The castle of the current level; the level build clears it before each new level.
  static inline StaticHandle<Castle> Instance;

  // Plays the celebration effects on the castle and below it.
  void Celebrate();

  // The points of the layout; null when the template lacks them.
  SceneObject* WarStandPoint() const;
  SceneObject* AttackCameraTarget() const;
  SceneObject* Entrance() const;
  SceneObject* RidePoint() const;

  float currentFillValue() const { return CurrentFillValue; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<Castle>& t);

 private:
  void ResetCastleColor();
  void SetFillPos(float value);
  SceneObject* Point(int group, int index) const;

  float CurrentFillValue = 0;
};

}  // namespace hue
