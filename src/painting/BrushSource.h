#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace hue {

// Where a painter takes its brush from: the runner implements it and hands itself to the
// painters on its spray, so strokes go down in the spray's colour, sized by its power.
class BrushSource : public Component {
 public:
  virtual Color BrushColor() const = 0;
  virtual float BrushPower() const = 0;
};

}  // namespace hue
