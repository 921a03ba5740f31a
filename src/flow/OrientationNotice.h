#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"

namespace hue {

// The game is laid out for a phone held upright: on a screen wider than tall (a phone
// turned) this shows its panel, which asks to turn the phone and takes the presses meant
// for the game, until the screen is upright again. A desktop's front end gives the game a
// portrait column of its window instead, so a desktop never sees it.
class OrientationNotice : public Component {
 public:
  Handle<SceneObject> Panel;  // shown while the screen is wider than tall
  float MaxAspect = 1.0f;     // width over height above which the panel shows

  void Update() override;

  static void Reflect(TypeBuilder<OrientationNotice>& t) {
    t.Field("Panel", &OrientationNotice::Panel).Field("MaxAspect", &OrientationNotice::MaxAspect);
  }
};

}  // namespace hue
