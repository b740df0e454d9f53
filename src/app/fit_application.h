#pragma once
// The application object: menu bar, status line, desktop, clock and free-memory views, the
// dispatcher, help on F1 and the desktop commands.
#include "app/command_table.h"
#include "app/tui_ui.h"
#include "platform/tui/frame/gadgets.h"
#include "platform/tui/frame/program.h"
#include "state/program_state.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zor::app {
class EditorMessage;
}

namespace zor {

class GraphicsMode;

// The program cannot start (a graphics driver that cannot be registered): the text is the
// line for stderr, and the program ends with a failure status.
struct StartupFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The application shell's program-wide state.
struct ShellState {
    // The number the next text window gets; incremented before each such window is made.
    std::int16_t WindowCounter = 0;
    // Column and row offsets that stagger new result and single-value windows.
    struct {
        std::int16_t x = 0;
        std::int16_t y = 0;
    } ResultWindowOffset;
    bool HelpInUse = false;
};

class FitApplication : public tui::Program {
  public:
    struct Options {
        bool showAbout = true;         // the About box at start, waiting for its OK
        bool openDocumentation = true; // then the documentation window (cmDocumentation)
        bool smallScreenNotice = true; // a notice when the terminal is below 80x25
        int maxRecords = MaxRecords;   // the data reader's record limit, 0 for none
    };

    explicit FitApplication(tui::Backend& backend) : FitApplication(backend, Options{}) {}
    FitApplication(tui::Backend& backend, Options options);
    ~FitApplication() override;

    void getEvent(tui::Event& event) override;
    void filterEvent(tui::Event& event) override;
    tui::Palette getPalette() const override;
    void handleEvent(tui::Event& event) override;
    void idle() override;
    // Until the clock's next second while it is shown; without end otherwise.
    int idleWaitMs() override;

    // The About box, modal.
    void aboutBox();
    // Closes every window on the desktop if all agree; restarts the numbering either way.
    void clearDesktop();
    void tile();
    void cascade();

    // Runs a command as the dispatcher does; false when it has no handler.
    bool dispatch(tui::Command c);
    // Brings the enabled state of the program's commands in line with the handler table.
    void updateCommandStates();

    // Builds the help window for a help file and context (supplied by the help viewer);
    // the shell runs it modally and disposes of it. Null from the factory: nothing shown.
    std::function<tui::View*(const std::string& helpFile, std::uint16_t helpCtx)> makeHelpWindow;

    // Run first when the application is destroyed (graphics mode is left and its memory
    // released there), in the order added.
    std::vector<std::function<void()>> shutdownHooks;

    // The engine's messages and questions, as message boxes of this interface.
    Ui& ui() { return ui_; }
    // Graphics mode and the plot's display.
    GraphicsMode& graphics() { return *graphics_; }
    // The messages and dialogs of the editor windows, on this program.
    app::EditorMessage& editorMessages() { return *editorMessages_; }

    CommandTable commands;
    ShellState shell;
    ProgramState state; // data, form, fit, results and graph of this run
    tui::ClockView* clock = nullptr;
    tui::HeapView* heap = nullptr;

  protected:
    tui::MenuBar* initMenuBar(tui::Rect r) override;
    tui::StatusLine* initStatusLine(tui::Rect r) override;

  private:
    void showHelp(tui::Event& event);
    // The notice about a terminal below 80x25: at start-up, or after the first resize below
    // it (shown when the program is next idle, if still too small); once a run.
    void smallScreenNotice();
    bool smallNoticeWanted_ = true;
    bool smallNoticeDue_ = false;
    TuiUi ui_{*this};
    std::unique_ptr<app::EditorMessage> editorMessages_;
    std::unique_ptr<GraphicsMode> graphics_;
};

// The menu bar and status line of the program (exposed for tests).
std::shared_ptr<tui::Menu> MakeMainMenu();
std::vector<tui::StatusDef> MakeStatusDefs();

// The About box's text (CP437).
std::string AboutText();

} // namespace zor
