// The exit handler in a child process: what it writes and how the process ends.
#include "app/exit_handler.h"
#include "platform/os/atomic_file.h"
#include "platform/os/ending_signals.h"
#include "support/child_process.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// A fault is a run-time error: reported, and the program ends by its signal; an exception
// nobody catches ends with status 1.
TEST(ExitHandler, RunTimeErrorsReportAndFail) {
    const struct {
        std::function<void()> fault;
        int signal; // 0: exit status 1
    } faults[] = {
        {[] { ::raise(SIGSEGV); }, SIGSEGV}, {[] { ::raise(SIGFPE); }, SIGFPE},
        {[] { ::raise(SIGBUS); }, SIGBUS},   {[] { std::abort(); }, SIGABRT},
        {[] { ThrowThroughNoexcept(); }, 0},
    };
    for (const auto& f : faults) {
        Outcome o = RunChild(f.fault);
        if (f.signal == 0) {
            ASSERT_TRUE(WIFEXITED(o.status)) << o.status;
            EXPECT_EQ(WEXITSTATUS(o.status), 1);
        } else {
            ASSERT_TRUE(WIFSIGNALED(o.status)) << o.status;
            EXPECT_EQ(WTERMSIG(o.status), f.signal);
        }
        // Cleared screen, an empty line, the message, an empty line.
        EXPECT_NE(
            o.output.find("\033[2J\nDas Programm konnte nicht fehlerfrei beendet werden.\n\n"),
            std::string::npos)
            << o.output;
    }
}

// Every other signal that would end zor ends it by that signal, without the report, and no
// file half written stays behind.
TEST(ExitHandler, TerminationSignalsEndWithTheSignal) {
    zor::test::TempDir dir;
    for (int sig : zor::test::SignalsThatEndAProgram()) {
        if (sig == SIGPIPE || sys::IsFaultSignal(sig)) continue;
        Outcome o = RunChild([sig, &dir] {
            sys::AtomicFile file;
            if (!file.open(dir / "r.erg") || file.write("halb") != 4) _exit(2);
            ::raise(sig);
        });
        ASSERT_TRUE(WIFSIGNALED(o.status)) << sig;
        EXPECT_EQ(WTERMSIG(o.status), sig);
        EXPECT_EQ(o.output.find("Das Programm"), std::string::npos);
        EXPECT_TRUE(zor::test::Names(dir.path()).empty()) << sig;
    }
}

// A terminal that cannot place the cursor, or one the system does not know, gets one line
// in German on stderr and status 1 instead of a screen nobody sees.
TEST(ExitHandler, ATerminalThatCannotPlaceTheCursorIsRefusedInOneLine) {
    for (const char* term : {"TERM=dumb", "TERM=unknown-terminal-xyz"}) {
        SCOPED_TRACE(term);
        const zor::test::TerminalRun run = zor::test::RunOnTerminal(ZOR_BINARY_DIR "/zor", {term});
        ASSERT_TRUE(run.status) << "zor kept running: " << run.output;
        EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 1) << *run.status;
        EXPECT_TRUE(run.modesKept);
        EXPECT_EQ(run.output, "zor: kein benutzbares Terminal (TERM prüfen)\r\n");
    }
}

// Standard output a file, no terminal at all: the same line and status, not a screen written
// into the file and an end by SIGHUP at the end of the input.
TEST(ExitHandler, NoTerminalAtAllIsRefusedInOneLine) {
    zor::test::TempDir dir;
    const zor::test::ProgramRun run = zor::test::RunProgram(ZOR_BINARY_DIR "/zor", {}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zor: kein benutzbares Terminal (TERM prüfen)\n");
}

// zor itself on a terminal: whichever signal ends it, the terminal is as it was before (keypad
// mode, mouse reports, the cursor, colours, the alternate screen, the tty modes), and the
// program ends by that signal. A broken pipe is a failed write and does not end zor.
TEST(ExitHandler, EverySignalThatEndsZorGivesTheTerminalBack) {
    zor::test::TempDir dir;
    std::vector<int> signals = zor::test::SignalsThatEndAProgram();
    signals.erase(std::remove(signals.begin(), signals.end(), SIGPIPE), signals.end());
    ASSERT_GT(signals.size(), 40u);
    const auto ends = zor::test::EndOnTerminalByEachSignal({ZOR_BINARY_DIR "/zor"}, dir.path(),
                                                           "erechnen", signals);
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const int sig = signals[i];
        SCOPED_TRACE(strsignal(sig));
        const zor::test::SignalledEnd& end = ends[i];
        ASSERT_TRUE(end.status) << "zor never showed its menu";
        EXPECT_TRUE(WIFSIGNALED(*end.status) && WTERMSIG(*end.status) == sig) << *end.status;
        EXPECT_EQ(zor::test::TerminalLeftChanged(end), std::vector<std::string>{});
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
