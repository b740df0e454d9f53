// Edits a new file in the real program inside tmux, saves it twice with F2 and checks the
// bytes on disk and the backup.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

class TmuxEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
        socket_ = "zor_aux_edit_" + std::to_string(::getpid());
        dir_ = ::testing::TempDir() + socket_;
        ::mkdir(dir_.c_str(), 0755);
        std::ofstream(dir_ + "/ZOR.DOK") << "Dokumentation\n";
    }
    void TearDown() override {
        if (socket_.empty()) return;
        tmux("kill-server");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string tmux(const std::string& args) {
        return Capture("tmux -L " + socket_ + " " + args + " 2>/dev/null");
    }
    std::string screen() { return tmux("capture-pane -p"); }
    bool waitFor(const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool waitForFile(const std::string& path, const std::string& bytes) {
        for (int i = 0; i < 100; ++i) {
            if (Slurp(path) == bytes) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string socket_, dir_;
};

TEST_F(TmuxEditor, NewFileSavedTwiceKeepsTheFirstVersionAsBackup) {
    std::string zor = ZOR_BINARY_DIR "/zor";
    ASSERT_EQ(::access(zor.c_str(), X_OK), 0) << zor;
    tmux("-f /dev/null new-session -d -x 80 -y 25 -c '" + dir_ + "' 'TERM=xterm-256color exec " +
         zor + "'");
    ASSERT_TRUE(waitFor("Version 1.0")) << screen();
    tmux("send-keys Enter");
    ASSERT_TRUE(waitFor("Dokumentation")) << screen();
    tmux("send-keys M-e");
    ASSERT_TRUE(waitFor("Dateiname")) << screen();
    tmux("send-keys -l neu.txt");
    tmux("send-keys Enter");
    ASSERT_TRUE(waitFor("/neu.txt")) << screen();
    tmux("send-keys -l 'Zeile eins'");
    tmux("send-keys Enter");
    tmux("send-keys -l 'zwei'");
    ASSERT_TRUE(waitFor("zwei")) << screen();
    tmux("send-keys F2");
    std::string file = dir_ + "/neu.txt";
    ASSERT_TRUE(waitForFile(file, "Zeile eins\nzwei")) << Slurp(file) << screen();
    EXPECT_NE(::access((dir_ + "/neu.BAK").c_str(), F_OK), 0) << "nothing to back up yet";
    tmux("send-keys Enter");
    tmux("send-keys -l 'drei ä'");
    ASSERT_TRUE(waitFor("drei ä")) << screen();
    tmux("send-keys F2");
    ASSERT_TRUE(waitForFile(file, "Zeile eins\nzwei\ndrei \xc3\xa4")) << Slurp(file) << screen();
    EXPECT_EQ(Slurp(dir_ + "/neu.BAK"), "Zeile eins\nzwei");
    tmux("send-keys M-x");
    std::string alive = "tmux -L " + socket_ + " has-session 2>/dev/null";
    for (int i = 0; i < 100 && std::system(alive.c_str()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(std::system(alive.c_str()), 0)
        << "Alt+X ends the program without a question: the text is saved";
}

} // namespace
