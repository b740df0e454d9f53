/*
 * Prints the place and condition of a failed check, then aborts rather than return.
 */
#include "common/debug_check.h"

#include <cstdio>
#include <cstdlib>

namespace zor::detail {

void AssertionFailed(const char* condition, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace zor::detail
