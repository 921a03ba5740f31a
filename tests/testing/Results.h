#pragma once
// Reading fallible platform calls in tests: the value, with the error shown when a call
// that should succeed fails; the message of one that should fail.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/base/Result.h"

namespace hue::test {

template <class T>
T Must(Result<T> r) {
  EXPECT_TRUE(r.ok()) << r.error().message;
  return r ? std::move(r).value() : T{};
}

// For ASSERT_TRUE(test::Ok(...)): the error shows when the call failed.
template <class T>
::testing::AssertionResult Ok(const Result<T>& r) {
  if (r) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.error().message;
}

// The error message; "" (and a failed test) when the call succeeded.
template <class T>
std::string ErrorOf(const Result<T>& r) {
  EXPECT_FALSE(r.ok()) << "succeeded although it should not";
  return r ? std::string() : r.error().message;
}

}  // namespace hue::test
