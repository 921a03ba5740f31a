#pragma once
// A player that plays the real game through the pointer alone: it solves the puzzle by
// dragging the pieces into their slots, taps the next button, presses to run, drags the
// aim marker onto what matters ahead, holds until the level is decided, and uses the end
// menu's buttons to go on. It looks at the world as a player looks at the screen (what
// stands where, what shows, what a label says), finds every place it touches by projecting
// the world through the cameras the player looks through, and never calls into the game.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/BotSkill.h"
#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/base/Random.h"

namespace hue {

class Player;
class World;

// A place the spray could be aimed at and how much it matters.
struct AimTarget {
  Vec3 point;          // on the ground, from the runner: x sideways, z ahead
  float priority = 0;  // higher wins; the road is 0
  std::string what;
};

// One kind of thing worth spraying; new kinds (figures, obstacles) are new sources.
class AimSource {
 public:
  virtual ~AimSource() = default;
  virtual void Collect(World& world, const Player& runner, std::vector<AimTarget>& out) = 0;
};

// The road ahead, swept from side to side so the trail covers it.
class RoadAim : public AimSource {
 public:
  void Collect(World& world, const Player& runner, std::vector<AimTarget>& out) override;
  float ahead = 12;    // how far ahead of the runner
  float sweep = 3.5f;  // half the side-to-side swing
  float period = 2;    // seconds for one swing there and back
};

// Plank bridges not yet filled: they must be full before the runner reaches the gap.
class BridgeAim : public AimSource {
 public:
  void Collect(World& world, const Player& runner, std::vector<AimTarget>& out) override;
  static constexpr float kPriority = 10;
};

// What one level looked like to the bot, for balance tables.
struct BotLevelStats {
  bool war = false;       // the crowd reached the castle's fight
  int crowdAtFinish = 0;  // crowd when the war began, or when the level was decided without one
  int guards = 0;         // the castle's guards when the war began
  int figuresLeft = 0;    // grey figures never won over, at the war or the decision
  double warSeconds = 0;  // from the war's start to the outcome
  double warStart = 0;
};

class Bot {
 public:
  enum class Stage { Puzzle, Start, Run, Ended, Done };

  // Aims at bridges, else along the road. `skill` is the player it models; `seed` its own
  // unsteadiness, drawn apart from the world's random so a perfect bot plays as before.
  explicit Bot(int levels = 1, const BotSkill& skill = BotSkill::Expert(), uint64_t seed = 1);
  ~Bot();

  // Feeds the coming frame's pointer events; call before every World::Step.
  void Act(World& world);

  void AddAimSource(std::unique_ptr<AimSource> source);

  // Where the bot's finger goes: by default straight into the world's input; a front end's
  // test sends it through the window's own events instead ("down", "move" or "up").
  using PointerFeed = std::function<void(World& world, const char* what, Vec2 at)>;
  void FeedThrough(PointerFeed feed) { feed_ = std::move(feed); }

  int levelsPlayed() const { return won_ + lost_; }
  int levelsWon() const { return won_; }
  int levelsLost() const { return lost_; }
  Stage stage() const { return stage_; }
  const BotSkill& skill() const { return skill_; }
  // The last level decided (or the one under way).
  const BotLevelStats& levelStats() const { return stats_; }
  // The aim chosen last, for reports and tests; empty before the run.
  const AimTarget& aim() const { return aim_; }

  // Keeps every pointer event fed from now on, as an input script that replays the same
  // game (same seed, frame time and screen) in the window or the headless runner.
  void RecordInput() { record_ = true; }
  Json RecordedInput() const;

  // Within reach of the aim: ahead of the runner between these.
  static constexpr float kNearest = 6, kFarthest = 18, kSide = 5.5f;
  // World units the aim moves ahead for a drag over the whole screen height.
  static constexpr float kDragAheadScale = 3.5f * 15;

 private:
  void Puzzle(World& world);
  void Start(World& world);
  void Run(World& world);
  void Ended(World& world);
  // Taps a shown button that calls `method` (and, when `argument` is not -1, with that
  // bool); false while there is none on screen to tap.
  bool TapButton(World& world, const char* method, int argument);
  AimTarget ChooseAim(World& world, const Player& runner);
  // A point to press on that no UI element covers, near `wanted`.
  Vec2 FreePoint(World& world, Vec2 wanted) const;
  Vec2 Clamp(World& world, Vec2 p) const;
  // The pointer, as a finger works it; noted for the recording.
  void Press(World& world, Vec2 at);
  void Move(World& world, Vec2 at);
  void Release(World& world, Vec2 at);
  void Note(World& world, const char* what, Vec2 at);
  // Where to take hold of the aim: the marker's place in its reach mapped onto the screen.
  Vec2 GrabPoint(World& world, const Player& runner) const;

  // Where the marker should be, as the bot's skill sees it: late, with a shaky thumb.
  Vec3 Perceived(World& world, const Player& runner, Vec3 want);
  Vec2 Wobble(World& world) const;
  void NoteWar(World& world, const Player& runner);
  void NoteDecision(World& world);

  int levels_;
  BotSkill skill_;
  Random rng_;
  float wobblePhase_[4] = {};
  double nextLetGo_ = -1;
  struct Seen {
    double time;
    Vec3 want;
  };
  std::deque<Seen> seen_;
  BotLevelStats stats_;
  int won_ = 0, lost_ = 0;
  Stage stage_ = Stage::Puzzle;
  int wait_ = 0;  // frames to let pass before the next gesture
  bool tapping_ = false;
  Vec2 tapAt_;

  // Puzzle: the piece (index into the solution) being dragged, and the drag's frames.
  std::vector<int> plan_;  // for each slot, the piece index to put there (-1: leave empty)
  bool planned_ = false;
  size_t step_ = 0;
  int dragFrame_ = -1;
  Vec2 dragFrom_, dragTo_;
  Vec3 lastPiecePos_;
  int settled_ = 0;
  int tries_ = 0;

  // Run.
  bool pressed_ = false;
  Vec2 pointer_;
  AimTarget aim_;
  std::vector<std::unique_ptr<AimSource>> sources_;
  bool outcomeSeen_ = false;

  Vec2 last_;  // where the pointer was last put
  bool record_ = false;
  Json events_ = Json::array();
  PointerFeed feed_;
};

}  // namespace hue
