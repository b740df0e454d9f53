#pragma once
// The installer's dialogue, from the greeting to the end, on any Screen.
#include "install/file_operations.h"
#include "install/text_screen.h"

#include <string>

namespace install {

inline constexpr const char* kProgramLine = " zor-install Version 1.0";

struct InstallerSetup {
    std::string sourceDir; // the current directory when the installer starts
    std::string homeDir;
    std::string shell; // the user's login shell, for the choice of the start-up file
};

struct InstallerOutcome {
    // A new login session was asked for: the caller replaces the installer by a login shell.
    bool startLoginShell = false;
    // The screen was cleared for the last words: the shell may go on right below them.
    bool cursorBelowText = false;
    // Package files that could not be copied; the installer then ends with status 1.
    int failedCopies = 0;
};

class Installer {
  public:
    Installer(Screen& screen, InstallerSetup setup);
    InstallerOutcome Run();

    const std::string& target() const { return target_; }
    const StartupFile& startupFile() const { return startup_; }

    // The screen parts, usable on their own.
    static void ShowPromptLines(Screen& s, std::string_view a, std::string_view b,
                                std::string_view c);
    static void DrawSingleFrame(Screen& s, int x1, int y1, int x2, int y2);
    static void DrawDoubleFrame(Screen& s, int x1, int y1, int x2, int y2);
    static bool AskYesNo(Screen& s);

  private:
    void Greeting();
    void ChooseDirectory();
    void CopyPackage();
    InstallerOutcome AskStartupFile();
    InstallerOutcome WithoutTheProgram();
    void TellFailedCopies();
    InstallerOutcome FinishByHand();
    InstallerOutcome AskNewSession();
    InstallerOutcome LastWords();
    void ShowTarget(const std::string& text);

    Screen& s_;
    InstallerSetup setup_;
    StartupFile startup_;
    std::string target_;
    int anchorX_ = 1, anchorY_ = 1;
    int shownLastRow_ = 1; // the last row the shown or typed entry reached
    int failedCopies_ = 0;
    bool programCopied_ = false;
};

} // namespace install
