/*
 * Paints the fixed texts of a dialog and lets a label hand a click or hot key on to its linked
 * control. A label first passes an event to View::handleEvent, then either focuses the link or, on
 * a focus broadcast, updates light, from which draw() picks the colours.
 */
#include "platform/tui/widgets/static_text.h"

#include "platform/tui/core/group.h"
#include "platform/tui/core/text_layout.h"

#include <cctype>

namespace zor::tui {

namespace {
const char kStaticTextPalette[] = {6};
// normal, highlighted, shortcut, highlighted shortcut
const char kLabelPalette[] = {7, 8, 9, 9};
} // namespace

bool IsHotKey(const Event& event, unsigned char hot, const Group* owner, bool focused) {
    if (hot == 0 || event.what != evKeyDown) return false;
    const KeyEvent& k = event.keyDown;
    // Alt combinations are settled here: Alt with a different letter returns false and never
    // reaches the plain-character test.
    if (char alt = AltKeyChar(k.keyCode); alt != 0) return static_cast<unsigned char>(alt) == hot;
    if (k.shiftState & (kbAltShift | kbCtrlShift)) return false;
    unsigned char c = k.charCode();
    if (c < 32) return false;
    if (std::toupper(c) != hot) return false;
    return focused || (owner && owner->phase == Phase::PostProcess);
}

StaticText::StaticText(const Rect& bounds, std::string text)
    : View(bounds), text_(std::move(text)) {
    growMode |= gfFixed;
}

Palette StaticText::getPalette() const {
    return {kStaticTextPalette, sizeof kStaticTextPalette};
}

void StaticText::setText(std::string text) {
    text_ = std::move(text);
    drawView();
}

void StaticText::draw() {
    std::uint8_t color = mapColor(1);
    // Goes through getText(), so a subclass that overrides it gets its own text drawn.
    auto rows = LayoutText(getText(), size.x);
    DrawBuffer b(size.x);
    for (int y = 0; y < size.y; ++y) {
        // The buffer is reused for each row, so without this fill a short row would keep the tail
        // of the row above.
        b.moveChar(0, ' ', color, size.x);
        if (y < static_cast<int>(rows.size())) b.moveStr(0, rows[y], color);
        writeLine(0, y, size.x, 1, b);
    }
}

Label::Label(const Rect& bounds, std::string text, View* linked)
    : StaticText(bounds, std::move(text)), link(linked) {
    // Seeing keys both before and after the focused control lets Alt+letter act early and a bare
    // letter act only once that control has left it.
    options |= ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
}

Palette Label::getPalette() const {
    return {kLabelPalette, sizeof kLabelPalette};
}

void Label::draw() {
    // The low byte picks the text colour, the high byte the shortcut's: 0x0402 takes palette
    // entries 2 and 4, 0x0301 entries 1 and 3.
    std::uint16_t colors = light ? getColor(0x0402) : getColor(0x0301);
    DrawBuffer b(size.x);
    b.moveChar(0, ' ', static_cast<std::uint8_t>(colors & 0xFF), size.x);
    b.moveCStr(0, text_, colors);
    writeLine(0, 0, size.x, 1, b);
    if (size.y > 1) {
        DrawBuffer blank(size.x);
        blank.moveChar(0, ' ', static_cast<std::uint8_t>(colors & 0xFF), size.x);
        writeLine(0, 1, size.x, size.y - 1, blank);
    }
}

void Label::focusLink(Event& event) {
    if (link && link->isSelectable()) link->focus();
    clearEvent(event);
}

void Label::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evMouseDown && link) {
        focusLink(event);
    } else if (event.what == evKeyDown && link) {
        if (IsHotKey(event, HotKeyChar(text_), owner, false)) focusLink(event);
    } else if (event.what == evBroadcast && link &&
               (event.message.command == cmReceivedFocus ||
                event.message.command == cmReleasedFocus)) {
        // Reads the link's own state instead of the broadcast's sender, so focus changes among
        // other controls cause no redraw.
        bool now = (link->state & sfFocused) != 0;
        if (now != light) {
            light = now;
            drawView();
        }
    }
}

} // namespace zor::tui
