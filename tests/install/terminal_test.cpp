// The installer's terminal as ncurses opens it.
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

namespace install {
namespace {

// A terminal that cannot place the cursor, or one the system does not know, gets one line
// in German on stderr and status 1.
TEST(TerminalTest, ATerminalThatCannotPlaceTheCursorIsRefusedInOneLine) {
    for (const char* term : {"TERM=dumb", "TERM=unknown-terminal-xyz"}) {
        SCOPED_TRACE(term);
        const zor::test::TerminalRun run =
            zor::test::RunOnTerminal(ZOR_BINARY_DIR "/zor-install", {term, "HOME=/tmp"});
        ASSERT_TRUE(run.status) << "the installer kept running: " << run.output;
        EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 1) << *run.status;
        EXPECT_TRUE(run.modesKept);
        EXPECT_EQ(run.output, "zor-install kann dieses Terminal nicht bedienen (TERM).\r\n");
    }
}

} // namespace
} // namespace install
