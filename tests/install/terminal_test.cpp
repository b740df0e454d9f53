// The installer's terminal as ncurses opens it.
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace install {
namespace {

// A terminal that cannot place the cursor, or one the system does not know, gets one line
// in German on stderr and status 1.
TEST(TerminalTest, ATerminalThatCannotPlaceTheCursorIsRefusedInOneLine) {
    for (const char* term : {"TERM=dumb", "TERM=unknown-terminal-xyz"}) {
        SCOPED_TRACE(term);
        zor::test::PtyPair pty;
        ASSERT_TRUE(pty.ok());
        termios before{}, after{};
        ::tcgetattr(pty.slave, &before);
        const std::string program = ZOR_BINARY_DIR "/zor-install";
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        char* const env[] = {const_cast<char*>(term), const_cast<char*>("HOME=/tmp"), nullptr};
        const pid_t pid = zor::test::StartOnTerminal(pty, [&] { ::execve(argv[0], argv, env); });
        pty.waitFor("\n", 5000);
        const std::optional<int> status = zor::test::WaitForChild(pid, 5000);
        pty.waitFor("\x01never\x01", 100);
        ASSERT_TRUE(status) << "the installer kept running: " << pty.output;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
        ::tcgetattr(pty.slave, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(pty.output, "zor-install kann dieses Terminal nicht bedienen (TERM).\r\n");
    }
}

} // namespace
} // namespace install
