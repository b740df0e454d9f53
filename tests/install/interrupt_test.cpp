#include "install/interrupt.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace install {
namespace {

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
    sigaction(SIGINT, &old, nullptr);
}

TEST(InterruptTest, InterruptRemovesTheTemporaryFileAndEndsBySignal) {
    test::TempDir dir;
    std::string temp = dir / ".ZOR.HLP.abcdef";
    test::WriteFile(temp, "half a file");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        termios none{};
        InstallInterruptHandlers(-1, none, "");
        SetTemporaryFile(temp);
        raise(SIGINT);
        _exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_FALSE(std::filesystem::exists(temp));
}

} // namespace
} // namespace install
