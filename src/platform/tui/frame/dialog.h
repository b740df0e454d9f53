#pragma once
// The dialog base: a modal window of controls.
#include "platform/tui/frame/window.h"

namespace zor::tui {

// A modal window with its own frame colours (the dialog palette). Escape and cmCancel end it
// with cmCancel; Enter broadcasts cmDefault to the default button; cmOK, cmCancel, cmYes and
// cmNo end it while it runs modally. Before it closes with any command but cmCancel, every
// control's valid() is asked in Tab order; the first that refuses keeps the focus.
class Dialog : public Window {
  public:
    Dialog(const Rect& bounds, std::string title);

    Palette getPalette() const override;
    void handleEvent(Event& event) override;
    bool valid(Command command) override;
    // Opens on the first control that is not a button; records histories on success.
    Command execute() override;
};

} // namespace zor::tui
