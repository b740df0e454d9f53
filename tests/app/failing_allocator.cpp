// Replaces the global allocation functions of the test binary.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> allocations{0};
std::atomic<long> failAt{0};
} // namespace

namespace zor::test {

long AllocationCount() {
    return allocations.load();
}

void FailAllocation(long k) {
    failAt = k > 0 ? allocations.load() + k : 0;
}

bool AllocationFailurePending() {
    return failAt.load() != 0;
}

} // namespace zor::test

namespace {
// Null for the armed failure.
void* Allocate(std::size_t size) noexcept {
    const long n = ++allocations;
    long expected = n;
    if (failAt.load() == n && failAt.compare_exchange_strong(expected, 0)) return nullptr;
    return std::malloc(size ? size : 1);
}
void Free(void* p) noexcept {
    std::free(p);
}
} // namespace

#include "support/global_new_delete.h"
