/*
 * Shows and edits one line of text. The text, cursor, selection and scroll offset live in edit_;
 * this view turns keys and mouse positions into calls on it and maps its positions to columns.
 * Changes to the text or cursor are followed by update, which scrolls before it redraws, because
 * draw takes the first shown character from edit_. Column 0 and the last column are where the
 * scroll arrows appear, so text starts at column 1.
 */
#include "platform/tui/widgets/input_line.h"

#include "platform/tui/core/group.h"

namespace zor::tui {

namespace {
// passive, active, selected text, arrows
const char kInputLinePalette[] = {19, 19, 20, 21};
constexpr unsigned char kLeftArrow = 0x11;
constexpr unsigned char kRightArrow = 0x10;
} // namespace

InputLine::InputLine(const Rect& bounds, int maxLength) : View(bounds), edit_(maxLength) {
    state |= sfCursorVis;
    options |= ofSelectable | ofFirstClick;
}

Palette InputLine::getPalette() const {
    return {kInputLinePalette, sizeof kInputLinePalette};
}

void InputLine::setText(std::string_view cp437) {
    edit_.setText(cp437);
    // A line that is already selected gets its new text selected as well, just as when it is
    // entered, so typing replaces it.
    if (state & sfSelected) edit_.selectAll();
    update();
}

void InputLine::selectAll(bool enable) {
    if (enable)
        edit_.selectAll();
    else
        edit_.end(false);
    update();
}

void InputLine::update() {
    edit_.scrollTo(visibleWidth());
    drawView();
}

void InputLine::draw() {
    std::uint8_t color = mapColor((state & sfFocused) ? 2 : 1);
    std::uint8_t selected = mapColor(3);
    std::uint8_t arrows = mapColor(4);
    int width = visibleWidth();
    int first = edit_.firstShown();
    const std::string& t = edit_.text();
    DrawBuffer b(size.x);
    b.moveChar(0, ' ', color, size.x);
    // With 30 characters, 10 scrolled off and a width of 18, 20 remain and 18 are drawn, so both
    // arrows show. The count is not positive when nothing is left to draw.
    int shown = static_cast<int>(t.size()) - first;
    if (shown > width) shown = width;
    if (shown > 0) b.moveStr(1, std::string_view(t).substr(first, shown), color);
    if ((state & sfFocused) && edit_.hasSelection()) {
        // The selection is cut to the visible part: from 5 to 15 with 10 scrolled off, it colours
        // 5 cells from column 1.
        int s = std::max(edit_.selStart() - first, 0);
        int e = std::min(edit_.selEnd() - first, width);
        if (e > s) b.putAttribute(1 + s, selected, e - s);
    }
    if (first > 0) b.moveChar(0, kLeftArrow, arrows, 1);
    if (static_cast<int>(t.size()) - first > width && size.x > 1)
        b.moveChar(size.x - 1, kRightArrow, arrows, 1);
    writeLine(0, 0, size.x, size.y, b);
    cursor = {1 + edit_.cursor() - first, 0};
}

void InputLine::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    // Also runs when the window around a selected line becomes active or inactive, but only
    // entering the line selects the text again.
    if ((flag & sfSelected) || ((flag & sfActive) && (state & sfSelected))) {
        // Entering the line selects the whole text, so typing replaces it.
        if ((flag & sfSelected) && enable) edit_.selectAll();
        update();
    }
    if (flag & sfFocused) drawView();
}

int InputLine::positionAt(Point global) const {
    Point p = makeLocal(global);
    // The inverse of the mapping in draw: with 10 characters scrolled off, column 4 is position
    // 13. A point left or right of the text gives a position outside it.
    return edit_.firstShown() + p.x - 1;
}

// Returns true if the key was used; handleEvent then updates the view and clears the event. Other
// keys stay available, which is how Down reaches the History view.
bool InputLine::handleKey(const KeyEvent& k) {
    bool shift = (k.shiftState & kbShift) != 0;
    bool ctrl = (k.shiftState & kbCtrlShift) != 0;
    switch (k.keyCode) {
    case kbLeft:
        ctrl ? edit_.wordLeft(shift) : edit_.left(shift);
        return true;
    case kbRight:
        ctrl ? edit_.wordRight(shift) : edit_.right(shift);
        return true;
    case kbCtrlLeft:
        edit_.wordLeft(shift);
        return true;
    case kbCtrlRight:
        edit_.wordRight(shift);
        return true;
    case kbHome:
        edit_.home(shift);
        return true;
    case kbEnd:
        edit_.end(shift);
        return true;
    case kbBack:
        edit_.backspace();
        return true;
    case kbDel:
        edit_.del();
        return true;
    case kbIns:
        edit_.toggleInsert();
        // The cursor shape shows the mode: the flag is on while typing overwrites.
        setState(sfCursorIns, !edit_.insertMode());
        return true;
    default:
        break;
    }
    // Only codes with an empty high byte are text. Control characters and keys held with Alt or
    // Ctrl are left for shortcuts.
    if ((k.keyCode >> 8) == 0 && k.charCode() >= 32 &&
        !(k.shiftState & (kbAltShift | kbCtrlShift))) {
        edit_.type(static_cast<char>(k.charCode()));
        return true;
    }
    // Ctrl+Y empties the line.
    if (k.keyCode == 0x1519) {
        edit_.setText({});
        return true;
    }
    return false;
}

void InputLine::handleEvent(Event& event) {
    View::handleEvent(event);
    // The base class runs first because a click may select the line; an unselected line ignores
    // the event.
    if (!(state & sfSelected)) return;
    if (event.what == evMouseDown) {
        if (event.mouse.doubleClick) {
            edit_.selectAll();
        } else {
            // Click places the cursor; dragging selects, scrolling at the edges.
            edit_.moveTo(positionAt(event.mouse.where), false);
            update();
            Event e = event;
            while (mouseEvent(e, evMouseMove | evMouseAuto)) {
                Point p = makeLocal(e.mouse.where);
                // Over the left arrow each event moves the cursor one character before the shown
                // part, and update scrolls there. Since evMouseAuto events count too, scrolling
                // goes on while the mouse is held still.
                if (p.x < 1 && edit_.firstShown() > 0)
                    edit_.moveTo(edit_.firstShown() - 1, true);
                else
                    edit_.moveTo(positionAt(e.mouse.where), true);
                update();
            }
        }
        update();
        clearEvent(event);
    } else if (event.what == evKeyDown) {
        if (handleKey(event.keyDown)) {
            update();
            clearEvent(event);
        }
    }
}

} // namespace zor::tui
