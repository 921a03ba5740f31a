/*
 * Turns unfinished figures, buckets, gears and cages into aim targets measured from the runner;
 * except for cages, partial fill raises the priority, so Bot::ChooseAim's best pick stays with
 * what is already started.
 */
#include "game/CrowdAim.h"

#include "crowd/Ally.h"
#include "obstacles/Bucket.h"
#include "obstacles/Gear.h"
#include "obstacles/Jail.h"
#include "platform/core/World.h"
#include "player/Player.h"

namespace hue {

namespace {

// Too close to reach before it is passed: the aim cannot come nearer than this.
constexpr float kLastChance = Bot::kNearest - 1;

void Add(std::vector<AimTarget>& out, Vec3 p, Vec3 base, float priority, const char* what) {
  Vec3 d = p - base;
  // Only the near end is cut here: 4.9 ahead is dropped, 5.5 kept. ChooseAim skips what lies
  // beyond kFarthest.
  if (d.z < kLastChance) return;
  out.push_back({Vec3{d.x, 0, d.z}, priority, what});
}

}  // namespace

void FigureAim::Collect(World& world, const Player& runner, std::vector<AimTarget>& out) {
  const Vec3 base = runner.transform().position();
  for (Ally* a : world.FindObjectsOfType<Ally>()) {
    if (a->Type != AllyType::Normal || a->Colored || a->Attacking) continue;
    // Staying on a figure that is part full beats starting on a fresh one.
    const float started = a->MaxFillValue > 0 ? a->FillValue / a->MaxFillValue : 0;
    // A figure filled 3 of 10 adds 0.3; a zero maximum counts as unstarted instead of dividing by
    // zero.
    Add(out, a->transform().position(), base, kPriority + started, "figure");
  }
}

void ObstacleAim::Collect(World& world, const Player& runner, std::vector<AimTarget>& out) {
  const Vec3 base = runner.transform().position();
  // The strict comparison also drops a bucket with 0 of 0 before the division.
  for (Bucket* b : world.FindObjectsOfType<Bucket>())
    if (b->mainAlly() && b->fillValue() < b->maxFillValue())
      Add(out, b->transform().position(), base, kPriority + b->fillValue() / b->maxFillValue(), "bucket");
  for (Gear* g : world.FindObjectsOfType<Gear>())
    if (g->fillAmount() < 1) Add(out, g->transform().position(), base, kPriority + g->fillAmount(), "gear");
  // A flat 1 ranks a cage above every unfinished gear, whose share stays below 1.
  for (Jail* j : world.FindObjectsOfType<Jail>())
    if (j->rainbowGuy() && j->currentFillAmount() < j->MaxFillAmount)
      Add(out, j->transform().position(), base, kPriority + 1, "cage");
}

}  // namespace hue
