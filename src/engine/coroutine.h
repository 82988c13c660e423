// The coroutine library types the scheduler names. A C++20 standard library has <coroutine>; the
// browser build's (emscripten's libc++ 13) has only the Coroutines TS header, whose types the
// compiler takes the same way.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace qd::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
}  // namespace qd::coro
#else
#include <experimental/coroutine>
namespace qd::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
}  // namespace qd::coro
#endif
