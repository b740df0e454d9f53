// The exit handler in a child process: what it writes and how the process ends.
#include "app/exit_handler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace zor;

namespace {

struct Outcome {
    int status;
    std::string output;
};

Outcome RunChild(const std::function<void()>& body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        InstallExitHandler();
        body();
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {status, out};
}

void Throw() {
    throw std::runtime_error("boom");
}
void ThrowThroughNoexcept() noexcept {
    Throw();
}

} // namespace

TEST(ExitHandler, RunTimeErrorsReportAndFail) {
    const std::function<void()> faults[] = {
        [] { ::raise(SIGSEGV); }, [] { ::raise(SIGFPE); },        [] { ::raise(SIGBUS); },
        [] { std::abort(); },     [] { ThrowThroughNoexcept(); },
    };
    for (const auto& fault : faults) {
        Outcome o = RunChild(fault);
        ASSERT_TRUE(WIFEXITED(o.status)) << o.status;
        EXPECT_EQ(WEXITSTATUS(o.status), 1);
        // Cleared screen, an empty line, the message, an empty line.
        EXPECT_NE(
            o.output.find("\033[2J\nDas Programm konnte nicht fehlerfrei beendet werden.\n\n"),
            std::string::npos)
            << o.output;
    }
}

TEST(ExitHandler, TerminationSignalsEndWithTheSignal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        Outcome o = RunChild([sig] { ::raise(sig); });
        ASSERT_TRUE(WIFSIGNALED(o.status)) << sig;
        EXPECT_EQ(WTERMSIG(o.status), sig);
        EXPECT_EQ(o.output.find("Das Programm"), std::string::npos);
    }
}

TEST(ExitHandler, NormalEndIsUntouched) {
    Outcome o = RunChild([] {});
    ASSERT_TRUE(WIFEXITED(o.status));
    EXPECT_EQ(WEXITSTATUS(o.status), 0);
    EXPECT_EQ(o.output, "");
}

// Programs started from zor (the command shell, a print command) must get the standard
// SIGPIPE behaviour, or `ls | head` in the shell reports broken pipes.
TEST(ExitHandler, ChildProgramsGetTheStandardBrokenPipeSignal) {
    Outcome o = RunChild([] {
        execl("/bin/sh", "sh", "-c", "grep '^SigIgn:' /proc/self/status",
              static_cast<char*>(nullptr));
        _exit(127);
    });
    ASSERT_TRUE(WIFEXITED(o.status));
    ASSERT_EQ(WEXITSTATUS(o.status), 0) << o.output;
    auto colon = o.output.find(':');
    ASSERT_NE(colon, std::string::npos) << o.output;
    unsigned long long ignored = std::stoull(o.output.substr(colon + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0U) << o.output;
}

// zor itself still survives a write to a closed pipe and sees the error instead.
TEST(ExitHandler, BrokenPipeIsAnErrorNotTheEnd) {
    Outcome o = RunChild([] {
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        close(fds[0]);
        ssize_t w = write(fds[1], "x", 1);
        _exit(w < 0 && errno == EPIPE ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(o.status)) << o.status;
    EXPECT_EQ(WEXITSTATUS(o.status), 0);
}
