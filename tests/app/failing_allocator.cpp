// Replaces the global allocation functions of the test binary.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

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

void* operator new(std::size_t size) {
    const long n = ++allocations;
    long expected = n;
    if (failAt.load() == n && failAt.compare_exchange_strong(expected, 0)) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
