#pragma once
// The one place that picks the coroutine header: g++ 12 has <coroutine>, the browser
// toolchain (clang 14, libc++ 13) still has it under experimental.
#if __has_include(<coroutine>) && !defined(HUE_EXPERIMENTAL_COROUTINES)
#include <coroutine>
namespace hue::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace hue::co
#else
#include <experimental/coroutine>
namespace hue::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace hue::co
#endif
