#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"

namespace hue {

class Text;

// The count the player plays for: the crowd behind the painter during the run, and the
// crowd against the castle's guards in the war. It only reads; it writes nothing but
// its labels, and changes them only when a count moves.
class CrowdCounter : public Component {
 public:
  Handle<Text> Count;           // "12": the crowd
  Handle<Text> Guards;          // "5": the guards left, shown in the war only
  Handle<SceneObject> WarPart;  // what only the war shows (the "vs" and the guards)
  Handle<SceneObject> Pop;      // scaled up for a moment when the crowd grows; may be absent
  float PopScale = 1.35f;       // how far a join punches the counter up
  float PopTime = 0.25f;        // seconds it takes to settle back

  void Update() override;

  static void Reflect(TypeBuilder<CrowdCounter>& t);

 private:
  int crowd_ = -1, guards_ = -1;
  bool war_ = false, warShown_ = false;
  float pop_ = 0;
};

}  // namespace hue
