/*
 * Draws a scroll bar and turns presses on it into a value between minVal and maxVal. A press is
 * mapped to a part by partAt and then either steps the value or drags the thumb. Each change of
 * value goes through setParams, which clamps, stores, repaints and finally notifies the owner.
 * Views that use the bar react to that broadcast and may set the bar again while it is running.
 */
#include "platform/tui/widgets/scroll_bar.h"

#include "platform/tui/core/group.h"

#include <algorithm>

namespace zor::tui {

namespace {
// page area, arrows, thumb
const char kScrollBarPalette[] = {4, 5, 5};
constexpr unsigned char kUp = 0x1E, kDown = 0x1F, kLeft = 0x11, kRight = 0x10;
constexpr unsigned char kPage = 0xB1, kThumb = 0xFE;
} // namespace

ScrollBar::ScrollBar(const Rect& bounds) : View(bounds) {
    growMode =
        vertical() ? (gfGrowLoX | gfGrowHiX | gfGrowHiY) : (gfGrowLoY | gfGrowHiX | gfGrowHiY);
}

Palette ScrollBar::getPalette() const {
    return {kScrollBarPalette, sizeof kScrollBarPalette};
}

// Maps the value to a cell between the arrows, rounding to the nearest. With length 12, span is 9;
// in the range 0 to 100, value 50 gives (450 + 50) / 100 = 5, so cell 6, and value 100 gives cell
// 10. A bar without room or range reports cell 1.
int ScrollBar::thumbPos() const {
    int span = length() - 3;
    if (span <= 0 || maxVal <= minVal) return 1;
    long num = static_cast<long>(value - minVal) * span;
    int den = maxVal - minVal;
    return 1 + static_cast<int>((num + den / 2) / den);
}

ScrollPart ScrollBar::partAt(Point p) const {
    if (!getExtent().contains(p)) return ScrollPart::None;
    int at = vertical() ? p.y : p.x;
    int len = length();
    if (at == 0) return ScrollPart::ArrowBack;
    if (at == len - 1) return ScrollPart::ArrowForward;
    int t = thumbPos();
    if (at == t) return ScrollPart::Thumb;
    return at < t ? ScrollPart::PageBack : ScrollPart::PageForward;
}

void ScrollBar::draw() {
    int len = length();
    std::uint8_t page = mapColor(1), arrows = mapColor(2), thumb = mapColor(3);
    DrawBuffer b(len);
    b.moveChar(0, kPage, page, len);
    b.moveChar(0, vertical() ? kUp : kLeft, arrows, 1);
    if (len > 1) b.moveChar(len - 1, vertical() ? kDown : kRight, arrows, 1);
    if (len > 2) b.moveChar(thumbPos(), kThumb, thumb, 1);
    if (vertical()) {
        // The buffer holds the bar as one row, so a vertical bar is written one cell at a time
        // down the column.
        for (int y = 0; y < len; ++y)
            writeBuf(0, y, 1, 1, b.data() + y);
    } else {
        writeLine(0, 0, len, 1, b);
    }
}

void ScrollBar::setParams(int v, int mn, int mx, int pg, int ar) {
    if (mx < mn) mx = mn;
    v = std::clamp(v, mn, mx);
    bool changed = v != value;
    bool redraw = changed || mn != minVal || mx != maxVal;
    value = v;
    minVal = mn;
    maxVal = mx;
    pgStep = pg;
    arStep = ar;
    if (redraw) drawView();
    // Comes after the fields are stored, because receivers read value. Setting the same value
    // again sends nothing, which ends the exchange between a bar and its view.
    if (changed && owner) Message(owner, evBroadcast, cmScrollBarChanged, this);
}

void ScrollBar::step(ScrollPart part) {
    switch (part) {
    case ScrollPart::ArrowBack:
        // May pass the limits; setParams clamps the result.
        setValue(value - arStep);
        break;
    case ScrollPart::ArrowForward:
        setValue(value + arStep);
        break;
    case ScrollPart::PageBack:
        setValue(value - pgStep);
        break;
    case ScrollPart::PageForward:
        setValue(value + pgStep);
        break;
    default:
        break;
    }
}

void ScrollBar::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what != evMouseDown) return;
    if (owner) Message(owner, evBroadcast, cmScrollBarClicked, this);
    ScrollPart part = partAt(makeLocal(event.mouse.where));
    if (part == ScrollPart::Thumb) {
        // The value follows the thumb while it is dragged.
        Event e = event;
        int span = length() - 3;
        while (mouseEvent(e, evMouseMove | evMouseAuto)) {
            Point p = makeLocal(e.mouse.where);
            // Reverses thumbPos: with length 12 and range 0 to 100, cell 6 gives at 5 and value
            // (500 + 4) / 9 = 56, which thumbPos maps to cell 6 again.
            int at = std::clamp((vertical() ? p.y : p.x) - 1, 0, std::max(span, 0));
            if (span > 0)
                setValue(minVal +
                         static_cast<int>((static_cast<long>(at) * (maxVal - minVal) + span / 2) /
                                          span));
        }
    } else if (part != ScrollPart::None) {
        step(part);
        // Repeats while held over the same part; a page step stops at the thumb.
        Event e = event;
        while (mouseEvent(e, evMouseAuto | evMouseMove)) {
            // Moves only update the pointer's position; the timed events do the stepping.
            if (e.what == evMouseAuto && partAt(makeLocal(e.mouse.where)) == part) step(part);
        }
    }
    clearEvent(event);
}

} // namespace zor::tui
