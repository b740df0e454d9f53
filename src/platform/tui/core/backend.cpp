/*
 * Default clocks and key loops for backends, built on the waitEvent each backend supplies.
 */
#include "platform/tui/core/backend.h"

#include <chrono>

namespace zor::tui {

std::uint64_t Backend::nowMs() const {
    using namespace std::chrono;
    // The starting point of this clock is arbitrary, so only differences between two readings mean
    // anything.
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t Backend::wallTimeMs() const {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000 +
           static_cast<std::uint64_t>(t.tv_nsec) / 1000000;
}

bool Backend::pollKey(Event& key) {
    Event e;
    // The zero timeout ends the loop as soon as no input is waiting; key is then left unchanged.
    while (waitEvent(e, 0)) {
        if (e.what == evKeyDown) {
            key = e;
            return true;
        }
    }
    return false;
}

bool Backend::waitKey(Event& key) {
    for (;;) {
        Event e;
        // No timeout: nothing but the key or the size is waited for.
        if (!waitEvent(e, -1)) continue;
        if (e.what == evKeyDown) {
            key = e;
            return true;
        }
        if (e.what == evBroadcast && e.message.command == cmScreenResized) return false;
    }
}

} // namespace zor::tui
