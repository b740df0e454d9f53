#pragma once
// ZOR_ASSERT checks the caller's side of a contract (an index in range) in debug builds and
// costs nothing in release builds. A failed check names itself and aborts, so that a misuse
// shows where it is made rather than where its garbage is read later.
#ifdef NDEBUG
#define ZOR_ASSERT(condition) static_cast<void>(0)
#else
#define ZOR_ASSERT(condition)                                                                      \
    ((condition) ? static_cast<void>(0)                                                            \
                 : ::zor::detail::AssertionFailed(#condition, __FILE__, __LINE__))
#endif

namespace zor::detail {

[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line) noexcept;

} // namespace zor::detail
