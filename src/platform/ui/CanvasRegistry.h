#pragma once
#include <vector>

#include "platform/core/World.h"
#include "platform/core/WorldSystem.h"

namespace hue {

class Canvas;

// The enabled canvases of one world, for the event system and the front end's drawing.
// It holds no state of its own to move on, so its frame step is empty.
class CanvasRegistry final : public WorldSystem {
 public:
  static constexpr Phase kPhase = Phase::EndOfFrame;
  explicit CanvasRegistry(World& /*world*/) {}

  void Add(Canvas& c);
  void Remove(Canvas& c);
  const std::vector<Canvas*>& canvases() const { return canvases_; }
  void Step(float /*dt*/) override {}

 private:
  std::vector<Canvas*> canvases_;  // in the order they were enabled
};

}  // namespace hue
