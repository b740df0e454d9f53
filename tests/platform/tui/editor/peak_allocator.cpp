// Replaces the global allocation functions of the test binary to follow the bytes it holds.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "peak_allocator.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>

namespace {
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

void* Allocate(std::size_t size) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (!p) return nullptr;
    // Counts the block's usable size, not the size asked for, because that is what Free can read
    // back from the pointer.
    const long long now = held += static_cast<long long>(malloc_usable_size(p));
    long long top = peak.load();
    // A failed exchange reloads top, so the loop ends once another thread has set a peak at or
    // above now.
    while (now > top && !peak.compare_exchange_weak(top, now)) {
    }
    return p;
}
void Free(void* p) noexcept {
    if (!p) return;
    // Must be read before free ends the block.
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

#include "support/global_new_delete.h"
