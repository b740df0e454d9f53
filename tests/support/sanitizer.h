#pragma once

namespace zor::test {

// A limit on the address space (ulimit -v) cannot hold a program built with AddressSanitizer:
// its shadow memory alone reserves terabytes, so the program does not even load.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

} // namespace zor::test
