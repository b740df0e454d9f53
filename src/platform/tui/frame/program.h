#pragma once
// The program: the top group that owns the screen, the desktop, menu bar and status line, and
// runs the event loop.
#include "platform/tui/core/backend.h"
#include "platform/tui/core/group.h"
#include "platform/tui/core/root.h"
#include "platform/tui/frame/desktop.h"
#include "platform/tui/frame/menu.h"
#include "platform/tui/frame/status.h"

#include <deque>

namespace zor::tui {

class Program : public Group, public Root {
  public:
    // Uses the backend (not owned) for the whole life of the program. The derived class
    // calls initViews() in its constructor, so that its initMenuBar/initStatusLine/
    // initDesktop overrides are used.
    explicit Program(Backend& backend);
    ~Program() override;

    // Runs the event loop until cmQuit is accepted (every view's valid(cmQuit)).
    void run();
    // Runs p modally (see Group::execView) inside the program.
    Command execView(View* p) override;
    Point modalArea() const override;
    std::uint8_t shadowAttr() const override;

    void getEvent(Event& event) override;
    void putEvent(const Event& event) override;
    void handleEvent(Event& event) override;
    // Called when no event is waiting, once after the events that came and then whenever
    // the wait for the next one ends without one: status line and command-set broadcast.
    virtual void idle();
    // How long the loop may wait for the next event before idle() has work again; -1 for as
    // long as it takes. A program with a clock waits until the clock's next second: an idle
    // program wakes for nothing else.
    virtual int idleWaitMs() { return -1; }
    // Sees every event fresh from the terminal (mouse buttons already swapped), before the
    // status line does; may clear it. A press it clears takes its drag and release along.
    virtual void filterEvent(Event& event) { (void)event; }
    Palette getPalette() const override;
    std::uint16_t getHelpCtx() override;

    // The application palette of the current colour mode, changeable at run time.
    AppPalette& appPalette() { return palettes_[static_cast<int>(colorMode)]; }
    AppPalette& appPalette(ColorMode m) { return palettes_[static_cast<int>(m)]; }
    void setColorMode(ColorMode m);
    ColorMode colorMode;

    // Gives the terminal back (command shell) and takes it again with a full repaint.
    void suspend();
    void resume();
    // Graphics mode (Backend::enterPicture): the screen is brought up to date first; leaving
    // repaints everything at the terminal's size of then.
    void enterPicture(std::string_view removal);
    void leavePicture();

    // Repaints now and brings the terminal up to date (long operations call this so that
    // their progress shows).
    void flushScreen() override;
    void invalidate() override { dirty_ = true; }
    Screen& screen() override { return screen_; }
    Backend& backend() override { return backend_; }
    // The view whose modal loop runs now (the program itself when none other).
    View* topView() const override { return topView_; }
    void setTopView(View* v) override { topView_ = v; }

    // The command set is the root's (a view's own calls ask its root, which is this one).
    using Root::commandEnabled;
    using Root::disableCommand;
    using Root::disableCommands;
    using Root::enableCommand;
    using Root::enableCommands;
    using Root::getCommands;
    using Root::setCommands;

    Desktop* deskTop = nullptr;
    MenuBar* menuBar = nullptr;
    StatusLine* statusLine = nullptr;

    // Mouse settings (the mouse dialog changes them).
    bool mouseReverse = false;
    int doubleClickMs = 400;
    int repeatDelayMs = 400; // first auto-repeat after, then every repeatRateMs
    int repeatRateMs = 60;

  protected:
    void initViews();
    virtual MenuBar* initMenuBar(Rect r);
    virtual StatusLine* initStatusLine(Rect r);
    virtual Desktop* initDesktop(Rect r);
    // The screen size changed: reflow the views.
    virtual void screenResized(Point newSize);
    Root* asRoot() override { return this; }

  private:
    friend class Group;
    friend class View;
    friend class MenuBar;
    void repaint();
    void repaintAll();
    void placeCursor();
    bool translateStatusKey(Event& event);
    Backend& backend_;
    Screen screen_;
    bool dirty_ = true;
    std::deque<Event> pending_; // put events, handed out first, in order
    View* topView_ = nullptr;
    AppPalette palettes_[3];
    // Mouse tracking for auto-repeat and double clicks.
    bool buttonDown_ = false;
    Point lastMouse_;
    std::uint8_t lastButtons_ = 0;
    std::uint64_t nextRepeat_ = 0;
    std::uint64_t lastPressTime_ = 0;
    Point lastPressWhere_{-1, -1};
    bool inStatusLine_ = false;
    bool idleSinceInput_ = false; // idle() ran after the last event
    bool ignoringPress_ = false;
};

} // namespace zor::tui
