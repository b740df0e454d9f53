/*
 * Checks what a signal does to the installer: it waits while an InterruptHold lives, removes a
 * half-written copy, and leaves the terminal as it was. The first test catches SIGINT in this
 * process; the others let the signal end a child and read its wait status.
 */
#include "install/interrupt.h"
#include "platform/os/atomic_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <vector>

namespace install {
namespace {

// Written by the handler and read by the test, hence the type that a signal handler may write to.
volatile sig_atomic_t g_seen = 0;
extern "C" void Count(int) {
    g_seen = g_seen + 1;
}

TEST(InterruptTest, HoldDelaysTheSignalUntilItEnds) {
    struct sigaction sa {
    }, old{};
    sa.sa_handler = Count;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &sa, &old), 0);
    g_seen = 0;
    {
        InterruptHold hold;
        raise(SIGINT);
        EXPECT_EQ(g_seen, 0);
    }
    EXPECT_EQ(g_seen, 1);
    // The handler belongs to the whole process, so later tests need the old one back.
    sigaction(SIGINT, &old, nullptr);
}

TEST(InterruptTest, InterruptRemovesTheTemporaryFileAndEndsBySignal) {
    zor::test::TempDir dir;
    const int status = zor::test::RunInChild([&] {
        termios none{};
        InstallInterruptHandlers(-1, none, "");
        zor::sys::AtomicFile copy; // a copy in the middle
        // Death by signal runs no destructors, so the handler itself has to remove the file. A
        // failed setup returns 2, which the check for SIGINT below does not accept.
        if (!copy.open(dir / "ZOR.HLP") || copy.write("half a file") != 11) return 2;
        raise(SIGINT);
        return 0; // not reached
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(zor::test::Names(dir.path()).empty()) << zor::test::Names(dir.path())[0];
}

// The installer on a terminal: whichever signal ends it, the terminal is as it was before
// (keypad mode, the cursor, bold text, the tty modes) and the installer ends by that signal.
TEST(InterruptTest, EverySignalThatEndsTheInstallerGivesTheTerminalBack) {
    zor::test::TempDir pkg;
    const std::vector<int> signals = zor::test::SignalsThatEndAProgram();
    // With an empty list the loop below would check nothing and pass.
    ASSERT_GT(signals.size(), 40u);
    const auto ends = zor::test::EndOnTerminalByEachSignal({ZOR_BINARY_DIR "/zor-install"},
                                                           pkg.path(), "Programmpaket", signals);
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const int sig = signals[i];
        SCOPED_TRACE(strsignal(sig));
        // The results come in the order of the signals, so one index serves both.
        const zor::test::SignalledEnd& end = ends[i];
        ASSERT_TRUE(end.status) << "the installer never showed its greeting";
        EXPECT_TRUE(WIFSIGNALED(*end.status) && WTERMSIG(*end.status) == sig) << *end.status;
        EXPECT_EQ(zor::test::TerminalLeftChanged(end), std::vector<std::string>{});
    }
}

} // namespace
} // namespace install
