// The real zor in tmux at 80x25, driven like a user.
#include "support/command_output.h"
#include "support/program_copy.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& cmd) {
    return zor::test::CommandOutput(cmd);
}

std::string Quote(const std::string& s) {
    return zor::test::ShellQuote(s);
}

class Tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(zor::test::TmuxSession::Available()) << "tmux is missing: make setup";
        const std::string built = std::string(ZOR_BINARY_DIR) + "/zor";
        ASSERT_TRUE(fs::exists(built)) << built;
        // A copy beside the test's files, as zor finds its documentation beside itself.
        zor = zor::test::ProgramCopy(built, dir);
    }
    std::string tmux(const std::string& args) { return session.run(args); }
    void start(const std::string& shellCommand) { ASSERT_TRUE(session.start(shellCommand)); }
    std::string screen() { return session.screen(); }
    bool waitFor(const std::string& text) { return session.waitFor(text); }
    bool waitGone(const std::string& text) { return session.waitGone(text); }
    std::string line(int y) { return session.line(y); }

    zor::test::TempDir scratch;
    fs::path dir = scratch.path();
    std::string zor;
    zor::test::TmuxSession session;
};

} // namespace

TEST_F(Tmux, MenuWithF10ThenAltXGivesTheTerminalBack) {
    // Documentation beside the program, so that its error box is not in the way.
    std::ofstream(dir / "ZOR.DOK") << "ZOR\n";
    start("cd " + Quote(dir.string()) + " && " + Quote(zor) +
          "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e -icanon -e echo -e "
          "-echo | tr '\\n' ' '; echo; sleep 30");
    ASSERT_TRUE(waitFor("Über ZOR")) << screen();
    tmux("send-keys Enter");
    ASSERT_TRUE(waitGone("Über ZOR")) << screen();
    EXPECT_EQ(line(0).rfind("  ≡  File  Berechnen  Grafik  Optionen  ", 0), 0u) << line(0);
    // F10 highlights the first title; Enter opens its box.
    tmux("send-keys F10");
    tmux("send-keys Enter");
    ASSERT_TRUE(waitFor("│ Clear desktop │")) << screen();
    EXPECT_NE(line(2).find("│ About"), std::string::npos) << screen();
    // Right arrow goes on to the next menu.
    tmux("send-keys Right");
    ASSERT_TRUE(waitFor("Daten lesen")) << screen();
    tmux("send-keys Escape");
    tmux("send-keys Escape");
    tmux("send-keys M-x");
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
    // The modes are printed after the exit status: wait for them too.
    EXPECT_TRUE(waitFor("icanon echo")) << screen(); // cooked mode again
    std::string s = screen();
    EXPECT_EQ(s.find("Berechnen"), std::string::npos) << s; // off the program's screen
}

TEST_F(Tmux, MouseDragThroughTheMenuToExit) {
    // The documentation the program opens at start-up, beside the program, so that no error
    // box is in the way.
    std::ofstream(dir / "ZOR.DOK") << "ZOR\n";
    start("cd " + Quote(dir.string()) + " && " + Quote(zor) + "; echo EXIT=$?; sleep 30");
    ASSERT_TRUE(waitFor("Über ZOR")) << screen();
    // A click on OK: the face of the default button, row 15.
    tmux("send-keys -H 1b 5b 4d 20 48 30 1b 5b 4d 23 48 30");
    ASSERT_TRUE(waitGone("Über ZOR")) << screen();
    // Press on "File", drag down to "Exit" (row 9), release there.
    tmux("send-keys -H 1b 5b 4d 20 26 21");
    ASSERT_TRUE(waitFor("Daten lesen")) << screen();
    tmux("send-keys -H 1b 5b 4d 40 29 2a");
    tmux("send-keys -H 1b 5b 4d 23 29 2a");
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}

TEST_F(Tmux, SigtermRestoresTheTerminal) {
    std::string pidFile = (dir / "pid").string();
    start("sh -c " + Quote("echo $$ > " + Quote(pidFile) + "; exec " + Quote(zor)) +
          "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e -icanon | tr '\\n' ' ';"
          " echo; sleep 30");
    ASSERT_TRUE(waitFor("Über ZOR")) << screen();
    std::string pid;
    std::ifstream(pidFile) >> pid;
    ASSERT_FALSE(pid.empty());
    Shell("kill -TERM " + pid);
    ASSERT_TRUE(waitFor("EXIT=143")) << screen();
    ASSERT_TRUE(waitFor("icanon")) << screen(); // the modes, printed after the status
    EXPECT_EQ(screen().find("-icanon"), std::string::npos) << screen();
}

// Started by a relative path from a data directory, the program still opens its own
// documentation and help.
TEST_F(Tmux, StartedAsDotDotZorFromADataDirectoryFindsDocumentationAndHelp) {
    for (const char* name : {"ZOR.DOK", "ZOR.HLP"})
        fs::copy_file(fs::path(ZOR_SOURCE_DIR "/package") / name, dir / name);
    fs::create_directories(dir / "daten");
    start("cd " + Quote((dir / "daten").string()) + " && ../zor; echo EXIT=$?; sleep 30");
    ASSERT_TRUE(waitFor("Über ZOR")) << screen();
    tmux("send-keys Enter");
    ASSERT_TRUE(waitFor("Programmdokumentation")) << screen();
    EXPECT_EQ(screen().find("Kann die Programmdokumentation nicht laden"), std::string::npos);
    tmux("send-keys F1");
    ASSERT_TRUE(waitFor("Dieses Fenster zeigt die Programmdokumentation")) << screen();
    tmux("send-keys Escape");
    ASSERT_TRUE(waitGone("Dieses Fenster zeigt")) << screen();
    tmux("send-keys M-x");
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}

// The fitting workflow by hand: data, form, result, saved result and a single value, each
// number as zorfit gives it on the same files.
TEST_F(Tmux, FitWorkflowShowsAndSavesWhatZorfitComputes) {
    std::ofstream(dir / "ZOR.DOK") << "ZOR\n";
    for (const char* name : {"DICHTE", "DICHTE.ZOR"})
        fs::copy_file(fs::path(ZOR_SOURCE_DIR "/package") / name, dir / name);
    const std::string zorfit = std::string(ZOR_BINARY_DIR) + "/zorfit";
    const std::string files =
        Quote((dir / "DICHTE").string()) + " " + Quote((dir / "DICHTE.ZOR").string());
    std::istringstream reference(Shell(Quote(zorfit) + " " + files + " 2>/dev/null"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(reference, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 14u);

    start("cd " + Quote(dir.string()) + " && " + Quote(zor) + "; echo EXIT=$?; sleep 30");
    ASSERT_TRUE(waitFor("Über ZOR")) << screen();
    tmux("send-keys Enter");
    ASSERT_TRUE(waitGone("Über ZOR")) << screen();
    tmux("send-keys F3");
    ASSERT_TRUE(waitFor("Dateiname")) << screen();
    tmux("send-keys DICHTE Enter");
    ASSERT_TRUE(waitFor("21: Zeilen")) << screen();
    tmux("send-keys Enter");
    ASSERT_TRUE(waitGone("21: Zeilen")) << screen();
    // Berechnen > Laden, the form typed without extension; OK computes.
    tmux("send-keys M-b l");
    ASSERT_TRUE(waitFor("Einlesen der Form der Funktion")) << screen();
    tmux("send-keys DICHTE Enter");
    ASSERT_TRUE(waitFor("X1^4")) << screen();
    tmux("send-keys Enter");
    ASSERT_TRUE(waitFor("Ergebnis Ausgabe")) << screen();
    // Inside the frame of the result window, from screen column 2.
    for (int i = 0; i < 14; ++i) {
        const std::string row = line(3 + i);
        const std::size_t inside = row.find("║") + std::string("║").size();
        EXPECT_EQ(row.substr(inside, lines[std::size_t(i)].size()), lines[std::size_t(i)])
            << screen();
    }
    // Berechnen > Ergebnis (speichern): the file zorfit -o writes.
    tmux("send-keys M-b g");
    ASSERT_TRUE(waitFor("Ergebnis Speichern")) << screen();
    tmux("send-keys ergebnis Enter");
    ASSERT_TRUE(waitGone("Ergebnis Speichern")) << screen();
    Shell(Quote(zorfit) + " -o " + Quote((dir / "zorfit.erg").string()) + " " + files +
          " 2>/dev/null");
    const std::string saved = zor::test::ReadFile(dir / "ergebnis.erg");
    EXPECT_EQ(saved, zor::test::ReadFile(dir / "zorfit.erg"));
    EXPECT_FALSE(saved.empty());
    // F9 with the values of the first record.
    tmux("send-keys F9");
    ASSERT_TRUE(waitFor("Einzelwertberechnung")) << screen();
    tmux("send-keys Enter");
    ASSERT_TRUE(waitFor("Einzelwert ")) << screen();
    const std::string first = Shell(Quote(zorfit) + " --single X1=0 " + files + " 2>/dev/null");
    const std::string value = first.substr(first.rfind("f(xi)  = "), 9 + 23);
    EXPECT_NE(screen().find(value), std::string::npos) << value << "\n" << screen();
    tmux("send-keys M-x");
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}
