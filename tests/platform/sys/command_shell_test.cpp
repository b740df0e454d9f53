/*
 * Checks which shell is chosen from COMSPEC and SHELL, and how a program is run and waited for.
 * The fixture saves both variables before each test and restores them afterwards, and the tests
 * write small shell scripts into a temporary directory to stand for the shells. What a script saw
 * is learned from its exit status, a file it writes or the signals it sends back.
 */
#include "platform/sys/command_shell.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {
namespace {

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* v : {"COMSPEC", "SHELL"}) {
            const char* old = std::getenv(v);
            // The value is copied because a later setenv may invalidate getenv's pointer, and the
            // flag tells an unset variable from an empty one.
            saved_.push_back({v, old ? std::string(old) : std::string(), old != nullptr});
        }
    }
    void TearDown() override {
        for (const auto& s : saved_) {
            if (s.present)
                ::setenv(s.name, s.value.c_str(), 1);
            else
                ::unsetenv(s.name);
        }
    }
    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), mode);
        return path;
    }
    struct Saved {
        const char* name;
        std::string value;
        bool present;
    };
    std::vector<Saved> saved_;
    // Declared before dir_, since members are initialised in this order and dir_ takes its path
    // from here.
    const test::TempDir temp_;
    const std::string dir_ = temp_.path();
};

TEST_F(ShellTest, ComspecThenShellThenBinSh) {
    std::string comspec = script("comspec", "exit 0");
    std::string shell = script("shell", "exit 0");
    std::string plain = script("plain", "exit 0", 0644);
    struct Case {
        const char* comspec;
        const char* shell;
        std::string expected;
    };
    // Each row breaks one more candidate: a COMSPEC that cannot be run falls through to SHELL, and
    // if that fails too, /bin/sh is left.
    const Case cases[] = {
        {comspec.c_str(), shell.c_str(), comspec},
        {plain.c_str(), shell.c_str(), shell}, // not executable
        {dir_.c_str(), shell.c_str(), shell},  // a directory
        {"", shell.c_str(), shell},
        {nullptr, shell.c_str(), shell},
        {nullptr, "/nonexistent/sh", "/bin/sh"},
        {nullptr, nullptr, "/bin/sh"},
    };
    for (const Case& c : cases) {
        c.comspec ? ::setenv("COMSPEC", c.comspec, 1) : ::unsetenv("COMSPEC");
        c.shell ? ::setenv("SHELL", c.shell, 1) : ::unsetenv("SHELL");
        EXPECT_EQ(ChooseShell(), c.expected) << (c.comspec ? c.comspec : "-");
    }
}

TEST_F(ShellTest, RunsWithoutArgumentsAndReportsTheStatus) {
    std::string out = dir_ + "/args";
    // $# counts the arguments without the script's own name, so 0 means that nothing was passed.
    std::string prog = script("count", "echo $# > '" + out + "'; exit 3");
    EXPECT_EQ(RunProgramAndWait(prog), 3);
    std::ifstream in(out);
    std::string n;
    in >> n;
    EXPECT_EQ(n, "0");
    // 127 is the status by which shells report a command that was not found.
    EXPECT_EQ(RunProgramAndWait(dir_ + "/missing"), 127);
}

TEST_F(ShellTest, InterruptsReachTheShellNotTheWaitingProgram) {
    // The child sends SIGINT and SIGQUIT to its parent; the parent must survive them and
    // restore its own handlers afterwards.
    struct sigaction mine {
    }, before{}, after{};
    // If SIGINT reached this handler while the program waits, the whole test run would abort.
    // SIGQUIT gets no handler here.
    mine.sa_handler = [](int) { std::abort(); };
    sigemptyset(&mine.sa_mask);
    ::sigaction(SIGINT, &mine, &before);
    std::string prog = script("kill", "kill -INT $PPID; kill -QUIT $PPID; exit 0");
    EXPECT_EQ(RunProgramAndWait(prog), 0);
    ::sigaction(SIGINT, &before, &after);
    // The call above puts the first handler back and fetches the one in force until then, which
    // must be the test's own again.
    EXPECT_EQ(after.sa_handler, mine.sa_handler);
}

} // namespace
} // namespace zor
