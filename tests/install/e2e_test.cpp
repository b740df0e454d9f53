// zor-install as a user runs it: in a terminal (tmux), with a temporary home and package.
#include "install/file_operations.h"
#include "support/command_output.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace install {
namespace {

using zor::test::ReadFile;
using zor::test::ShellQuote;
using zor::test::TempDir;
using zor::test::WriteFile;

// The session as these tests use it: WaitFor fails the test when the text never comes and
// returns the screen that showed it.
class Tmux {
  public:
    void Start(const std::string& command, int rows) {
        ASSERT_TRUE(session_.start("bash -c " + ShellQuote(command), 80, rows));
    }
    void Keys(const std::string& keys) const { session_.keys(keys); }
    void WaitGone(const std::string& text) const {
        if (!session_.waitGone(text, 10000))
            ADD_FAILURE() << "still shown: " << text << "\n--- screen ---\n"
                          << session_.lastScreen();
    }
    std::string WaitFor(const std::string& text) const {
        if (!session_.waitFor(text, 10000))
            ADD_FAILURE() << "never shown: " << text << "\n--- screen ---\n"
                          << session_.lastScreen();
        return session_.lastScreen();
    }

  private:
    zor::test::TmuxSession session_;
};

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(zor::test::TmuxSession::Available()) << "tmux is missing: make setup";
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
        int i = 0;
        for (const char* f : kPackageFiles) {
            std::string data = std::string("file ") + f + "\n" + std::string(1000u * ++i, 'z');
            WriteFile(pkg / f, data);
        }
        chmod((pkg / "zor").c_str(), 0755);
        // Stands in for the user's login shell: proves how it was started and that the
        // start-up file puts the target on the PATH.
        WriteFile(tools / "fake-shell",
                  "#!/bin/sh\n{ echo \"args=$*\"; . \"$HOME/.profile\"; echo \"path=$PATH\"; } > " +
                      (home / "marker") + "\n");
        chmod((tools / "fake-shell").c_str(), 0755);
    }
    std::string Command(const std::string& after, const std::string& locale = "C.UTF-8") const {
        return "cd " + ShellQuote(pkg.path()) + " && env HOME=" + ShellQuote(home.path()) +
               " SHELL=" + ShellQuote(tools / "fake-shell") + " LC_ALL=" + locale + " " +
               ShellQuote(program) + "; " + after;
    }

    const std::string program = std::string(ZOR_BINARY_DIR) + "/zor-install";
    TempDir pkg, home, tools;
    Tmux tmux;
};

TEST_F(EndToEndTest, InstallsExtendsTheProfileAndStartsALoginShell) {
    const std::string before = "# the user's own settings\nexport EDITOR=vi\n";
    WriteFile(home / ".profile", before);
    tmux.Start(Command("echo EXIT=$?; sleep 60"), 24);

    std::string first = tmux.WaitFor("Drücken Sie RETURN zur Bestätigung.");
    EXPECT_NE(first.find("Installation von : " + pkg.path()), std::string::npos) << first;
    EXPECT_NE(first.find("Verzeichnis für das Programm :" + (home / "zor")), std::string::npos);
    tmux.Keys("Enter");
    tmux.WaitFor("Eingabe OK (j/n)");
    // Alt+j, an arrow and a function key are no answer: the n behind them is the first, and
    // it leads back to the choice of the directory, with nothing typed into it.
    tmux.Keys("M-j Up F5 M-n n");
    tmux.WaitGone("Eingabe OK (j/n)");
    tmux.WaitFor("Drücken Sie RETURN zur Bestätigung.");
    EXPECT_FALSE(std::filesystem::exists(home / "zor"));
    tmux.Keys("Enter");
    tmux.WaitFor("Eingabe OK (j/n)");
    tmux.Keys("j");
    std::string done = tmux.WaitFor("Soll die .profile angepasst werden");
    EXPECT_NE(done.find("Sie haben das Programm erfolgreich installiert !"), std::string::npos);
    EXPECT_EQ(done.find("Fehler beim kopieren"), std::string::npos);
    // Neither x nor Escape answers, nor the arrow, whether it comes after the Escape or the
    // installer reads the two as one key: the j is the answer.
    tmux.Keys("x Escape");
    tmux.Keys("Up j");
    tmux.WaitFor("Soll die Sitzung gestartet werden");
    tmux.Keys("j");
    tmux.WaitFor("Drücken Sie ESC um abzubrechen");
    tmux.Keys("Enter");
    std::string end = tmux.WaitFor("EXIT=0");
    // No alternate screen: the last frame stays above the shell.
    EXPECT_NE(end.find("Drücken Sie ESC um abzubrechen"), std::string::npos) << end;

    for (const char* f : kPackageFiles)
        EXPECT_EQ(ReadFile(home / "zor/" + f), ReadFile(pkg / f)) << f;
    struct stat st;
    ASSERT_EQ(stat((home / "zor/zor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(ReadFile(home / ".profile"), before + PathLine(home / "zor") + "\n");
    EXPECT_EQ(ReadFile(home / ".profile.bak"), before);
    std::string marker = ReadFile(home / "marker");
    EXPECT_NE(marker.find("args=-l\n"), std::string::npos) << marker;
    EXPECT_NE(marker.find(":" + (home / "zor") + "\n"), std::string::npos) << marker;
}

// A file that could not be copied is no success for the calling shell either.
TEST_F(EndToEndTest, FilesNotCopiedEndWithStatusOne) {
    std::filesystem::remove(pkg / "readme");
    tmux.Start(Command("echo EXIT=$?; sleep 60"), 25);
    tmux.WaitFor("Drücken Sie RETURN zur Bestätigung.");
    tmux.Keys("Enter");
    tmux.WaitFor("Eingabe OK (j/n)");
    tmux.Keys("j");
    tmux.WaitFor("Eine Taste drücken");
    tmux.Keys("x");
    tmux.WaitFor("1 Datei konnte nicht kopiert werden !");
    tmux.Keys("n");
    tmux.WaitFor("Sie selbst anpassen!");
    tmux.Keys("q");
    tmux.WaitFor("EXIT=1");
}

TEST_F(EndToEndTest, LastKeyIsLeftForTheShell) {
    tmux.Start(Command("read -r -n1 k; echo; echo KEY=$k; sleep 60"), 25);
    tmux.WaitFor("Drücken Sie RETURN zur Bestätigung.");
    tmux.Keys("Enter");
    tmux.WaitFor("Eingabe OK (j/n)");
    tmux.Keys("j");
    tmux.WaitFor("Soll die .profile angepasst werden");
    tmux.Keys("n");
    tmux.WaitFor("Sie selbst anpassen!");
    tmux.Keys("q");
    std::string end = tmux.WaitFor("KEY=q");
    EXPECT_NE(end.find(" Viel Erfolg bei der Arbeit mit dem Programm, Vazizer"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home / ".profile"));
}

TEST_F(EndToEndTest, UmlautsAndLinesShowWithoutAUtf8Locale) {
    tmux.Start(Command("sleep 60", "C"), 25);
    // The line is drawn after the heading: wait for it, not for the heading.
    std::string shown = tmux.WaitFor("     ────────────────────────────────\n");
    EXPECT_NE(shown.find("Installation für das Programmpaket  ZOR"), std::string::npos) << shown;
}

TEST_F(EndToEndTest, CtrlCEndsAtOnceWithTheTerminalRestored) {
    // The shell around it survives the interrupt, to show what is left behind.
    tmux.Start("trap : INT; " +
                   Command("echo RC=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e "
                           "-icanon -e -echo; echo DONE; sleep 60"),
               25);
    tmux.WaitFor("Drücken Sie RETURN zur Bestätigung.");
    tmux.Keys("C-c");
    std::string end = tmux.WaitFor("DONE");
    EXPECT_NE(end.find("RC=130"), std::string::npos) << end;
    EXPECT_NE(end.find("\nicanon\n"), std::string::npos) << end;
    EXPECT_NE(end.find("\necho\n"), std::string::npos) << end;
    EXPECT_NE(end.find("Installation von"), std::string::npos) << "the screen stays";
    EXPECT_FALSE(std::filesystem::exists(home / "zor"));
}

} // namespace
} // namespace install

namespace install {
namespace {

struct LastKeyCase {
    const char* name;
    const char* key; // as tmux send-keys names it
    bool newSession;
};

class LastQuestionTest : public EndToEndTest, public ::testing::WithParamInterface<LastKeyCase> {};

// Escape alone ends the installer; an arrow or an Alt key (which start with ESC too) are
// other keys and start the session.
TEST_P(LastQuestionTest, OnlyEscapeOfItsOwnCancels) {
    tmux.Start(Command("echo EXIT=$?; sleep 60"), 25);
    tmux.WaitFor("Drücken Sie RETURN zur Bestätigung.");
    tmux.Keys("Enter");
    tmux.WaitFor("Eingabe OK (j/n)");
    tmux.Keys("j");
    tmux.WaitFor("Soll die .profile angepasst werden");
    tmux.Keys("j");
    tmux.WaitFor("Soll die Sitzung gestartet werden");
    tmux.Keys("j");
    tmux.WaitFor("Drücken Sie ESC um abzubrechen");
    tmux.Keys(GetParam().key);
    std::string end = tmux.WaitFor("EXIT=0");
    EXPECT_EQ(std::filesystem::exists(home / "marker"), GetParam().newSession) << end;
    EXPECT_NE(end.find("Drücken Sie ESC um abzubrechen"), std::string::npos) << end;
}

INSTANTIATE_TEST_SUITE_P(Keys, LastQuestionTest,
                         ::testing::Values(LastKeyCase{"escape", "Escape", false},
                                           LastKeyCase{"alt_x", "M-x", true},
                                           LastKeyCase{"arrow", "Up", true},
                                           LastKeyCase{"letter", "q", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace install
