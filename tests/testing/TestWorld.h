#pragma once
// The headless world every test starts from: fixed dt, seeded random, an in-memory
// store, a recording analytics sink, recorded app services and recorded vibration.
#include <memory>

#include "platform/PlatformTypes.h"
#include "platform/core/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/Haptics.h"
#include "platform/services/KeyValueStore.h"

namespace hue::test {

struct TestWorld {
  static constexpr float kDt = 1.0f / 60.0f;
  MemoryStore store;
  RecordingAnalytics analytics;
  RecordingAppServices app;
  RecordingHaptics haptics;
  std::unique_ptr<World> world;

  explicit TestWorld(uint64_t seed = 1234) { Reset(seed); }
  void Reset(uint64_t seed = 1234) {
    world.reset();
    RegisterPlatformTypes();
    WorldConfig c;
    c.seed = seed;
    c.store = &store;
    c.analytics = &analytics;
    c.app = &app;
    c.haptics = &haptics;
    world = std::make_unique<World>(c);
  }
  World& operator*() { return *world; }
  World* operator->() { return world.get(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->Step(kDt);
  }
  // Runs frames until `seconds` of game time have passed.
  void Run(float seconds) { Step(static_cast<int>(seconds / kDt + 0.5f)); }
};

}  // namespace hue::test
