/*
 * Keeps a list of canvases without duplicates: Add first removes any entry for the same canvas.
 */
#include "platform/ui/CanvasRegistry.h"

#include <algorithm>

namespace hue {

void CanvasRegistry::Add(Canvas& c) {
  Remove(c);
  canvases_.push_back(&c);
}

void CanvasRegistry::Remove(Canvas& c) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &c), canvases_.end());
}

}  // namespace hue
