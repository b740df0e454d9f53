// Edits a new file in the real program inside tmux, saves it twice with F2 and checks the
// bytes on disk and the backup.
#include "support/command_output.h"
#include "support/program_copy.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using zor::test::ReadFile;

// The fixture gives each test its own scratch directory and tmux session. Keys go in through
// tmux() without any answer, so a test waits for text on the screen, or for bytes on disk, before
// it sends keys that depend on the step before.
class TmuxEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(zor::test::TmuxSession::Available()) << "tmux is missing: make setup";
        std::ofstream(dir_ + "/ZOR.DOK") << "Dokumentation\n";
    }
    std::string tmux(const std::string& args) { return session.run(args); }
    std::string screen() { return session.screen(); }
    bool waitFor(const std::string& text) { return session.waitFor(text); }
    // Polls up to 100 times with pauses of 50 ms, about five seconds, because another process does
    // the saving. Comparing the whole content means a missing or partly written file just leads to
    // another round.
    bool waitForFile(const std::string& path, const std::string& bytes) {
        for (int i = 0; i < 100; ++i) {
            if (ReadFile(path) == bytes) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    zor::test::TempDir scratch;
    // Built from scratch, so it must stay declared after it. The session comes last and is
    // therefore destroyed first, while the directory still exists.
    std::string dir_ = scratch.path();
    zor::test::TmuxSession session;
};

TEST_F(TmuxEditor, NewFileSavedTwiceKeepsTheFirstVersionAsBackup) {
    ASSERT_EQ(::access(ZOR_BINARY_DIR "/zor", X_OK), 0);
    // Beside the documentation, which it opens at start-up.
    const std::string zor = zor::test::ProgramCopy(ZOR_BINARY_DIR "/zor", dir_);
    // With exec the program takes the place of the shell, so no shell is left to keep the session
    // alive once the program ends; the last check relies on that.
    ASSERT_TRUE(session.start("cd " + zor::test::ShellQuote(dir_) +
                              " && TERM=xterm-256color exec " + zor::test::ShellQuote(zor)));
    ASSERT_TRUE(waitFor("Version 1.0")) << screen();
    tmux("send-keys Enter");
    ASSERT_TRUE(waitFor("Dokumentation")) << screen();
    tmux("send-keys M-e");
    ASSERT_TRUE(waitFor("Dateiname")) << screen();
    // The -l flag sends the text as literal characters, so tmux does not look it up as a key name.
    tmux("send-keys -l neu.txt");
    tmux("send-keys Enter");
    ASSERT_TRUE(waitFor("/neu.txt")) << screen();
    tmux("send-keys -l 'Zeile eins'");
    tmux("send-keys Enter");
    tmux("send-keys -l 'zwei'");
    ASSERT_TRUE(waitFor("zwei")) << screen();
    tmux("send-keys F2");
    std::string file = dir_ + "/neu.txt";
    ASSERT_TRUE(waitForFile(file, "Zeile eins\nzwei")) << ReadFile(file) << screen();
    EXPECT_NE(::access((dir_ + "/neu.BAK").c_str(), F_OK), 0) << "nothing to back up yet";
    tmux("send-keys Enter");
    tmux("send-keys -l 'drei ä'");
    ASSERT_TRUE(waitFor("drei ä")) << screen();
    tmux("send-keys F2");
    // The typed ä must arrive as its two UTF-8 bytes, C3 A4.
    ASSERT_TRUE(waitForFile(file, "Zeile eins\nzwei\ndrei \xc3\xa4")) << ReadFile(file) << screen();
    // Read without waiting: the backup has to be in place by the time the new text is on disk.
    EXPECT_EQ(ReadFile(dir_ + "/neu.BAK"), "Zeile eins\nzwei");
    tmux("send-keys M-x");
    for (int i = 0; i < 100 && session.alive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(session.alive()) << "Alt+X ends the program without a question: the text is saved";
}

} // namespace
