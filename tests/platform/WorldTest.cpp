/*
 * Checks that a test world can create a named object and step.
 */
#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace hue {
TEST(World, Smoke) {
  test::TestWorld w;
  auto& o = w->CreateObject("a");
  EXPECT_EQ(o.name, "a");
  w.Step();
}
}  // namespace hue
