// The installed layout, as cmake --install (and so make install and the Debian package) makes
// it: the programs work from there and an installed zor finds its help and documentation from
// any directory.
#include "support/command_output.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using zor::test::CommandOutput;
using zor::test::ReadFile;
using zor::test::ShellQuote;
using zor::test::TempDir;

const char* const kPrograms[] = {"zor", "zorfit", "zor-install"};

class Installed : public ::testing::Test {
  protected:
    // One installation for all the tests.
    static void SetUpTestSuite() {
        prefix_ = std::make_unique<TempDir>();
        const std::string command = ShellQuote(ZOR_CMAKE_COMMAND) + " --install " +
                                    ShellQuote(ZOR_BINARY_DIR) + " --prefix " +
                                    ShellQuote(prefix_->path()) + " >/dev/null 2>&1 && echo ok";
        installed_ = CommandOutput(command) == "ok\n";
    }
    static void TearDownTestSuite() { prefix_.reset(); }
    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

    static std::string At(const std::string& path) { return prefix_->path() + "/" + path; }
    // man as a user runs it, with the installation's pages on its search path.
    static std::string Man(const std::string& args) {
        return CommandOutput("MANPATH=" + ShellQuote(At("share/man")) +
                             " LC_ALL=C.UTF-8 MANWIDTH=80 man " + args + " 2>&1");
    }

    static std::unique_ptr<TempDir> prefix_;
    static bool installed_;
};

std::unique_ptr<TempDir> Installed::prefix_;
bool Installed::installed_ = false;

TEST_F(Installed, LayoutHoldsProgramsFilesManPagesAndCopyright) {
    for (const std::string program : kPrograms) {
        struct stat st;
        ASSERT_EQ(::stat(At("bin/" + program).c_str(), &st), 0) << program;
        EXPECT_EQ(st.st_mode & 0777, 0755u) << program;
        for (const std::string dir : {"man1", "de/man1"}) {
            const std::string page = At("share/man/" + dir + "/" + program + ".1.gz");
            const std::string built = std::string(ZOR_BINARY_DIR) + "/man/" +
                                      (dir == "man1" ? "" : "de/") + program + ".1";
            EXPECT_EQ(CommandOutput("gzip -dc " + ShellQuote(page)), ReadFile(built)) << page;
        }
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(ZOR_SOURCE_DIR "/package")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(ReadFile(At("share/zor/" + name)), ReadFile(entry.path().string())) << name;
        ++files;
    }
    EXPECT_EQ(zor::test::Names(At("share/zor")).size(), files);
    EXPECT_NE(ReadFile(At("share/doc/zor/copyright")).find("Files: *"), std::string::npos);
    EXPECT_NE(CommandOutput("gzip -dc " + ShellQuote(At("share/doc/zor/changelog.gz")))
                  .find("zor (" ZOR_VERSION ")"),
              std::string::npos);
}

TEST_F(Installed, ManFindsThePagesInBothLanguages) {
    for (const std::string program : kPrograms) {
        EXPECT_EQ(Man("-w " + program), At("share/man/man1/" + program + ".1.gz") + "\n");
        EXPECT_EQ(Man("-L de -w " + program), At("share/man/de/man1/" + program + ".1.gz") + "\n");
    }
    EXPECT_NE(Man("zorfit").find("zorfit - the ZOR least-squares fit"), std::string::npos);
    EXPECT_NE(Man("-L de zorfit").find("zorfit - die Ausgleichsrechnung von ZOR"),
              std::string::npos);
}

// The installed zorfit on an installed sample gives the installed result file byte for byte.
TEST_F(Installed, ZorfitFitsAnInstalledSample) {
    TempDir work;
    const std::string result = work / "DICHTE.ERG";
    const zor::test::ProgramRun run = zor::test::RunProgram(
        At("bin/zorfit"), {"-o", result, At("share/zor/DICHTE"), At("share/zor/DICHTE.ZOR")}, work);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(result), ReadFile(At("share/zor/DICHTE.ERG")));
}

// Started from a directory of the user's, with nothing of ZOR in it: the documentation opens
// at start-up, F1 shows the help, and Shift+F1 opens the documentation again.
TEST_F(Installed, ZorFromAnotherDirectoryOpensHelpAndDocumentation) {
    ASSERT_TRUE(zor::test::TmuxSession::Available()) << "tmux is missing: make setup";
    TempDir work;
    zor::test::TmuxSession tmux;
    ASSERT_TRUE(tmux.start("cd " + ShellQuote(work.path()) + " && " + ShellQuote(At("bin/zor")) +
                           "; echo EXIT=$?; sleep 30"));
    ASSERT_TRUE(tmux.waitFor("Über ZOR")) << tmux.lastScreen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("Programmdokumentation")) << tmux.lastScreen();
    EXPECT_NE(tmux.screen().find("share/zor/ZOR.DOK"), std::string::npos) << tmux.lastScreen();
    tmux.keys("F1");
    ASSERT_TRUE(tmux.waitFor("Dieses Fenster zeigt die Programmdokumentation"))
        << tmux.lastScreen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.waitGone("Dieses Fenster zeigt")) << tmux.lastScreen();
    tmux.keys("M-F3");
    ASSERT_TRUE(tmux.waitGone("Programmdokumentation")) << tmux.lastScreen();
    tmux.keys("S-F1");
    ASSERT_TRUE(tmux.waitFor("Programmdokumentation")) << tmux.lastScreen();
    tmux.keys("M-F3");
    ASSERT_TRUE(tmux.waitGone("Programmdokumentation")) << tmux.lastScreen();
    // On the empty desktop F1 shows the help's first topic.
    tmux.keys("F1");
    ASSERT_TRUE(tmux.waitFor("ZOR passt eine Funktion, die linear")) << tmux.lastScreen();
    EXPECT_EQ(tmux.screen().find("kann nicht"), std::string::npos) << tmux.lastScreen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.waitGone("ZOR passt eine Funktion")) << tmux.lastScreen();
    tmux.keys("M-x");
    EXPECT_TRUE(tmux.waitFor("EXIT=0")) << tmux.lastScreen();
}

} // namespace
