#include "platform/tui/widgets/button.h"

#include "platform/tui/core/group.h"
#include "platform/tui/widgets/static_text.h"

namespace zor::tui {

namespace {
// normal, default, focused, disabled, shortcut (normal, default, focused), shadow
const char kButtonPalette[] = {10, 11, 12, 13, 14, 14, 14, 15};
constexpr unsigned char kShadowRight = 0xDC; // lower half block
constexpr unsigned char kShadowBelow = 0xDF; // upper half block
} // namespace

Button::Button(const Rect& bounds, std::string t, Command cmd, std::uint8_t f)
    : View(bounds), title(std::move(t)), command(cmd), flags(f), amDefault(f & bfDefault) {
    // Pre- and post-processing let the button see keys while another view has the focus, which its
    // shortcut letter needs.
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
    if (!commandEnabled(cmd)) state |= sfDisabled;
}

Palette Button::getPalette() const {
    return {kButtonPalette, sizeof kButtonPalette};
}

void Button::draw() {
    drawState(down_);
}

void Button::drawState(bool down) {
    std::uint16_t colors;
    // Each getColor argument names two palette entries: the low byte is the face, the high byte
    // the shortcut letter. Disabled wins over focused, and focused over default.
    if (state & sfDisabled)
        colors = getColor(0x0404);
    else if (state & sfFocused)
        colors = getColor(0x0703);
    else if (amDefault)
        colors = getColor(0x0602);
    else
        colors = getColor(0x0501);
    std::uint8_t face = static_cast<std::uint8_t>(colors & 0xFF);
    std::uint8_t shadow = mapColor(8);
    int w = size.x - 1; // the last column is the shadow
    if (w < 1) w = size.x;
    int shift = down ? 1 : 0;
    DrawBuffer b(size.x);
    b.moveChar(0, ' ', shadow, size.x);
    b.moveChar(shift, ' ', face, w);
    int len = CStrLen(title);
    // With size.x 12, w is 11 and a title of 4 cells starts at column 3, or at 4 while the button
    // is down. A title wider than the face would start left of it, so the next line holds it at
    // the edge.
    int at = shift + (w - len) / 2;
    if (at < shift) at = shift;
    b.moveCStr(at, title, colors);
    if (!down && size.x > w) {
        b.moveChar(w, kShadowRight, shadow, 1);
    }
    writeLine(0, 0, size.x, 1, b);
    if (size.y > 1) {
        DrawBuffer s(size.x);
        s.moveChar(0, ' ', shadow, size.x);
        if (!down) s.moveChar(1, kShadowBelow, shadow, size.x - 1);
        writeLine(0, 1, size.x, 1, s);
    }
}

void Button::press() {
    if (state & sfDisabled) return;
    if (flags & bfBroadcast) {
        Message(owner, evBroadcast, command, this);
    } else {
        Event e = Event::command(command, this);
        putEvent(e);
    }
}

void Button::makeDefault(bool enable) {
    if (flags & bfDefault) return;
    // A focused normal button takes over Enter from the default button.
    if (owner) Message(owner, evBroadcast, enable ? cmGrabDefault : cmReleaseDefault, this);
    amDefault = enable;
    drawView();
}

void Button::setState(std::uint16_t flag, bool enable) {
    // The flag has to be in state before the redraw, because drawState picks its colours from
    // there.
    View::setState(flag, enable);
    if (flag & (sfSelected | sfFocused | sfActive | sfDisabled)) drawView();
    if (flag & sfFocused) makeDefault(enable);
}

void Button::handleEvent(Event& event) {
    if (event.what == evMouseDown) {
        if (state & sfDisabled) {
            clearEvent(event);
            return;
        }
        // A click takes the focus first; a control that refuses to let go stops it.
        View::handleEvent(event);
        if (event.what == evNothing) return;
        // Show the press while the button is held over it; a release outside cancels.
        bool inside = true;
        down_ = true;
        drawView();
        Event e = event;
        while (mouseEvent(e, evMouseMove | evMouseAuto)) {
            bool now = containsMouse(e);
            if (now != inside) {
                inside = now;
                down_ = inside;
                drawView();
            }
        }
        // The release can come at another place than the last move, so its own position decides
        // whether the button is pressed.
        if (e.what == evMouseUp) inside = containsMouse(e);
        down_ = false;
        drawView();
        if (inside) press();
        clearEvent(event);
        return;
    }
    View::handleEvent(event);
    switch (event.what) {
    case evKeyDown: {
        bool focused = (state & sfFocused) != 0;
        if (IsHotKey(event, HotKeyChar(title), owner, focused) ||
            (focused && event.keyDown.keyCode == kbSpace && owner &&
             owner->phase == Phase::Focused)) {
            press();
            clearEvent(event);
        }
        break;
    }
    case evBroadcast:
        switch (event.message.command) {
        case cmDefault:
            if (amDefault && !(state & sfDisabled)) {
                press();
                clearEvent(event);
            }
            break;
        case cmGrabDefault:
        case cmReleaseDefault:
            // Only a button created with bfDefault reacts here: it drops the role on a grab and
            // takes it back on a release.
            if (flags & bfDefault) {
                amDefault = event.message.command == cmReleaseDefault;
                drawView();
            }
            break;
        case cmCommandSetChanged:
            // Equal values mean the flag is out of date: the command is enabled but the button
            // still grey, or disabled and the button not yet grey.
            if (commandEnabled(command) == ((state & sfDisabled) != 0)) {
                setState(sfDisabled, !commandEnabled(command));
                drawView();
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

} // namespace zor::tui
