// Replaces the global allocation functions of the test binary to follow the bytes it holds.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "peak_allocator.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

// Every form of new and delete goes through malloc and free, so that none is paired with
// another allocator's counterpart.
void* Allocate(std::size_t size) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (!p) return nullptr;
    const long long now = held += static_cast<long long>(malloc_usable_size(p));
    long long top = peak.load();
    while (now > top && !peak.compare_exchange_weak(top, now)) {
    }
    return p;
}
void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void Free(void* p) noexcept {
    if (!p) return;
    held -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
} // namespace

namespace zor::test {

long long HeldBytes() {
    return held.load();
}

long long StartPeak() {
    peak = held.load();
    return peak.load();
}

long long PeakBytes() {
    return peak.load();
}

} // namespace zor::test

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
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
