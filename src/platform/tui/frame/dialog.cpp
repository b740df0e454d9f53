/*
 * Runs a window as a dialog: keys become commands, and a command ends the modal loop. execute()
 * first moves the focus to an input control, then Window::execute() feeds events to handleEvent(),
 * which turns Escape into a queued cmCancel and Enter into a cmDefault broadcast. The command
 * handed to endModal() is what execute() returns.
 */
#include "platform/tui/frame/dialog.h"

#include "platform/tui/widgets/button.h"

namespace zor::tui {

Dialog::Dialog(const Rect& bounds, std::string title_) : Window(bounds, std::move(title_)) {
    growMode = 0;
    flags = wfMove | wfClose;
    options &= static_cast<std::uint16_t>(~ofTileable);
}

Palette Dialog::getPalette() const {
    return DialogPaletteEntries();
}

void Dialog::handleEvent(Event& event) {
    // The window and its controls come first, so a control that clears Escape or Enter keeps it
    // from acting on the dialog.
    Window::handleEvent(event);
    switch (event.what) {
    case evKeyDown:
        if (event.keyDown.keyCode == kbEsc) {
            clearEvent(event);
            putEvent(Event::command(cmCancel));
        } else if (event.keyDown.keyCode == kbEnter) {
            clearEvent(event);
            Message(this, evBroadcast, cmDefault);
        }
        break;
    case evCommand:
        switch (event.message.command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
            if (state & sfModal) {
                endModal(event.message.command);
                clearEvent(event);
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

bool Dialog::valid(Command command) {
    if (command == cmCancel) return true;
    return Group::valid(command);
}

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
    // Sent while the controls still exist, so that a History among them can record its line.
    if (c != cmCancel) Message(this, evBroadcast, cmRecordHistory);
    return c;
}

} // namespace zor::tui
