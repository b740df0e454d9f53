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

namespace {
// Null for the armed failure; every form of new and delete below goes through malloc and free,
// so that none is paired with another allocator's counterpart.
void* Allocate(std::size_t size) noexcept {
    const long n = ++allocations;
    long expected = n;
    if (failAt.load() == n && failAt.compare_exchange_strong(expected, 0)) return nullptr;
    return std::malloc(size ? size : 1);
}
void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
