#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Statics.h"
#include "state/LevelOutcome.h"

namespace hue {

class Ally;
class Random;

// What the level's parts tell and ask the level controller, which implements it and
// alone decides a level, its camera view and its menus: the runner, the crowd and the
// puzzle report what happened here and the controller answers at once.
class Referee : public Component {
 public:
  // The scene's level controller, registered with it; none without one.
  static inline StaticHandle<Referee> Current;

  // A press may start (or steer) the run: the level is ready and not yet decided.
  virtual bool RunMayStart() const = 0;
  // The level's outcome is decided; only the next level build reopens it.
  virtual bool Decided() const = 0;
  // Decides the level unless it is decided already: true when this call decided it. A
  // loss is noted with its cause and its sequence starts; a win is noted when the castle
  // is taken (CastleTaken).
  virtual bool Decide(LevelOutcome::Result result, LevelOutcome::Cause cause = LevelOutcome::Cause::None) = 0;

  // The puzzle's continue control: the run may start.
  virtual void StartGame() = 0;
  // The first press of a level: the runner sets off.
  virtual void RunStarted() = 0;
  // How far the runner is along the road, 0 to 1.
  virtual void SetLevelProgress(float progress) = 0;
  // The runner has reached the finish: the war at the castle begins.
  virtual void WarStarted() = 0;
  // The winning runner has reached the castle's entrance.
  virtual void CastleTaken() = 0;

  // A grey figure has filled and joins the runner's crowd.
  virtual void FigureJoined(Ally& figure) = 0;
  // A guard freed by the rainbow figure joins the crowd.
  virtual void GuardConverted(Ally& guard) = 0;
  // A member of the crowd has fallen in the war.
  virtual void FigureFell(Ally& figure) = 0;
  // A castle guard takes its post, or has fallen.
  virtual void AddGuards(Handle<Ally> Guard) = 0;
  virtual void GuardFell(Ally& guard) = 0;
  // The castle's guards of the current level; figures that are gone read as absent.
  virtual const std::vector<Handle<Ally>>& CastleGuards() const = 0;
  // A registered guard, the last one twice as likely; none when there are none.
  virtual Ally* GetRandomGuards() = 0;

  // Uniform in [0, n] and clamped to [0, n - 1]: the last of n choices has twice the
  // weight of each other. -1 when n is 0 (the draw is made all the same).
  static int DrawWithDoubledLast(Random& random, int n);
};

}  // namespace hue
