/*
 * Sets the program's double-click time from a scroll bar, writing each change straight through so
 * it can be tried while the dialog is open. The bar holds a speed of 1 to 20, and two functions
 * convert between that and milliseconds. Keys move the bar in handleEvent(), while the bar's
 * change broadcast updates the time. The reverse box only holds its state for the caller to read.
 */
#include "platform/tui/dialogs/mouse_dialog.h"

#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/cluster.h"
#include "platform/tui/widgets/scroll_bar.h"
#include "platform/tui/widgets/static_text.h"

#include <algorithm>

namespace zor::tui {

int DoubleClickMsForSpeed(int speed) {
    // Higher speeds mean shorter times: speed 1 gives 1000 ms, speed 20 gives 50 ms.
    return (21 - std::clamp(speed, 1, 20)) * 50;
}

int SpeedForDoubleClickMs(int ms) {
    // Adding 25 rounds to the nearest step: 480 ms gives 505 / 50 = 10, so speed 11, which stands
    // for 500 ms.
    return std::clamp(21 - (ms + 25) / 50, 1, 20);
}

MouseDialog::MouseDialog(Program& program)
    : Dialog(Rect(0, 0, 34, 12), "Mouse options"), program_(program),
      savedMs_(program.doubleClickMs) {
    options |= ofCentered;
    speed = new ScrollBar(Rect(3, 4, 31, 5));
    speed->options |= ofSelectable;
    speed->setParams(SpeedForDoubleClickMs(savedMs_), 1, 20, 5, 1);
    insert(speed);
    insert(new Label(Rect(2, 2, 31, 3), "~M~ouse double click", speed));
    insert(new StaticText(Rect(3, 3, 31, 4), "Slow      Medium       Fast"));
    reverse = new CheckBoxes(Rect(3, 6, 31, 7), {"~R~everse mouse buttons"});
    insert(reverse);
    insert(new Button(Rect(7, 9, 17, 11), "O~K~", cmOK, bfDefault));
    insert(new Button(Rect(19, 9, 29, 11), "Cancel", cmCancel, bfNormal));
    speed->select();
}

bool MouseDialog::reverseButtons() const {
    return reverse->value & 1U;
}

void MouseDialog::setReverseButtons(bool on) {
    reverse->value = on ? 1U : 0U;
    reverse->drawView();
}

void MouseDialog::handleEvent(Event& event) {
    Dialog::handleEvent(event);
    // The speed bar takes the arrows while it has the focus.
    if (event.what == evKeyDown && current == speed) {
        int v = speed->value;
        switch (event.keyDown.keyCode) {
        case kbLeft:
            --v;
            break;
        case kbRight:
            ++v;
            break;
        case kbHome:
            v = speed->minVal;
            break;
        case kbEnd:
            v = speed->maxVal;
            break;
        default:
            return;
        }
        speed->setValue(std::clamp(v, speed->minVal, speed->maxVal));
        clearEvent(event);
        return;
    }
    if (event.what == evBroadcast && event.message.command == cmScrollBarChanged &&
        event.message.infoPtr == speed)
        program_.doubleClickMs = DoubleClickMsForSpeed(speed->value);
}

Command MouseDialog::execute() {
    // Read again here, since the time may have changed after the constructor ran.
    savedMs_ = program_.doubleClickMs;
    Command c = Dialog::execute();
    if (c == cmCancel) program_.doubleClickMs = savedMs_;
    return c;
}

} // namespace zor::tui
