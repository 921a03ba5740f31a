/*
 * Picks a random index, folding one surplus value onto the last.
 */
#include "state/Referee.h"

#include <algorithm>

#include "platform/base/Random.h"

namespace hue {

int Referee::DrawWithDoubledLast(Random& random, int n) {
  int r = random.Range(0, n + 1);
  // For n = 3, r of 2 or 3 gives 2.
  return n <= 0 ? -1 : std::min(r, n - 1);
}

}  // namespace hue
