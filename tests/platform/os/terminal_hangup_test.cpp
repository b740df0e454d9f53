/*
 * Checks how the end of an input is recognised and how the process then ends. InputHasEnded judges
 * a descriptor as it is now, and HangUpWatch reports the end only after repeated empty reads.
 * EndAsHungUp ends its process, so it runs in a child whose wait status is examined.
 */
#include "platform/os/terminal_hangup.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor::sys {
namespace {

// What the rule makes of an input: ended only when it is ready with nothing to read.
TEST(HangUpTest, EndedInputIsReadyWithNothingWaiting) {
    // An open writer with nothing sent, no writer left, and an unread byte.
    int quiet[2], closed[2], waiting[2];
    ASSERT_EQ(::pipe(quiet), 0);
    ASSERT_EQ(::pipe(closed), 0);
    ASSERT_EQ(::pipe(waiting), 0);
    ::close(closed[1]);
    ASSERT_EQ(::write(waiting[1], "\xc3", 1), 1); // half a character, not the end
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_FALSE(InputHasEnded(pty.slave)) << "a terminal nobody types on";
    pty.closeMaster();
    EXPECT_TRUE(InputHasEnded(pty.slave)) << "a terminal whose other side is gone";
    EXPECT_FALSE(InputHasEnded(quiet[0]));
    EXPECT_TRUE(InputHasEnded(closed[0]));
    EXPECT_FALSE(InputHasEnded(waiting[0]));
    const int null = ::open("/dev/null", O_RDONLY);
    EXPECT_TRUE(InputHasEnded(null)) << "end of file";
    ::close(null);
    // closed[1] is missing here because it was closed above.
    for (int fd : {quiet[0], quiet[1], closed[0], waiting[0], waiting[1]})
        ::close(fd);
}

TEST(HangUpTest, ThreeEmptyReadsInARowAreTheEnd) {
    const int null = ::open("/dev/null", O_RDONLY);
    int quiet[2];
    ASSERT_EQ(::pipe(quiet), 0);
    HangUpWatch watch;
    EXPECT_FALSE(watch.emptyRead(null));
    EXPECT_FALSE(watch.emptyRead(null));
    watch.reset(); // a key came in between
    EXPECT_FALSE(watch.emptyRead(null));
    EXPECT_FALSE(watch.emptyRead(null));
    // An input that has not ended restarts the count: two empty reads came before it, yet three
    // more are needed after it.
    EXPECT_FALSE(watch.emptyRead(quiet[0])); // merely interrupted
    EXPECT_FALSE(watch.emptyRead(null));
    EXPECT_FALSE(watch.emptyRead(null));
    EXPECT_TRUE(watch.emptyRead(null));
    for (int fd : {null, quiet[0], quiet[1]})
        ::close(fd);
}

TEST(HangUpTest, EndsAsOnAHangUpEvenWhenItIsIgnored) {
    int status = test::RunInChild([]() -> int { EndAsHungUp(); });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    status = test::RunInChild([]() -> int {
        // An ignored SIGHUP cannot kill the child, so it must exit by itself, with the status a
        // shell reports for that signal: 128 + 1 = 129.
        std::signal(SIGHUP, SIG_IGN);
        EndAsHungUp();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGHUP) << status;
}

} // namespace
} // namespace zor::sys
