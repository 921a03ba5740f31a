#pragma once
#include <cstdint>

namespace hue {

// Game time. smoothDeltaTime is an exponential moving average of dt with weight
// kSmoothing per frame (about the last 10 frames), seeded by the first frame's dt.
struct Time {
  static constexpr float kSmoothing = 0.1f;
  float deltaTime = 0;
  float smoothDeltaTime = 0;
  double time = 0;  // seconds of game time since the world began
  int64_t frameCount = 0;

  void Advance(float dt) {
    deltaTime = dt;
    smoothDeltaTime = frameCount == 0 ? dt : smoothDeltaTime + (dt - smoothDeltaTime) * kSmoothing;
    time += dt;
    ++frameCount;
  }
};

}  // namespace hue
