/*
 * Runs the installer against a screen held in memory, with the keys queued beforehand, and checks
 * three results: the text on the screen, the files on disk and the returned outcome. Every test
 * gets its own source directory filled with small package files and its own home, which is also
 * where the proposed target lies. A run ends either by returning or by OutOfKeys once the queue is
 * empty, so a test stops the dialog at a chosen question by typing no further. Texts that later
 * steps wipe are looked up in the pictures taken at each wait for a key.
 */
#include "install/installer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace install {
namespace {

using zor::test::ReadFile;
using zor::test::TempDir;
using zor::test::WriteFile;

// Keeps a picture of the screen each time the installer waits for the keyboard.
class RecordingScreen : public HeadlessScreen {
  public:
    using HeadlessScreen::HeadlessScreen;
    // The picture is taken before the base class is called, so it is kept even when that call
    // throws OutOfKeys.
    Key readKey() override {
        snapshots.push_back(Dump());
        return HeadlessScreen::readKey();
    }
    void waitForKey() override {
        snapshots.push_back(Dump());
        HeadlessScreen::waitForKey();
    }
    // Rows count from 1 and each ends in a newline, so a search for text plus "\n" also checks
    // that nothing follows it on its row.
    std::string Dump() const {
        std::string all;
        for (int r = 1; r <= rows(); ++r)
            all += rowText(r) + "\n";
        return all;
    }
    // The last picture that shows `text`.
    std::string Showing(const std::string& text) const {
        // Searches from the newest picture back. With no match the result is empty, which makes an
        // EXPECT_FALSE(Contains(...)) on it pass for nothing, so pair such a check with one that
        // must find something.
        for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it)
            if (it->find(text) != std::string::npos) return *it;
        return "";
    }
    // The oldest match shows a question as it first appeared, before later keys changed the
    // screen.
    std::string FirstShowing(const std::string& text) const {
        for (const std::string& s : snapshots)
            if (s.find(text) != std::string::npos) return s;
        return "";
    }
    // Counts pictures, not occurrences: a text that stays up over two waits counts twice, and one
    // that came and went between waits counts 0.
    int CountShowing(const std::string& text) const {
        int n = 0;
        for (const std::string& s : snapshots)
            n += s.find(text) != std::string::npos;
        return n;
    }
    // Oldest first. Nothing empties it between runs, so a test that runs the installer twice and
    // counts or searches must clear it or rely on the newest match.
    std::vector<std::string> snapshots;
};

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

class InstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With a null buffer getcwd allocates the string itself, hence the free. TearDown goes
        // back to this directory before the temporary directories are destroyed.
        char* cwd = getcwd(nullptr, 0);
        cwd_ = cwd;
        free(cwd);
        // Each file holds its own name, so a copy that lands under the wrong name is noticed. The
        // mode of zor is set explicitly because a test compares the mode of its copy.
        for (const char* f : kPackageFiles)
            WriteFile(src / f, std::string("contents of ") + f);
        chmod((src / "zor").c_str(), 0755);
    }
    void TearDown() override { EXPECT_EQ(chdir(cwd_.c_str()), 0); }

    InstallerSetup Options() const { return {src.path(), home.path(), "/bin/sh"}; }
    std::string Target() const { return home / "zor"; }

    // Runs until the keys run out; the screen tells where it stopped.
    void RunOutOfKeys() {
        Installer installer(screen, Options());
        EXPECT_THROW(installer.Run(), HeadlessScreen::OutOfKeys);
    }
    // One key may be left over: a key that merely ends the program is waited for but not read. Two
    // or more mean that the dialog asked fewer questions than the test answered.
    InstallerOutcome RunToEnd() {
        Installer installer(screen, Options());
        InstallerOutcome o = installer.Run();
        EXPECT_TRUE(screen.keys.empty() || screen.keys.size() == 1) << "keys left over";
        return o;
    }
    std::string Anchored() const { return screen.rowText(9); }
    std::string Prompt(int line) const { return screen.rowText(screen.rows() - 3 + line); }

    TempDir src, home;
    RecordingScreen screen{80, 24};
    std::string cwd_;
};

// First prompt line while a directory is being asked for; finding it at the end of a run shows
// that the installer is back at that question.
constexpr const char* kAsk =
    "Sie können ein anderes Verzeichnis wählen oder den Vorschlag akzeptieren.";

TEST_F(InstallerTest, GreetingShowsSourceAndProposalAndWaitsAtTheAnchor) {
    RunOutOfKeys();
    EXPECT_EQ(screen.rowText(1), "                     Ctrl Break = Abbruch");
    EXPECT_TRUE(screen.cell(22, 1).bright);
    EXPECT_FALSE(screen.cell(2, 3).bright);
    EXPECT_EQ(screen.rowText(3), kProgramLine);
    EXPECT_EQ(screen.rowText(5), " Installation für das Programmpaket  ZOR");
    EXPECT_EQ(screen.rowText(7), "     Installation von : " + src.path());
    EXPECT_EQ(screen.rowText(8), "     ────────────────────────────────");
    EXPECT_EQ(Anchored(), "     nach : Verzeichnis für das Programm :" + Target());
    EXPECT_EQ(screen.rowText(21), std::string(Utf32ToUtf8(std::u32string(79, U'─'))));
    EXPECT_EQ(Prompt(1), std::string(" ") + kAsk);
    EXPECT_EQ(Prompt(2), " Drücken Sie RETURN zur Bestätigung.");
    EXPECT_EQ(Prompt(3), "");
    // The label fills columns 1 to 42, so column 43 is the first character of the proposal: typing
    // starts on top of it.
    EXPECT_EQ(screen.absoluteColumn(), 43);
    EXPECT_EQ(screen.absoluteRow(), 9);
}

TEST_F(InstallerTest, DirectoryEntries) {
    struct Case {
        std::u32string keys;
        std::string shown; // at the anchor when the entry is asked for again
    } cases[] = {
        {U"\nn", Target()},                       // RETURN alone keeps the proposal
        {U"   \nn", Target()},                    // so do blanks
        {U"sub\nn", src / "sub"},                 // a relative entry is taken in the source
        {U"~/bin/zorx\x08\nn", home / "bin/zor"}, // the home; Backspace edits
        {U"/opt/x\nn/opt/y\nn", "/opt/y"},        // the latest entry is the value
    };
    // Each entry is followed by n, which rejects it at "Eingabe OK", and the keys run out when the
    // directory is asked for again. The pictures pile up over the cases, but Showing takes the
    // newest.
    for (const Case& c : cases) {
        screen.keys.clear();
        for (char32_t k : c.keys)
            screen.press(k == U'\n'  ? Key{Key::Enter}
                         : k == 0x08 ? Key{Key::Backspace}
                                     : Key::character(k));
        RunOutOfKeys();
        EXPECT_EQ(Anchored(), "     nach : Verzeichnis für das Programm :" + c.shown);
        EXPECT_EQ(Prompt(1), std::string(" ") + kAsk);
        // The newline after the path proves that nothing of a longer proposal remains behind a
        // shorter entry.
        EXPECT_TRUE(Contains(screen.Showing("Eingabe OK (j/n)"), ":" + c.shown + "\n"));
        // Nothing may be created before the entry is confirmed with j.
        EXPECT_FALSE(std::filesystem::exists(c.shown));
    }
}

TEST_F(InstallerTest, ExistingDirectoryIsOfferedAgainOrUsed) {
    // As the target exists, a third question follows RETURN and the confirming j; there j asks for
    // another directory and n installs into this one.
    std::filesystem::create_directory(Target());
    screen.type(U"\njj"); // yes, choose another one
    RunOutOfKeys();
    std::string asked = screen.Showing("existiert bereits.");
    EXPECT_TRUE(Contains(asked, " Das Verzeichnis: " + Target() + "  existiert bereits.\n"));
    EXPECT_TRUE(Contains(asked, " Soll ein neues Verzeichnis gewählt werden? (j/n)\n"));
    EXPECT_EQ(Prompt(1), std::string(" ") + kAsk);

    screen.keys.clear();
    screen.snapshots.clear();
    screen.type(U"\njn"); // no: install into it
    RunOutOfKeys();
    EXPECT_EQ(ReadFile(Target() + "/DICHTE.ERG"), "contents of DICHTE.ERG");
}

TEST_F(InstallerTest, DirectoryThatCannotBeCreatedAsksAgainKeepingTheKey) {
    screen.type(U"/nonexistent-zor-parent/zor\nj");
    // The first z both ends the failure report and starts the new entry, which is therefore "zz"
    // and not "z"; n then rejects it, so it stays at the anchor.
    screen.type(U"zz\nn");
    RunOutOfKeys();
    std::string failed = screen.Showing("kann nicht erstellt werden");
    EXPECT_TRUE(Contains(failed, " Das Verzeichnis /nonexistent-zor-parent/zor\n"));
    EXPECT_TRUE(Contains(failed, " kann nicht erstellt werden. Bitte ein neues wählen !\n"));
    // The key that ended the report is the first of the next entry.
    EXPECT_EQ(Anchored(), "     nach : Verzeichnis für das Programm :" + (src / "zz"));
}

TEST_F(InstallerTest, TargetThatCannotStandOnThePathIsRefused) {
    // The target is written to .profile between single quotes as a part of PATH, where ' would end
    // the quoting and : would split the directory in two.
    screen.type(U"it's\n");
    screen.type(U"a:b\n");
    RunOutOfKeys();
    std::string refused = screen.Showing("Das Verzeichnis " + (src / "a:b"));
    EXPECT_TRUE(Contains(refused,
                         " darf weder ' noch : noch Steuerzeichen enthalten. Bitte ein neues "
                         "wählen !\n"));
    EXPECT_TRUE(Contains(screen.Showing("Das Verzeichnis " + (src / "it's")), "darf weder"));
    // A refused entry does not replace the proposal, and the refusal comes before the confirming
    // question.
    EXPECT_EQ(Anchored(), "     nach : Verzeichnis für das Programm :" + Target());
    EXPECT_EQ(screen.CountShowing("Eingabe OK"), 0);
    EXPECT_FALSE(std::filesystem::exists(src / "it's"));
}

TEST_F(InstallerTest, ProposalUnderAHomeWithAColonIsRefusedToo) {
    std::filesystem::create_directory(home / "x:y");
    screen.type(U"\n");
    // Built by hand because Options() names the plain home. RETURN alone accepts a proposal that
    // contains the colon, so the check must cover more than typed text.
    Installer installer(screen, {src.path(), home / "x:y", "/bin/sh"});
    EXPECT_THROW(installer.Run(), HeadlessScreen::OutOfKeys);
    EXPECT_TRUE(Contains(screen.Showing("darf weder"), " Das Verzeichnis " + (home / "x:y/zor")));
    EXPECT_EQ(screen.CountShowing("Eingabe OK"), 0);
}

// Each file that could not be copied is reported as it fails; the end does not call the
// installation a success but says how many files are missing, and the installer's status
// tells it too. The start-up file is still offered, as zor itself is there.
TEST_F(InstallerTest, MissingFilesAreReportedOneByOneAndTheEndCountsThem) {
    std::filesystem::remove(src / "DEMO2");
    std::filesystem::remove(src / "readme");
    screen.type(U"\nj");
    screen.type(U"xy"); // one key for each report
    screen.type(U"qn"); // q is no answer; no, the start-up file is left to the user
    screen.type(U"k");  // the key that ends it stays unread
    InstallerOutcome o = RunToEnd();
    EXPECT_FALSE(o.startLoginShell);
    EXPECT_TRUE(o.cursorBelowText);
    EXPECT_EQ(o.failedCopies, 2);

    EXPECT_EQ(screen.CountShowing(" Eine Taste drücken\n"), 2);
    // The newest report is the one for readme; DEMO2 failed before it.
    std::string report = screen.Showing("Eine Taste drücken");
    EXPECT_TRUE(Contains(report, "│Fehler beim kopieren von: " + (src / "readme")));
    EXPECT_TRUE(Contains(report, "│                    nach: " + (home / "zor/readme")));
    EXPECT_FALSE(Contains(report, "DEMO2")) << "the log is cleared after each report";

    EXPECT_EQ(screen.CountShowing("erfolgreich"), 0);
    std::string done = screen.FirstShowing("nicht kopiert"); // as the question is asked
    EXPECT_TRUE(Contains(done, "║ 2 Dateien konnten nicht kopiert werden !"));
    EXPECT_TRUE(Contains(done, "║ Die Installation ist unvollständig."));
    EXPECT_TRUE(Contains(done, "║ in Ihrer .profile den Pfad: " + Target() + " "));
    EXPECT_TRUE(Contains(done, "║   Soll die .profile angepasst werden :  (J)a   ?"));
    // Counts bytes from the preceding newline, not screen columns; the two marks compare well
    // because their rows begin with the same frame character. On the first row rfind gives npos
    // and the unsigned subtraction wraps: a mark at offset 3 yields 4, counted from 1 as on other
    // rows.
    auto column = [&](const std::string& mark) {
        std::size_t at = done.find(mark);
        return at == std::string::npos ? at : at - done.rfind('\n', at);
    };
    // Without this check two missing marks would both give npos and count as aligned.
    EXPECT_NE(column("(N)ein ?"), std::string::npos);
    EXPECT_EQ(column("(J)a"), column("(N)ein ?")) << "(N) stands under (J)";

    std::string byHand = screen.Showing("selbst anpassen");
    EXPECT_TRUE(Contains(byHand, "│ Die Installation ist unvollständig! Die .profile müssen "));
    EXPECT_EQ(screen.CountShowing("komplett"), 0);
    EXPECT_EQ(screen.rowText(1), " Viel Erfolg bei der Arbeit mit dem Programm, Vazizer");
    for (int r = 2; r <= 24; ++r)
        EXPECT_EQ(screen.rowText(r), "");
    EXPECT_EQ(screen.keys.size(), 1u);

    for (const char* f : kPackageFiles) {
        if (std::string(f) == "DEMO2" || std::string(f) == "readme") {
            EXPECT_FALSE(std::filesystem::exists(Target() + "/" + f));
        } else {
            EXPECT_EQ(ReadFile(Target() + "/" + f), std::string("contents of ") + f);
        }
    }
    struct stat st;
    ASSERT_EQ(stat((Target() + "/zor").c_str(), &st), 0);
    // The copy has to keep the execute bits, or the installed program could not be started.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(std::filesystem::exists(home / ".profile"));
}

// Without zor itself in the target the start-up file is not offered: a PATH line would name a
// directory without the program.
TEST_F(InstallerTest, WithoutTheProgramTheStartupFileIsNotOffered) {
    std::filesystem::remove(src / "zor");
    screen.type(U"\nj");
    screen.type(U"x"); // the report
    screen.type(U"j"); // no question to answer: the key that ends it
    InstallerOutcome o = RunToEnd();
    EXPECT_FALSE(o.startLoginShell);
    EXPECT_EQ(o.failedCopies, 1);
    EXPECT_EQ(screen.CountShowing("angepasst werden"), 0);
    std::string done = screen.Showing("nicht kopiert");
    EXPECT_TRUE(Contains(done, "║ 1 Datei konnte nicht kopiert werden !"));
    EXPECT_TRUE(Contains(done, "║ Die Installation ist unvollständig."));
    EXPECT_TRUE(Contains(done, "║ Das Programm zor fehlt in " + Target() + ","));
    EXPECT_TRUE(Contains(done, "║ daher wird die .profile nicht angepasst."));
    EXPECT_EQ(screen.rowText(1), " Viel Erfolg bei der Arbeit mit dem Programm, Vazizer");
    EXPECT_FALSE(std::filesystem::exists(home / ".profile"));
    EXPECT_EQ(screen.keys.size(), 1u);
}

TEST_F(InstallerTest, StartupFileExtendedAndNewSessionStarted) {
    WriteFile(home / ".profile", "umask 022\n");
    screen.type(U"\nj");
    // Escape, Other, x and Y answer nothing. The capital J then answers the .profile question just
    // as j would, the next j the session question, and Enter the final prompt.
    screen.press(Key{Key::Escape});
    screen.press(Key{Key::Other});
    screen.type(U"xYJ"); // only j or n answer
    screen.type(U"j");
    screen.press(Key{Key::Enter});
    InstallerOutcome o = RunToEnd();
    EXPECT_TRUE(o.startLoginShell);
    // The old text stays and one line is added. $PATH stands in double quotes to be expanded at
    // login, the target in single quotes to be taken literally.
    EXPECT_EQ(ReadFile(home / ".profile"), "umask 022\nPATH=\"$PATH\":'" + Target() + "'\n");
    EXPECT_EQ(ReadFile(home / ".profile.bak"), "umask 022\n");

    std::string updated = screen.FirstShowing("aktualiesiert");
    for (const char* line : {"║ Ihre .profile ist nun aktualiesiert!",
                             "║ Damit die Einstellung wirksam wird, muß eine neue Login-Sitzung",
                             "║ gestartet werden.",
                             "║ Das Installationsprogramm kann eine neue Login-Sitzung starten:",
                             "║   Soll die Sitzung gestartet werden  :  (J)a   ?",
                             "║                                         (N)ein ?",
                             "║ Geben Sie bitte (j) oder (n) ein."})
        EXPECT_TRUE(Contains(updated, line)) << line;
    std::string last = screen.Showing("Drücken Sie ESC");
    EXPECT_TRUE(Contains(last, "│ Drücken Sie eine Taste um die Sitzung zu starten. "));
    EXPECT_TRUE(Contains(last, "│ Viel Erfolg bei der Arbeit mit dem Programm, Vazizer"));
    EXPECT_TRUE(screen.cell(9, 15).bright);
}

TEST_F(InstallerTest, EscapeAtTheLastQuestionEndsWithTheScreenKept) {
    screen.type(U"\njjj");
    screen.press(Key{Key::Escape});
    InstallerOutcome o = RunToEnd();
    EXPECT_FALSE(o.startLoginShell);
    EXPECT_FALSE(o.cursorBelowText);
    EXPECT_TRUE(Contains(screen.Dump(), "│         Drücken Sie ESC um abzubrechen"));
    // Escape only declines the session; the .profile written before it stays, here created from
    // nothing.
    EXPECT_EQ(ReadFile(home / ".profile"), "PATH=\"$PATH\":'" + Target() + "'\n");
}

TEST_F(InstallerTest, NoNewSessionEndsWithTheLastWords) {
    screen.type(U"\njjnk");
    InstallerOutcome o = RunToEnd();
    EXPECT_FALSE(o.startLoginShell);
    EXPECT_TRUE(Contains(screen.Showing("komplett"), "│ Die Installation ist komplett!"));
    EXPECT_EQ(screen.rowText(1), " Viel Erfolg bei der Arbeit mit dem Programm, Vazizer");
}

TEST_F(InstallerTest, FailedRewriteIsReportedInPlaceOfTheSuccess) {
    // A directory in the place of the file makes the rewrite fail even for root, whom file
    // permissions would not stop.
    std::filesystem::create_directory(home / ".profile");
    // After the failed rewrite no session is offered, so k already ends the program.
    screen.type(U"\njjk");
    InstallerOutcome o = RunToEnd();
    EXPECT_FALSE(o.startLoginShell);
    std::string report = screen.Showing("konnte nicht");
    EXPECT_TRUE(Contains(report, "║ Ihre .profile konnte nicht angepasst werden:"));
    EXPECT_TRUE(Contains(report, "║ " + (home / ".profile") + ": "));
    EXPECT_TRUE(Contains(report, "║ Die Datei ist unverändert geblieben."));
    EXPECT_FALSE(Contains(report, "aktualiesiert"));
    EXPECT_TRUE(Contains(report, "│ Die Installation ist komplett! Die .profile müssen "));
    EXPECT_TRUE(std::filesystem::is_directory(home / ".profile"));
}

TEST_F(InstallerTest, SourceAsTargetKeepsTheFilesInPlace) {
    // The source exists, so j confirms it and n keeps it as the target; the next n declines the
    // .profile change.
    screen.type(Utf8ToUtf32(src.path()) + U"\njn");
    screen.type(U"nk");
    RunToEnd();
    EXPECT_EQ(screen.CountShowing("Eine Taste drücken"), 0);
    for (const char* f : kPackageFiles)
        EXPECT_EQ(ReadFile(src / f), std::string("contents of ") + f);
    // An equal count shows that copying the files onto themselves left no temporary or backup file
    // behind.
    EXPECT_EQ(zor::test::Names(src.path()).size(), kPackageFiles.size());
}

} // namespace
} // namespace install
