#pragma once
#include "painting/BrushSource.h"
#include "platform/core/Statics.h"

namespace hue {

class Ally;

// The one the crowd follows (the runner implements it): a grey figure fills at the pace
// and in the colour of its brush, a member keeps its slot behind it, and the war asks it
// who fights and tells it how the fight ended.
class CrowdLeader : public BrushSource {
 public:
  // The scene's leader, registered with the runner; none without one.
  static inline StaticHandle<CrowdLeader> Current;

  // The finish is reached: the war at the castle is on.
  virtual bool AtWar() const = 0;
  // How fast the crowd moves to keep its slots, in world units per second.
  virtual float LeaderSpeed() const = 0;
  virtual bool HasCrowd() const = 0;
  virtual void RemoveAlly(Ally* ally) = 0;
  virtual void UpdateFormations() = 0;
  // A member, the last one twice as likely; none with no crowd.
  virtual Ally* GetRandomAlly() = 0;
  // The guards are gone: the crowd dances and the leader heads for the castle entrance.
  virtual void Celebrate() = 0;
  // The crowd is gone: the guards dance and the leader takes the defeat.
  virtual void LoseWar() = 0;
};

}  // namespace hue
