#pragma once
// The game's own scene in a headless world, for the benchmarks that measure what a
// player sees: level builds, the road refresh, a running level with the pointer swept.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "game/Boot.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/render/RenderTexture.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"
#include "player/Player.h"

namespace hue::bench {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWidth = 540, kHeight = 960;

// Two road pieces of a shipped level's size end to end: 140 of road, the finish far
// beyond where several hundred frames of running take the spray.
inline const char* kLongRoad = R"({
 "name": "LongRoad",
 "components": [{"type": "LevelInfo", "Slots": [{"Type": "Multiply", "Value": 2}]}],
 "children": [
  {"name": "Road_0", "tag": "Ground", "layer": "Grounds", "position": [0, -0.25, 29], "scale": [6.5, 0.5, 70],
   "components": [{"type": "MeshRenderer", "mesh": "Cube", "materials": ["LevelRoad"]}, {"type": "BoxCollider"},
                  {"type": "Paintable"}]},
  {"name": "Road_1", "tag": "Ground", "layer": "Grounds", "position": [0, -0.25, 99], "scale": [6.5, 0.5, 70],
   "components": [{"type": "MeshRenderer", "mesh": "Cube", "materials": ["LevelRoad"]}, {"type": "BoxCollider"},
                  {"type": "Paintable"}]},
  {"name": "FinishLine", "tag": "FinishLine", "position": [0, 1, 125],
   "components": [{"type": "FinishLine"}, {"type": "BoxCollider", "isTrigger": true, "size": [8, 2, 0.5]}]},
  {"template": "objects/Castle", "name": "Castle", "position": [0, 0, 135]}
 ]
})";

struct GameScene {
  MemoryStore store;
  RecordingAnalytics analytics;
  RecordingAppServices app;
  GameBoot boot;
  AssetLibrary& lib = boot.Content();
  World* world = nullptr;
  LevelManager* level = nullptr;
  int frame = 0;

  // The scene as the game boots it, the saved level (the first) built; exits on failure.
  // The record lives in memory, or in `record` (a file store, as the game keeps it).
  explicit GameScene(KeyValueStore* record = nullptr) {
    BootOptions o;
    o.seed = 1234;
    o.width = kWidth;
    o.height = kHeight;
    if (Status loaded = boot.Load(o, {record ? record : &store, &analytics, &app}); !loaded)
      Die(loaded.error().message);
    world = &boot.world();
    if (Status started = boot.Start(); !started) Die(started.error().message);
    level = LevelManager::Instance;
    if (!level) Die("the scene has no level controller");
  }
  [[noreturn]] static void Die(const std::string& why) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::exit(1);
  }

  // The long straight level, the run started at full spray power, then 60 frames of
  // it: the spray on the road. With `figures`, that many stand at the start and join
  // the crowd as the run starts, so the 60 frames see the crowd into its formation.
  void StartLongRun(int figures = 0) {
    auto road = std::make_shared<Template>("bench/LongRoad");
    if (Status parsed = road->Parse(LongRoad(figures), lib); !parsed) Die(parsed.error().message);
    if (world->input.PointerHeld()) {  // a run before this one: its press ends first
      world->input.ReleasePointer();
      Step();
    }
    level->DebugLevel = road;
    level->Restart(false);
    Step(20);
    level->StartGame();
    Player::Main->SprayPower = 2;
    for (Ally* a : world->FindObjectsOfType<Ally>())
      if (!a->Colored) a->FollowPlayer();
    Step(2);
    world->input.PressPointer(Pointer());
    Step(60);  // the spray reaches the road
    if (!Player::Main->isPlaying()) Die("the run did not start");
    if (static_cast<int>(Player::Main->Allys.size()) != figures) Die("the crowd did not form");
  }
  // The long road, with figures in rows of four at its start.
  static std::string LongRoad(int figures) {
    std::string json = kLongRoad;
    std::string extra;
    for (int i = 0; i < figures; ++i) {
      char item[160];
      std::snprintf(item, sizeof item,
                    R"(,{"template": "objects/Figure", "name": "Figure_%d", "position": [%.1f, 0, %.1f]})", i,
                    -1.8 + 1.2 * (i % 4), 2.0 + 1.0 * (i / 4));
      extra += item;
    }
    json.insert(json.rfind(']'), extra);
    return json;
  }
  // The sweep: across most of the reach and back every two seconds, at a fixed distance.
  Vec2 Pointer() const {
    float t = static_cast<float>(frame) * kDt;
    return {kWidth * (0.5f + 0.35f * std::sin(t * 3.14159265f)), kHeight * 0.5f};
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i, ++frame) {
      world->input.MovePointer(Pointer());
      world->Step(kDt);
    }
  }

  std::vector<Paintable*> Roads() { return world->FindObjectsOfType<Paintable>(); }
};

// Bytes of texel storage the roads' paint textures hold; a shared island map once.
inline size_t PaintBytes(const std::vector<Paintable*>& roads) {
  std::set<const RenderTexture*> seen;
  size_t n = 0;
  for (Paintable* p : roads)
    for (const RenderTexture* t : {p->getMask(), p->getExtend(), p->getSupport(), p->getUVIslands()})
      if (t && seen.insert(t).second) n += t->heldBytes();
  return n;
}

// One 4 MiB memcpy, the yardstick of the paint benchmarks.
inline double MemcpySeconds() {
  static std::vector<char> a(4 << 20, 1), b(4 << 20);
  double best = 1e9;
  for (int round = 0; round < 3; ++round)
    best = std::min(best, SecondsPerCall([&] {
                      std::memcpy(b.data(), a.data(), a.size());
                      benchmark::DoNotOptimize(b.data());
                      benchmark::ClobberMemory();
                    }));
  return best;
}

}  // namespace hue::bench
