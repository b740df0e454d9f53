#include "platform/tui/widgets/cluster.h"

#include "platform/tui/core/group.h"
#include "platform/tui/widgets/static_text.h"

#include <algorithm>

namespace zor::tui {

namespace {
// normal, focused item, shortcut, focused shortcut, disabled
const char kClusterPalette[] = {16, 17, 18, 18, 31};
constexpr int kIconWidth = 5; // " (*) " before each text
} // namespace

Cluster::Cluster(const Rect& bounds, std::vector<std::string> its)
    : View(bounds), items(std::move(its)) {
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    setCursor(2, 0);
    showCursor();
}

Palette Cluster::getPalette() const {
    return {kClusterPalette, sizeof kClusterPalette};
}

// Adds up the widths of the full columns before the item's own; each is its longest text plus the
// icon and one blank. With two rows and texts of 4, 6 and 3 cells, item 2 starts at 6 + 5 + 1 =
// 12.
int Cluster::column(int item) const {
    if (size.y <= 0) return 0;
    int col = 0;
    int first = 0;
    while (first + size.y <= item) {
        int widest = 0;
        for (int i = first; i < first + size.y && i < itemCount(); ++i)
            widest = std::max(widest, CStrLen(items[i]));
        col += widest + kIconWidth + 1;
        first += size.y;
    }
    return col;
}

int Cluster::itemAt(Point p) const {
    if (p.y < 0 || p.y >= size.y || p.x < 0) return -1;
    for (int i = 0; i < itemCount(); ++i) {
        if (row(i) != p.y) continue;
        int x = column(i);
        // An item ends one cell after its own text, not at the column's width, so a click right of
        // a short text beside a longer one hits nothing.
        if (p.x >= x && p.x < x + kIconWidth + CStrLen(items[i]) + 1) return i;
    }
    return -1;
}

void Cluster::drawBox(const char* icon, unsigned char marker) {
    std::uint16_t normal = getColor(0x0301);
    std::uint16_t focused = getColor(0x0402);
    std::uint16_t disabled = getColor(0x0505);
    DrawBuffer b(size.x);
    for (int y = 0; y < size.y; ++y) {
        b.moveChar(0, ' ', static_cast<std::uint8_t>(normal & 0xFF), size.x);
        for (int i = y; i < itemCount(); i += size.y) {
            int x = column(i);
            // Columns only move further right, so once one starts outside the view the rest of the
            // row does too.
            if (x >= size.x) break;
            std::uint16_t c = (state & sfDisabled)                                        ? disabled
                              : (i == sel && (state & sfSelected) && (state & sfFocused)) ? focused
                                                                                          : normal;
            int len = CStrLen(items[i]);
            b.moveChar(x, ' ', static_cast<std::uint8_t>(c & 0xFF), kIconWidth + len + 1);
            b.moveStr(x + 1, icon, static_cast<std::uint8_t>(c & 0xFF));
            // The icon starts at x + 1, so x + 2 is the gap between its brackets; the cursor is
            // put on the same cell below.
            if (mark(i)) b.moveChar(x + 2, marker, static_cast<std::uint8_t>(c & 0xFF), 1);
            b.moveCStr(x + kIconWidth, items[i], c);
        }
        writeLine(0, y, size.x, 1, b);
    }
    cursor = {column(sel) + 2, row(sel)};
}

void Cluster::select(int item) {
    if (item < 0 || item >= itemCount()) return;
    sel = item;
    movedTo(item);
    drawView();
}

void Cluster::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    if (flag & (sfSelected | sfFocused | sfDisabled)) drawView();
}

void Cluster::handleEvent(Event& event) {
    View::handleEvent(event);
    if (state & sfDisabled) return;
    if (event.what == evMouseDown) {
        int hit = itemAt(makeLocal(event.mouse.where));
        Event e = event;
        // The empty loop only waits for the button to go up and leaves the last event in e.
        while (mouseEvent(e, evMouseMove | evMouseAuto)) {
        }
        // The press counts where it ended, on the item where it began.
        if (hit >= 0 && e.what == evMouseUp && itemAt(makeLocal(e.mouse.where)) == hit) {
            sel = hit;
            press(hit);
            drawView();
        }
        clearEvent(event);
        return;
    }
    if (event.what != evKeyDown) return;
    // In the pre- and post-process phases the event belongs to another view, so arrows and Space
    // count only in the focused phase.
    bool focused = (state & sfSelected) && owner && owner->phase == Phase::Focused;
    if (focused && itemCount() > 0) {
        int n = itemCount();
        int to = -1;
        switch (event.keyDown.keyCode) {
        case kbUp:
            to = (sel + n - 1) % n;
            break;
        case kbDown:
            to = (sel + 1) % n;
            break;
        case kbLeft:
            // Left and Right move by one column, which is size.y items. Where there is no such
            // item they step by one and wrap: with 5 items in 2 rows, Left goes from 3 to 1 and
            // from 0 to 4, Right from 3 to 4 and from 4 to 0.
            to = sel - size.y >= 0 ? sel - size.y : (sel + n - 1) % n;
            break;
        case kbRight:
            to = sel + size.y < n ? sel + size.y : (sel + 1) % n;
            break;
        case kbSpace:
            press(sel);
            drawView();
            clearEvent(event);
            return;
        default:
            break;
        }
        if (to >= 0 && n > 0) {
            select(to);
            clearEvent(event);
            return;
        }
    }
    for (int i = 0; i < itemCount(); ++i) {
        if (IsHotKey(event, HotKeyChar(items[i]), owner, focused)) {
            // If the view that has the focus will not give it up, the key is used up without
            // pressing anything.
            if (!(state & sfSelected) && !focus()) {
                clearEvent(event);
                return;
            }
            // This must come after focus(), since RadioButtons::setState moves sel to the chosen
            // item when the cluster becomes selected.
            sel = i;
            press(i);
            drawView();
            clearEvent(event);
            return;
        }
    }
}

void RadioButtons::draw() {
    drawBox("( )", 0x07);
}

void RadioButtons::setState(std::uint16_t flag, bool enable) {
    // The focus lands on the chosen item, however the value was set.
    if ((flag & sfSelected) && enable && static_cast<int>(value) < itemCount())
        sel = static_cast<int>(value);
    Cluster::setState(flag, enable);
}

void RadioButtons::press(int item) {
    value = static_cast<std::uint32_t>(item);
}

void RadioButtons::movedTo(int item) {
    value = static_cast<std::uint32_t>(item);
}

void RadioButtons::setValue(int item) {
    value = static_cast<std::uint32_t>(item);
    sel = item;
    drawView();
}

void CheckBoxes::draw() {
    drawBox("[ ]", 'X');
}

void CheckBoxes::press(int item) {
    // Toggles the item's bit: pressing item 1 turns value 5 into 7, and pressing it again gives 5.
    // Items from 32 on have no bit, and shifting that far would be undefined.
    if (item >= 0 && item < 32) value ^= 1U << item;
}

} // namespace zor::tui
