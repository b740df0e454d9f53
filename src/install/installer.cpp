/*
 * Leads the user through the installation on a text screen. Run() fixes the order, since each step
 * relies on members the earlier ones set: Greeting() proposes target_ and records where the input
 * field starts, ChooseDirectory() settles target_, and CopyPackage() counts failures and notes
 * whether the program itself arrived. That note decides whether the start-up file is offered at
 * all. The closing screens return an InstallerOutcome, and a new login session is only requested
 * through it, not started here.
 */
#include "install/installer.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace install {
namespace {

constexpr const char* kLastWords = " Viel Erfolg bei der Arbeit mit dem Programm, Vazizer";
constexpr const char* kAskAgain = " Geben Sie bitte (j) oder (n) ein.";

// The unit may be several bytes long, as "─" is in UTF-8, so the string constructor that repeats
// one char would not do. A count of 0 or less gives an empty string.
std::string Repeat(std::string_view unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

struct FrameChars {
    char32_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

// The border lies just outside the text area. For 5, 15, 75, 20 it covers columns 4 to 75 and rows
// 14 to 20, and the window inside is columns 5 to 74, rows 15 to 19.
void DrawFrame(Screen& s, int x1, int y1, int x2, int y2, const FrameChars& f) {
    for (int x = x1 - 1; x <= x2; ++x) {
        s.putAt(x, y1 - 1, f.horizontal);
        s.putAt(x, y2, f.horizontal);
    }
    for (int y = y1 - 1; y <= y2; ++y) {
        s.putAt(x1 - 1, y, f.vertical);
        s.putAt(x2, y, f.vertical);
    }
    // The corners come last because both line loops have written to these cells.
    s.putAt(x1 - 1, y1 - 1, f.topLeft);
    s.putAt(x2, y1 - 1, f.topRight);
    s.putAt(x1 - 1, y2, f.bottomLeft);
    s.putAt(x2, y2, f.bottomRight);
    // The inner window stays active, so what the caller writes next lands inside the frame.
    s.window(x1, y1, x2 - 1, y2 - 1);
    s.clearWindow();
}

} // namespace

// startup_ is computed from setup_, not from the parameter, which has been moved from by then. So
// setup_ must be initialised first.
Installer::Installer(Screen& screen, InstallerSetup setup)
    : s_(screen), setup_(std::move(setup)),
      startup_(ChooseStartupFile(setup_.homeDir, setup_.shell)) {}

void Installer::ShowPromptLines(Screen& s, std::string_view a, std::string_view b,
                                std::string_view c) {
    s.fullWindow();
    // Leaves three rows below the rule: on 25 rows the rule is row 22 and the texts are in 23 to
    // 25. The full window stays active afterwards, so a caller writing into a frame has to set its
    // window again.
    int rule = s.rows() - 3;
    s.putTextAt(1, rule, Repeat("─", 79));
    std::string_view texts[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        int row = rule + 1 + i;
        // Blanks up to the right edge, so no remnant of a longer earlier prompt stays.
        s.putTextAt(1, row, std::string(static_cast<std::size_t>(s.cols()), ' '));
        s.putTextAt(2, row, texts[i]);
        // Counted in characters, not bytes, so an umlaut takes one column. The cursor ends up
        // behind the third text, in column 2 when that is empty.
        int len = static_cast<int>(Utf8ToUtf32(texts[i]).size());
        s.gotoXY(std::min(2 + len, s.cols()), row);
    }
}

void Installer::DrawSingleFrame(Screen& s, int x1, int y1, int x2, int y2) {
    DrawFrame(s, x1, y1, x2, y2, {U'─', U'│', U'┌', U'┐', U'└', U'┘'});
}

void Installer::DrawDoubleFrame(Screen& s, int x1, int y1, int x2, int y2) {
    DrawFrame(s, x1, y1, x2, y2, {U'═', U'║', U'╔', U'╗', U'╚', U'╝'});
}

// Waits until j or n comes, in either case. Other keys, Escape included, are ignored without a
// message.
bool Installer::AskYesNo(Screen& s) {
    for (;;) {
        s.present();
        Key k = s.readKey();
        if (k.kind != Key::Char) continue;
        if (k.ch == U'j' || k.ch == U'J') return true;
        if (k.ch == U'n' || k.ch == U'N') return false;
    }
}

InstallerOutcome Installer::Run() {
    Greeting();
    ChooseDirectory();
    CopyPackage();
    InstallerOutcome outcome = programCopied_ ? AskStartupFile() : WithoutTheProgram();
    // The closing screens leave this count out of their results, so it is filled in here for all
    // of them.
    outcome.failedCopies = failedCopies_;
    return outcome;
}

void Installer::Greeting() {
    s_.fullWindow();
    s_.setBright(false);
    s_.clearWindow();
    s_.setBright(true);
    s_.writeLine("                     Ctrl Break = Abbruch");
    s_.setBright(false);
    s_.writeLine();
    s_.writeLine(kProgramLine);
    s_.writeLine();
    s_.writeLine(" Installation für das Programmpaket  ZOR");
    s_.writeLine();
    s_.writeLine("     Installation von : " + setup_.sourceDir);
    s_.writeLine("     " + Repeat("─", 32));
    s_.write("     nach : ");
    s_.write("Verzeichnis für das Programm :");
    target_ = ResolveTarget("~/zor", setup_.sourceDir, setup_.homeDir);
    // The field begins right behind the label just written. ShowTarget() and ChooseDirectory()
    // return to this point, so it must be taken before anything else is written.
    anchorX_ = s_.whereX();
    anchorY_ = s_.whereY();
    shownLastRow_ = anchorY_;
    ShowTarget(target_);
    s_.writeLine();
}

void Installer::ShowTarget(const std::string& text) {
    s_.fullWindow();
    // A long path can wrap, so all rows it used are cleared: the first from the anchor on, so that
    // the label stays, the others from column 1.
    for (int row = anchorY_; row <= shownLastRow_; ++row) {
        s_.gotoXY(row == anchorY_ ? anchorX_ : 1, row);
        s_.clearToEndOfRow();
    }
    s_.gotoXY(anchorX_, anchorY_);
    s_.write(text);
    shownLastRow_ = std::max(anchorY_, s_.whereY());
}

void Installer::ChooseDirectory() {
    for (;;) {
        ShowPromptLines(s_,
                        "Sie können ein anderes Verzeichnis wählen oder den Vorschlag akzeptieren.",
                        "Drücken Sie RETURN zur Bestätigung.", "");
        s_.gotoXY(anchorX_, anchorY_);
        s_.present();
        // The proposal stays visible until a key arrives; then the field is emptied for the entry.
        s_.waitForKey();
        ShowTarget("");
        std::string typed = s_.readLine();
        // The typed text may have wrapped further than the proposal did. Noting its last row lets
        // the next ShowTarget() clear all of it.
        shownLastRow_ = std::max(shownLastRow_, s_.whereY() - 1);
        std::string entry = ResolveTarget(typed, setup_.sourceDir, setup_.homeDir);
        // A blank entry takes the current proposal, which is the last entry put up for
        // confirmation, or ~/zor in the first round.
        if (entry.empty()) entry = target_;
        if (TargetRefused(entry)) {
            ShowTarget(target_);
            ShowPromptLines(
                s_, "Das Verzeichnis " + entry,
                "darf weder ' noch : noch Steuerzeichen enthalten. Bitte ein neues wählen !", "");
            s_.present();
            s_.waitForKey();
            continue;
        }
        // Stored before the question, so after a "no" this entry is the next proposal.
        target_ = entry;
        ShowTarget(target_);
        ShowPromptLines(s_, "Eingabe OK (j/n)", "", "");
        if (!AskYesNo(s_)) continue;

        // Succeeds only for a directory that can be entered. A plain file of that name fails here
        // and in mkdir() too, and so gets the message that it cannot be created.
        bool existed = chdir(target_.c_str()) == 0;
        // Every path used later is absolute, so a failed change back does no harm.
        [[maybe_unused]] int back = chdir(setup_.sourceDir.c_str());
        // Creates only the last part of the path; a missing parent makes it fail. For an existing
        // directory it fails as well, but existed is tested first.
        bool created = mkdir(target_.c_str(), 0777) == 0;
        if (existed) {
            ShowPromptLines(s_, "Das Verzeichnis: " + target_ + "  existiert bereits.",
                            "Soll ein neues Verzeichnis gewählt werden? (j/n)", "");
            // Here "yes" means choosing another directory; "no" accepts the existing one.
            if (AskYesNo(s_)) continue;
            return;
        }
        if (!created) {
            ShowPromptLines(s_, "Das Verzeichnis " + target_,
                            "kann nicht erstellt werden. Bitte ein neues wählen !", "");
            s_.present();
            s_.waitForKey();
            continue;
        }
        return;
    }
}

void Installer::CopyPackage() {
    ShowPromptLines(s_, "", "", "");
    DrawSingleFrame(s_, 5, 15, 75, 20);
    for (const char* file : kPackageFiles) {
        std::string source = JoinPath(setup_.sourceDir, file);
        std::string dest = JoinPath(target_, file);
        // A file already in place counts as a success, so installing into the source directory
        // reports no failures.
        if (CopyFile(source, dest, s_) != CopyResult::Failed) {
            // The first package entry is the program itself. Once set, the flag stays set,
            // whatever happens to later files.
            programCopied_ = programCopied_ || std::string_view(file) == kPackageFiles[0];
            continue;
        }
        // A failed file does not end the loop; the rest of the package is still copied after a
        // key.
        ++failedCopies_;
        s_.writeLine("Fehler beim kopieren von: " + source);
        s_.writeLine("                    nach: " + dest);
        ShowPromptLines(s_, "Eine Taste drücken", "", "");
        s_.present();
        s_.readKey();
        ShowPromptLines(s_, "", "", "");
        // ShowPromptLines() switched to the full window, so the area inside the copy frame is set
        // again with the values DrawSingleFrame() used.
        s_.window(5, 15, 74, 19);
        s_.clearWindow();
    }
    s_.writeLine();
}

// How many files are missing, in place of the success the installation is not.
void Installer::TellFailedCopies() {
    s_.writeLine(failedCopies_ == 1 ? " 1 Datei konnte nicht kopiert werden !"
                                    : " " + std::to_string(failedCopies_) +
                                          " Dateien konnten nicht kopiert werden !");
    s_.writeLine(" Die Installation ist unvollständig.");
}

InstallerOutcome Installer::AskStartupFile() {
    const std::string& name = startup_.name;
    DrawDoubleFrame(s_, 7, 5, 74, 20);
    s_.writeLine();
    if (failedCopies_ > 0)
        TellFailedCopies();
    else
        s_.writeLine(" Sie haben das Programm erfolgreich installiert !");
    s_.writeLine();
    s_.writeLine(" Damit Sie das Programm aus einem beliebigen Unterverzeichnis");
    s_.writeLine(" heraus starten können, müssen Sie in der \"PATH\"- Anweisung");
    s_.writeLine(" in Ihrer " + name + " den Pfad: " + target_);
    s_.writeLine(" hinzufügen !");
    s_.writeLine();
    s_.writeLine(" Das Installationsprogramm kann die Änderung in Ihrer");
    s_.writeLine(" " + name + " jetzt für Sie erledigen.");
    std::string question = "   Soll die " + name + " angepasst werden :  ";
    s_.writeLine(question + "(J)a   ?");
    // Blanks as wide as the question put "(N)ein" right under "(J)a", whatever the length of the
    // file name.
    s_.writeLine(std::string(Utf8ToUtf32(question).size(), ' ') + "(N)ein ?");
    s_.write(kAskAgain);
    if (!AskYesNo(s_)) return FinishByHand();

    ExtendResult result = ExtendStartupFile(startup_, target_);
    // A line that was there already is also ok, so that case goes on to the new session like a
    // fresh change.
    if (!result.ok) {
        DrawDoubleFrame(s_, 7, 7, 74, 22);
        s_.writeLine();
        s_.writeLine(" Ihre " + name + " konnte nicht angepasst werden:");
        s_.writeLine(" " + result.error);
        s_.writeLine(" Die Datei ist unverändert geblieben.");
        return FinishByHand();
    }
    return AskNewSession();
}

// A PATH line would name a directory without the program: the start-up file is not offered.
InstallerOutcome Installer::WithoutTheProgram() {
    DrawDoubleFrame(s_, 7, 5, 74, 20);
    s_.writeLine();
    TellFailedCopies();
    s_.writeLine();
    s_.writeLine(std::string(" Das Programm ") + kPackageFiles[0] + " fehlt in " + target_ + ",");
    s_.writeLine(" daher wird die " + startup_.name + " nicht angepasst.");
    return LastWords();
}

// Drawn over the lower part of the current screen, so the explanation or error text at its top
// stays readable.
InstallerOutcome Installer::FinishByHand() {
    DrawSingleFrame(s_, 7, 18, 74, 24);
    s_.writeLine();
    s_.writeLine(std::string(failedCopies_ > 0 ? " Die Installation ist unvollständig! Die "
                                               : " Die Installation ist komplett! Die ") +
                 startup_.name + " müssen ");
    s_.writeLine(" Sie selbst anpassen!");
    s_.writeLine();
    return LastWords();
}

// The key is awaited first, so the previous screen can be read before it is wiped for the
// farewell.
InstallerOutcome Installer::LastWords() {
    s_.present();
    s_.waitForKey();
    s_.fullWindow();
    s_.clearWindow();
    s_.write(kLastWords);
    s_.present();
    return {false, true};
}

InstallerOutcome Installer::AskNewSession() {
    DrawDoubleFrame(s_, 7, 7, 74, 22);
    s_.writeLine();
    s_.writeLine(" Ihre " + startup_.name + " ist nun aktualiesiert!");
    s_.writeLine();
    s_.writeLine(" Damit die Einstellung wirksam wird, muß eine neue Login-Sitzung");
    s_.writeLine(" gestartet werden.");
    s_.writeLine();
    s_.writeLine(" Das Installationsprogramm kann eine neue Login-Sitzung starten:");
    s_.writeLine();
    s_.writeLine("   Soll die Sitzung gestartet werden  :  (J)a   ?");
    s_.writeLine("                                         (N)ein ?");
    s_.write(kAskAgain);
    // Declining needs no undo: the start-up file is already changed and takes effect at the next
    // login.
    if (!AskYesNo(s_)) {
        DrawSingleFrame(s_, 7, 18, 74, 24);
        s_.writeLine();
        s_.writeLine(failedCopies_ > 0 ? " Die Installation ist unvollständig!"
                                       : " Die Installation ist komplett!");
        s_.writeLine();
        return LastWords();
    }
    DrawSingleFrame(s_, 7, 14, 74, 21);
    s_.writeLine();
    s_.setBright(true);
    s_.writeLine(" Drücken Sie eine Taste um die Sitzung zu starten. ");
    s_.writeLine();
    s_.writeLine("         Drücken Sie ESC um abzubrechen");
    s_.writeLine();
    s_.writeLine(kLastWords);
    s_.setBright(false);
    s_.present();
    Key k = s_.readKey();
    // Escape is the last chance to stay in the current session; any other key requests the new
    // one.
    if (k.kind == Key::Escape) return {false, false};
    return {true, false};
}

} // namespace install
