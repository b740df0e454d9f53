#pragma once
// Fixed texts of a dialog: static text and labels.
#include "platform/tui/core/view.h"

#include <string>

namespace zor::tui {

// A text that cannot be selected. "\r" breaks a line, long lines wrap, and character 3 at
// the start of a line centres it (see LayoutText).
class StaticText : public View {
  public:
    StaticText(const Rect& bounds, std::string text); // CP437
    void draw() override;
    Palette getPalette() const override;
    virtual std::string getText() const { return text_; }
    void setText(std::string text);

  protected:
    std::string text_;
};

// The caption of a control: its ~x~ letter (Alt+letter, or the letter alone where no input
// line has the focus) or a click selects the linked control, and it is highlighted while
// that control has the focus. Without a link it is a plain caption.
class Label : public StaticText {
  public:
    Label(const Rect& bounds, std::string text, View* link);
    void draw() override;
    void handleEvent(Event& event) override;
    Palette getPalette() const override;

    View* link;
    bool light = false;

  private:
    void focusLink(Event& event);
};

// True when the key event means the hot key `hot` (upper case letter or digit): Alt with it
// at any time, or the character alone while the owner delivers the event after the focused
// control (which then did not want it) or when `focused` says the key is ours anyway.
bool IsHotKey(const Event& event, unsigned char hot, const Group* owner, bool focused);

} // namespace zor::tui
