#pragma once
// The mouse options: double-click speed and swapped buttons.
#include "platform/tui/frame/dialog.h"

namespace zor::tui {

class Program;
class ScrollBar;
class CheckBoxes;

// The double-click time of a speed from 1 (slow) to 20 (fast), and back.
int DoubleClickMsForSpeed(int speed);
int SpeedForDoubleClickMs(int ms);

// The speed takes effect while the dialog runs; Cancel restores the earlier time. The
// reverse-buttons box is data of the caller (reverseButtons()/setReverseButtons()).
class MouseDialog : public Dialog {
  public:
    explicit MouseDialog(Program& program);

    Command execute() override;
    void handleEvent(Event& event) override;

    bool reverseButtons() const;
    void setReverseButtons(bool reverse);

    ScrollBar* speed = nullptr;
    CheckBoxes* reverse = nullptr;

  private:
    Program& program_;
    int savedMs_;
};

} // namespace zor::tui
