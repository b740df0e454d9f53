// zor-install on a terminal that goes away without a hang-up signal: it must end, not read
// nothing for ever at full speed.
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace install {
namespace {

TEST(HangUpTest, VanishedTerminalEndsTheInstaller) {
    zor::test::TempDir home;
    const std::string program = std::string(ZOR_BINARY_DIR) + "/zor-install";
    zor::test::PtyPair pty(80, 25);
    ASSERT_TRUE(pty.ok());
    const pid_t child = zor::test::StartOnTerminal(pty, [&] {
        if (::chdir(home.path().c_str()) != 0) ::_exit(126);
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    });
    ASSERT_GT(child, 0);
    // Waiting for the first key, at the directory prompt.
    ASSERT_TRUE(pty.waitFor("RETURN", 5000)) << pty.output;
    ::close(pty.slave); // ours; the child has its own
    pty.slave = -1;
    const auto gone = std::chrono::steady_clock::now();
    pty.closeMaster();
    // A second is what it takes; more is allowed for a busy machine.
    const std::optional<int> status = zor::test::WaitForChild(child, 5000);
    ASSERT_TRUE(status) << "still running: it spins on the vanished terminal";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - gone);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
    RecordProperty("milliseconds", int(took.count()));
}

} // namespace
} // namespace install
