#include "platform/tui/core/backend.h"

#include <chrono>

namespace zor::tui {

std::uint64_t Backend::nowMs() const {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace zor::tui
