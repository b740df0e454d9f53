#include "platform/tui/frame/window.h"
#include "platform/tui/widgets/button.h"

namespace zor::tui {

Command Dialog::execute() {
    // Dialogs list their buttons first at times; the user still expects to start typing in
    // the first field, and Enter to mean the default button.
    if (!current || dynamic_cast<Button*>(current)) {
        for (View* v : children())
            if (v->isSelectable() && (v->state & sfVisible) && !dynamic_cast<Button*>(v)) {
                v->select();
                break;
            }
    }
    Command c = Window::execute();
    if (c != cmCancel) Message(this, evBroadcast, cmRecordHistory);
    return c;
}

} // namespace zor::tui
