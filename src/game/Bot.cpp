#include "game/Bot.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "game/CrowdAim.h"
#include "game/GameReport.h"
#include "obstacles/Bridge.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"

namespace hue {

namespace {

constexpr int kDragFrames = 6;     // a drag's moves, as a finger's at 60 frames per second
constexpr float kEdge = 24;        // pixels kept from the screen's edges
constexpr float kRegrabPx = 12;    // an error this large at the edge asks for a new grab
constexpr int kMaxPieceTries = 3;  // drops that miss their slot before the bot gives up on the puzzle

Vec2 Flat(Vec3 v) { return {v.x, v.y}; }

std::vector<PipePart*> Pieces(World& world) { return world.FindObjectsOfType<PipePart>(); }

// The best slot order for the pieces: every piece placed when they fit, every slot filled
// when they do not, as the next button asks. For each slot, the piece index (-1: empty).
std::vector<int> Solve(const std::vector<PipePart*>& pieces, size_t slots, bool worst = false) {
  const size_t n = pieces.size();
  const size_t used = std::min(n, slots);
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> best;
  int64_t bestOutput = 0;
  // Every ordered choice of `used` pieces: permutations of all of them, read up to `used`.
  do {
    int32_t out = 1;
    for (size_t i = 0; i < used; ++i) {
      const PipePart& p = *pieces[static_cast<size_t>(order[i])];
      out = ApplyMultiplier(out, p.Type, p.Value);
    }
    if (best.empty() || (worst ? out < bestOutput : out > bestOutput)) {
      bestOutput = out;
      best.assign(order.begin(), order.begin() + static_cast<long>(used));
    }
  } while (std::next_permutation(order.begin(), order.end()));
  best.resize(slots, -1);
  return best;
}

bool Shown(const Handle<SceneObject>& o) { return o && o->activeInHierarchy(); }

// The puzzle as a first-time player fills it: the pieces as laid out, left to right.
std::vector<int> AsOffered(const std::vector<PipePart*>& pieces, size_t slots) {
  std::vector<int> order(pieces.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return pieces[static_cast<size_t>(a)]->transform().position().x <
           pieces[static_cast<size_t>(b)]->transform().position().x;
  });
  order.resize(slots, -1);
  return order;
}

int AliveCount(const std::vector<Handle<Ally>>& list) {
  int n = 0;
  for (const Handle<Ally>& a : list) n += a ? 1 : 0;
  return n;
}

}  // namespace

void RoadAim::Collect(World& world, const Player&, std::vector<AimTarget>& out) {
  float phase = static_cast<float>(world.time.time) * 2 * kPi / period;
  out.push_back({Vec3{sweep * portable::Sin(phase), 0, ahead}, 0, "road"});
}

void BridgeAim::Collect(World& world, const Player& runner, std::vector<AimTarget>& out) {
  const Vec3 base = runner.transform().position();
  for (Bridge* bridge : world.FindObjectsOfType<Bridge>()) {
    if (bridge->fillValue() >= 1) continue;  // its planks show full: done
    Vec3 p = bridge->transform().position() - base;
    out.push_back({Vec3{p.x, 0, p.z}, kPriority, "bridge"});
  }
}

Bot::Bot(int levels, const BotSkill& skill, uint64_t seed)
    : levels_(std::max(1, levels)), skill_(skill), rng_(seed ^ 0xB07B07ull) {
  for (float& phase : wobblePhase_) phase = rng_.Range(0.0f, 2 * kPi);
  sources_.push_back(std::make_unique<RoadAim>());
  sources_.push_back(std::make_unique<BridgeAim>());
  sources_.push_back(std::make_unique<FigureAim>());
  sources_.push_back(std::make_unique<ObstacleAim>());
}
Bot::~Bot() = default;

void Bot::AddAimSource(std::unique_ptr<AimSource> source) { sources_.push_back(std::move(source)); }

void Bot::Note(World& world, const char* what, Vec2 at) {
  last_ = at;
  if (!record_) return;
  events_.push_back({{"frame", world.time.frameCount}, {"pointer", what}, {"x", at.x}, {"y", at.y}});
}

void Bot::Press(World& world, Vec2 at) {
  if (feed_)
    feed_(world, "down", at);
  else
    world.input.PressPointer(at);
  Note(world, "down", at);
}

void Bot::Move(World& world, Vec2 at) {
  if (feed_)
    feed_(world, "move", at);
  else
    world.input.MovePointer(at);
  Note(world, "move", at);
}

void Bot::Release(World& world, Vec2 at) {
  if (feed_)
    feed_(world, "up", at);
  else
    world.input.ReleasePointer(at);
  Note(world, "up", at);
}

Json Bot::RecordedInput() const { return Json{{"events", events_}}; }

Vec2 Bot::Clamp(World& world, Vec2 p) const {
  float w = static_cast<float>(world.screen.width), h = static_cast<float>(world.screen.height);
  return {std::clamp(p.x, kEdge, w - kEdge), std::clamp(p.y, kEdge, h - kEdge)};
}

Vec2 Bot::FreePoint(World& world, Vec2 wanted) const {
  float w = static_cast<float>(world.screen.width), h = static_cast<float>(world.screen.height);
  // Outward from the wanted point in rings, as a thumb looks for an empty spot.
  for (int ring = 0; ring < 12; ++ring)
    for (int k = 0; k < (ring ? 8 : 1); ++k) {
      float a = static_cast<float>(k) * kPi / 4;
      Vec2 p = Clamp(world, {wanted.x + portable::Cos(a) * ring * w / 24, wanted.y + portable::Sin(a) * ring * h / 24});
      if (!EventSystem::IsPointerOverUI(world, p)) return p;
    }
  return wanted;
}

bool Bot::TapButton(World& world, const char* method, int argument) {
  for (Button* b : world.FindObjectsOfType<Button>()) {
    if (!b->interactable) continue;
    bool calls = false;
    for (const UIAction& a : b->onClick) {
      if (a.method != method) continue;
      if (argument >= 0 && !(std::holds_alternative<bool>(a.argument) && std::get<bool>(a.argument) == (argument != 0)))
        continue;
      calls = true;
    }
    UIRect* rect = b->gameObject().GetComponent<UIRect>();
    if (!calls || !rect) continue;
    Vec2 at = rect->screenRect().center();
    if (EventSystem::ButtonAt(world, at) != b) continue;  // covered by something else
    Press(world, at);
    tapping_ = true;  // lifted in the next frame
    tapAt_ = at;
    return true;
  }
  return false;
}

void Bot::Act(World& world) {
  if (tapping_) {
    Release(world, tapAt_);
    tapping_ = false;
    return;
  }
  if (wait_ > 0) {
    --wait_;
    return;
  }
  switch (stage_) {
    case Stage::Puzzle:
      Puzzle(world);
      break;
    case Stage::Start:
      Start(world);
      break;
    case Stage::Run:
      Run(world);
      break;
    case Stage::Ended:
      Ended(world);
      break;
    case Stage::Done:
      break;
  }
}

void Bot::Puzzle(World& world) {
  LevelManager* level = LevelManager::Instance;
  SprayCombiner* puzzle = level ? level->SManager.get() : nullptr;
  if (!puzzle || !puzzle->gameObject().activeInHierarchy()) {
    if (level && level->ReadyToPlay) stage_ = Stage::Start;
    return;
  }
  Camera* cam = puzzle->Cam.get();
  std::vector<PipePart*> pieces = Pieces(world);
  if (!cam) return;
  if (!planned_) {
    const size_t slots = puzzle->Grids.size();
    plan_ = skill_.puzzle == BotSkill::Puzzle::Offered ? AsOffered(pieces, slots)
                                                       : Solve(pieces, slots, skill_.puzzle == BotSkill::Puzzle::Worst);
    planned_ = true;
    step_ = 0;
    dragFrame_ = -1;
    settled_ = 0;
    tries_ = 0;
  }

  // The next slot to fill and its piece.
  while (step_ < plan_.size() && plan_[step_] < 0) ++step_;
  if (step_ >= plan_.size()) {
    if (TapButton(world, "OnNextButtonClicked", -1)) {
      stage_ = Stage::Start;
      wait_ = 10;
    }
    return;
  }
  size_t index = static_cast<size_t>(plan_[step_]);
  if (index >= pieces.size()) return;
  PipePart& piece = *pieces[index];

  if (dragFrame_ < 0) {
    // A finger waits for the piece to come to rest before taking it.
    Vec3 pos = piece.transform().position();
    settled_ = (pos - lastPiecePos_).Length() < 1e-3f ? settled_ + 1 : 0;
    lastPiecePos_ = pos;
    if (settled_ < 3) return;
    if (piece.Attached && piece.GridPos == static_cast<int>(step_)) {
      ++step_;
      settled_ = 0;
      tries_ = 0;
      return;
    }
    if (++tries_ > kMaxPieceTries) {
      stage_ = Stage::Done;  // the puzzle will not take the pieces: stop rather than tap for ever
      return;
    }
    dragFrom_ = Flat(cam->WorldToScreenPoint(pos));
    dragTo_ = Flat(puzzle->Grids[step_]->position());
    Press(world, dragFrom_);
    dragFrame_ = 0;
    return;
  }
  if (++dragFrame_ <= kDragFrames) {
    float f = static_cast<float>(dragFrame_) / kDragFrames;
    Move(world, {dragFrom_.x + (dragTo_.x - dragFrom_.x) * f, dragFrom_.y + (dragTo_.y - dragFrom_.y) * f});
    return;
  }
  Release(world, dragTo_);
  dragFrame_ = -1;
  settled_ = 0;
}

void Bot::Start(World& world) {
  LevelManager* level = LevelManager::Instance;
  Player* runner = Player::Main;
  if (!level || !runner) return;
  if (runner->isPlaying()) {
    stage_ = Stage::Run;
    return;
  }
  if (!level->ReadyToPlay) return;
  if (pressed_) {
    // The press was not taken (a menu still coming up): lift and try again.
    Release(world, last_);
    pressed_ = false;
    wait_ = 5;
    return;
  }
  pointer_ = GrabPoint(world, *runner);
  Press(world, pointer_);
  pressed_ = true;
  wait_ = 1;  // the runner sees the press in the coming frame
}

Vec2 Bot::GrabPoint(World& world, const Player& runner) const {
  // The thumb goes where the marker sits within its reach, so the whole reach is one drag
  // away: the middle of the screen for the middle of the reach.
  float w = static_cast<float>(world.screen.width), h = static_cast<float>(world.screen.height);
  Vec2 at{w * 0.5f, h * 0.5f};
  if (const SceneObject* marker = runner.ShootTargetBall.get()) {
    Vec3 offset = marker->transform().position() - runner.transform().position();
    float side = hue::Clamp(offset.x, -kSide, kSide), ahead = hue::Clamp(offset.z, kNearest, kFarthest);
    at.x += side / (2 * runner.roadWidth()) * w;
    at.y += (ahead - (kNearest + kFarthest) / 2) / kDragAheadScale * h;
  }
  return FreePoint(world, at);
}

AimTarget Bot::ChooseAim(World& world, const Player& runner) {
  std::vector<AimTarget> found;
  for (auto& s : sources_) s->Collect(world, runner, found);
  const AimTarget* best = nullptr;
  for (const AimTarget& t : found) {
    if (t.point.z < 0 || t.point.z > kFarthest) continue;  // behind the runner or out of reach
    if (!best || t.priority > best->priority || (t.priority == best->priority && t.point.z < best->point.z)) best = &t;
  }
  AimTarget chosen = best ? *best : AimTarget{Vec3{0, 0, 12}, 0, "road"};
  if (skill_.targets == BotSkill::Targets::Nearest) {
    // A sway across the road, drawn toward whatever stands nearest ahead.
    const AimTarget* road = nullptr;
    const AimTarget* nearest = nullptr;
    for (const AimTarget& t : found) {
      if (t.point.z < 0 || t.point.z > kFarthest) continue;
      if (t.priority <= 0) {
        if (!road) road = &t;
      } else if (!nearest || t.point.z < nearest->point.z) {
        nearest = &t;
      }
    }
    chosen = road ? *road : AimTarget{Vec3{0, 0, 12}, 0, "road"};
    if (nearest) {
      chosen.point = chosen.point + (nearest->point - chosen.point) * skill_.sweepPull;
      chosen.what = nearest->what;
      chosen.priority = nearest->priority;
    }
  }
  chosen.point = Player::ClampShootTarget(chosen.point, kNearest);
  return chosen;
}

Vec3 Bot::Perceived(World& world, const Player& runner, Vec3 want) {
  if (skill_.reaction <= 0) return want;
  // What the hand does now was decided `reaction` seconds ago.
  const double now = world.time.time;
  seen_.push_back({now, want});
  while (seen_.size() > 1 && seen_[1].time <= now - skill_.reaction) seen_.pop_front();
  const Vec3 base = runner.transform().position();
  Vec3 late = seen_.front().want - base;
  late = Player::ClampShootTarget(Vec3{late.x, 0, late.z}, kNearest);
  return Vec3{base.x + late.x, 0, base.z + late.z};
}

Vec2 Bot::Wobble(World& world) const {
  if (skill_.wobblePx <= 0) return {};
  const float t = static_cast<float>(world.time.time) * 2 * kPi / skill_.wobblePeriod;
  const float size = skill_.wobblePx * static_cast<float>(world.screen.height) / 960.0f;
  // Two slow sways per axis, out of step, so the shake never repeats in a simple way.
  return {size * (0.7f * portable::Sin(t + wobblePhase_[0]) + 0.3f * portable::Sin(2.7f * t + wobblePhase_[1])),
          size * (0.7f * portable::Sin(0.8f * t + wobblePhase_[2]) + 0.3f * portable::Sin(2.3f * t + wobblePhase_[3]))};
}

void Bot::NoteWar(World& world, const Player& runner) {
  if (stats_.war) return;
  stats_.war = true;
  stats_.warStart = world.time.time;
  stats_.crowdAtFinish = AliveCount(runner.Allys);
  if (LevelManager* level = LevelManager::Instance) stats_.guards = AliveCount(level->Guards);
  stats_.figuresLeft = 0;
  for (Ally* a : world.FindObjectsOfType<Ally>())
    if (a->Type == AllyType::Normal && !a->Colored) ++stats_.figuresLeft;
}

void Bot::NoteDecision(World& world) {
  if (stats_.war) {
    stats_.warSeconds = world.time.time - stats_.warStart;
    return;
  }
  if (const Player* runner = Player::Main) stats_.crowdAtFinish = AliveCount(runner->Allys);
  stats_.figuresLeft = 0;
  for (Ally* a : world.FindObjectsOfType<Ally>())
    if (a->Type == AllyType::Normal && !a->Colored) ++stats_.figuresLeft;
}

void Bot::Run(World& world) {
  LevelManager* level = LevelManager::Instance;
  Player* runner = Player::Main;
  if (!level || !runner) return;
  std::string outcome = GameReport::Outcome(*level);
  if (!outcome.empty() || level->LevelEnded || !runner->isPlaying()) {
    // Decided: let go, as a player does when the run is over.
    if (pressed_) Release(world, last_);
    pressed_ = false;
    stage_ = Stage::Ended;
    outcomeSeen_ = false;
    return;
  }
  if (runner->Attacking) {
    NoteWar(world, *runner);
    return;  // the war: the pointer does nothing now
  }
  if (!pressed_) {
    pointer_ = GrabPoint(world, *runner);
    Press(world, pointer_);
    pressed_ = true;
    return;
  }
  SceneObject* marker = runner->ShootTargetBall.get();
  Camera* view = Camera::main(world);
  if (!marker || !marker->activeInHierarchy() || !view) return;  // the spray is off: just hold

  if (skill_.letGoEvery > 0) {
    // A careless thumb lifts now and then; the aim stays where it was, the spray goes on.
    const double now = world.time.time;
    if (nextLetGo_ < 0) nextLetGo_ = now + skill_.letGoEvery * rng_.Range(0.5f, 1.5f);
    if (now >= nextLetGo_) {
      nextLetGo_ = now + skill_.letGoEvery * rng_.Range(0.5f, 1.5f);
      Release(world, last_);
      pressed_ = false;
      wait_ = std::max(1, static_cast<int>(skill_.letGoFor / std::max(1e-4f, world.time.deltaTime)));
      return;
    }
  }

  aim_ = ChooseAim(world, *runner);
  Vec3 base = runner->transform().position();
  Vec3 want = Perceived(world, *runner, Vec3{base.x + aim_.point.x, 0, base.z + aim_.point.z});
  Vec2 error = Flat(view->WorldToScreenPoint(want)) + Wobble(world) -
               Flat(view->WorldToScreenPoint(marker->transform().position()));
  Vec2 next = pointer_ + error * skill_.steer;
  Vec2 kept = Clamp(world, next);
  if ((kept - next).Length() > kRegrabPx) {
    // Out of room at the screen's edge: lift and take hold again where the reach fits.
    Release(world, last_);
    pressed_ = false;
    wait_ = 1;
    return;
  }
  pointer_ = kept;
  Move(world, pointer_);
}

void Bot::Ended(World& world) {
  LevelManager* level = LevelManager::Instance;
  if (!level) return;
  if (!outcomeSeen_) {
    std::string outcome = GameReport::Outcome(*level);
    if (outcome.empty()) return;
    outcomeSeen_ = true;
    (outcome == "won" ? won_ : lost_) += 1;
    NoteDecision(world);
  }
  if (levelsPlayed() >= levels_) {
    stage_ = Stage::Done;
    return;
  }
  // On from the end menu once it shows: the next level after a win, a replay after a loss.
  bool tapped = false;
  if (Shown(level->WinMenu))
    tapped = TapButton(world, "Restart", 1);
  else if (Shown(level->GameOverMenu))
    tapped = TapButton(world, "Restart", 0);
  if (!tapped) return;
  stage_ = Stage::Puzzle;
  planned_ = false;
  stats_ = {};
  seen_.clear();
  nextLetGo_ = -1;
  wait_ = 30;  // the new level's pieces come into their row
}

}  // namespace hue
