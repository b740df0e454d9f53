#pragma once
// Every screen test ends with this: a key or check queued after the program or dialog had
// already ended never ran, and a test that passes without running its checks proves nothing.
#include "platform/tui/backends/headless_backend.h"

#include <gtest/gtest.h>

namespace zor::test {

inline void ExpectScriptReached(const tui::HeadlessBackend& backend) {
    EXPECT_EQ(backend.pending(), 0u) << "script steps never reached: " << backend.describePending();
}

} // namespace zor::test
