/*
 * Draws and steers two kinds of scrolling view: a list with a focused item and a plain area
 * shifted by delta. In the list, keys, mouse and scroll bar all end in focusItem, which clamps the
 * index, moves topItem so that the item is visible, and passes the index on to the bar. In the
 * scroller, keys and size changes go through scrollTo, which clamps delta and then updates both
 * bars. The bars report changes back by broadcast, so both views guard against reacting to their
 * own updates: the list compares values, the scroller uses syncing_.
 */
#include "platform/tui/widgets/list_viewer.h"

#include "platform/tui/core/group.h"

#include <algorithm>

namespace zor::tui {

namespace {
// active, inactive, focused, selected, divider
const char kListViewerPalette[] = {26, 26, 27, 28, 29};
// normal, selected
const char kScrollerPalette[] = {6, 7};
constexpr unsigned char kDivider = 0xB3;
} // namespace

ListViewer::ListViewer(const Rect& bounds, int cols, ScrollBar* bar)
    : View(bounds), numCols(cols < 1 ? 1 : cols), vScrollBar(bar) {
    options |= ofSelectable | ofFirstClick;
    eventMask |= evBroadcast;
    // A page step is one item less than a page, but at least 1, so a very small list still moves.
    if (vScrollBar) vScrollBar->setStep(std::max(perPage() - 1, 1), 1);
}

Palette ListViewer::getPalette() const {
    return {kListViewerPalette, sizeof kListViewerPalette};
}

void ListViewer::setRange(int count) {
    range = std::max(count, 0);
    // The old focus is kept if it still fits, and an empty list uses index 0. It must be clamped
    // before the bar is set, because the bar's broadcast makes handleEvent compare its value with
    // focused.
    focused = std::clamp(focused, 0, std::max(range - 1, 0));
    if (vScrollBar)
        vScrollBar->setParams(focused, 0, std::max(range - 1, 0), vScrollBar->pgStep, 1);
    focusItem(focused);
    drawView();
}

// Brings any index into range, so callers can pass focused - 1 or range - 1 unchecked. One column
// scrolls just far enough: with 5 rows and topItem 0, item 7 gives topItem 3. Several columns
// scroll by whole columns: with 5 rows and 2 columns, item 12 gives 12 - 2 - 5 = 5, so the columns
// start at items 5 and 10.
void ListViewer::focusItem(int item) {
    focused = range > 0 ? std::clamp(item, 0, range - 1) : 0;
    if (size.y <= 0) return;
    if (focused < topItem)
        topItem = numCols == 1 ? focused : focused - focused % size.y;
    else if (focused >= topItem + perPage())
        topItem = numCols == 1 ? focused - size.y + 1
                               : focused - focused % size.y - size.y * (numCols - 1);
    topItem = std::max(topItem, 0);
    // The bar broadcasts its change while setValue runs. focused already holds the new value by
    // then, so the handler finds both equal and the exchange ends.
    if (vScrollBar && vScrollBar->value != focused) vScrollBar->setValue(focused);
    drawView();
}

void ListViewer::selectItem(int item) {
    if (owner) Message(owner, evBroadcast, cmListItemSelected, this, item);
}

void ListViewer::draw() {
    bool active = (state & (sfSelected | sfActive)) == (sfSelected | sfActive);
    std::uint8_t normal = mapColor(active ? 1 : 2);
    std::uint8_t focusColor = mapColor(3);
    std::uint8_t selectColor = mapColor(4);
    std::uint8_t divider = mapColor(5);
    int cw = colWidth();
    DrawBuffer b(size.x);
    for (int y = 0; y < size.y; ++y) {
        b.moveChar(0, ' ', normal, size.x);
        for (int c = 0; c < numCols; ++c) {
            // Items run down a column before they continue at the top of the next one.
            int item = topItem + c * size.y + y;
            int x = c * cw;
            std::uint8_t color = normal;
            if (item < range) {
                if (active && item == focused)
                    color = focusColor;
                else if (isSelected(item))
                    color = selectColor;
                // With several columns the last cell of each is left for the divider. At 20 cells
                // and 2 columns, cw is 10: the first item covers cells 0 to 8, its text cells 1 to
                // 8, and the divider stands in cell 9.
                b.moveChar(x, ' ', color, cw - (numCols > 1 ? 1 : 0));
                b.moveStr(x + 1, getText(item, cw - 2), color);
                if (active && item == focused) cursor = {x + 1, y};
            }
            if (numCols > 1 && c < numCols - 1) b.moveChar(x + cw - 1, kDivider, divider, 1);
        }
        writeLine(0, y, size.x, 1, b);
    }
}

void ListViewer::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    // The colours in draw depend on these flags, so a change of focus or activation has to repaint
    // the list.
    if (flag & (sfSelected | sfActive | sfFocused)) drawView();
}

// Clamps the point to the nearest row and column, so a point outside the view still yields an
// index. The result can be range or more where the page is not full; callers must compare it with
// range before using it.
int ListViewer::itemAt(Point global) const {
    if (size.y <= 0 || size.x <= 0) return range;
    Point p = makeLocal(global);
    int col = std::clamp(p.x / std::max(colWidth(), 1), 0, numCols - 1);
    int row = std::clamp(p.y, 0, size.y - 1);
    return topItem + col * size.y + row;
}

void ListViewer::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evMouseDown) {
        bool dbl = event.mouse.doubleClick;
        // The loop below overwrites its event, so it works on a copy and the original remains to
        // be cleared at the end.
        Event e = event;
        int item = itemAt(e.mouse.where);
        if (item < range) focusItem(item);
        // Dragging past the top or bottom edge scrolls.
        while (mouseEvent(e, evMouseMove | evMouseAuto)) {
            Point p = makeLocal(e.mouse.where);
            // The edges are tested before itemAt, because itemAt clamps the row and would hold the
            // focus at the border instead of scrolling.
            if (p.y < 0)
                focusItem(focused - 1);
            else if (p.y >= size.y)
                focusItem(focused + 1);
            else if (int at = itemAt(e.mouse.where); at < range)
                focusItem(at);
        }
        if (dbl && range > 0) selectItem(focused);
        clearEvent(event);
        return;
    }
    if (event.what == evKeyDown && (state & sfSelected)) {
        int to = focused;
        switch (event.keyDown.keyCode) {
        case kbUp:
            to = focused - 1;
            break;
        case kbDown:
            to = focused + 1;
            break;
        case kbLeft:
            // A single column leaves the key uncleared, so it remains available to other handlers.
            if (numCols == 1) return;
            to = focused - size.y;
            break;
        case kbRight:
            if (numCols == 1) return;
            to = focused + size.y;
            break;
        case kbPgUp:
            to = focused - perPage();
            break;
        case kbPgDn:
            to = focused + perPage();
            break;
        case kbHome:
            // Home and End stay on the visible page; Ctrl+PgUp and Ctrl+PgDn go to the ends of the
            // list.
            to = topItem;
            break;
        case kbEnd:
            to = topItem + perPage() - 1;
            break;
        case kbCtrlPgUp:
            to = 0;
            break;
        case kbCtrlPgDn:
            to = range - 1;
            break;
        case kbSpace:
            if (range > 0) selectItem(focused);
            clearEvent(event);
            return;
        default:
            return;
        }
        focusItem(to);
        clearEvent(event);
        return;
    }
    if (event.what == evBroadcast && vScrollBar && event.message.infoPtr == vScrollBar) {
        if (event.message.command == cmScrollBarChanged) {
            // Equal values mean that the change came from focusItem or setRange, and there is
            // nothing left to do.
            if (vScrollBar->value != focused) focusItem(vScrollBar->value);
        } else if (event.message.command == cmScrollBarClicked && isSelectable()) {
            focus();
        }
    }
}

StringListViewer::StringListViewer(const Rect& bounds, int cols, ScrollBar* bar)
    : ListViewer(bounds, cols, bar) {}

std::string StringListViewer::getText(int item, int maxLen) const {
    // setRange is public and can set a range larger than the list, so the index is checked here as
    // well.
    if (item < 0 || item >= static_cast<int>(list_.size())) return {};
    return list_[item].substr(0, std::max(maxLen, 0));
}

void StringListViewer::setList(std::vector<std::string> l) {
    list_ = std::move(l);
    // The new texts must be in place first, since setRange repaints. The focused index carries
    // over, clamped to the new size.
    setRange(static_cast<int>(list_.size()));
}

Scroller::Scroller(const Rect& bounds, ScrollBar* h, ScrollBar* v)
    : View(bounds), hScrollBar(h), vScrollBar(v) {
    options |= ofSelectable;
    eventMask |= evBroadcast;
}

Palette Scroller::getPalette() const {
    return {kScrollerPalette, sizeof kScrollerPalette};
}

// Setting a bar can broadcast a change at once. Without syncing_, moving delta from (0,0) to (5,7)
// would set the horizontal bar, and the handler would then read the vertical bar's old 0 and put
// delta.y back.
void Scroller::syncBars() {
    syncing_ = true;
    if (hScrollBar)
        hScrollBar->setParams(delta.x, 0, std::max(limit.x - size.x, 0), std::max(size.x - 1, 1),
                              1);
    if (vScrollBar)
        vScrollBar->setParams(delta.y, 0, std::max(limit.y - size.y, 0), std::max(size.y - 1, 1),
                              1);
    syncing_ = false;
}

void Scroller::scrollTo(int x, int y) {
    // The largest offset still fills the view: 100 lines in 20 rows stop at 80. An area smaller
    // than the view stays at 0.
    Point d{std::clamp(x, 0, std::max(limit.x - size.x, 0)),
            std::clamp(y, 0, std::max(limit.y - size.y, 0))};
    if (d != delta) {
        delta = d;
        drawView();
    }
    // Runs even when delta is unchanged, because setLimit and changeBounds alter the bars' ranges
    // and page steps.
    syncBars();
}

void Scroller::setLimit(int x, int y) {
    limit = {x, y};
    scrollTo(delta.x, delta.y);
}

void Scroller::changeBounds(const Rect& bounds) {
    View::changeBounds(bounds);
    scrollTo(delta.x, delta.y);
}

void Scroller::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmScrollBarChanged && !syncing_ &&
        (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar) &&
        (hScrollBar || vScrollBar)) {
        // An axis without a bar keeps its offset. The bar values need no clamping here, as
        // syncBars gave the bars their limits.
        Point d{hScrollBar ? hScrollBar->value : delta.x, vScrollBar ? vScrollBar->value : delta.y};
        if (d != delta) {
            delta = d;
            drawView();
        }
        return;
    }
    if (event.what != evKeyDown || !(state & sfSelected)) return;
    Point d = delta;
    switch (event.keyDown.keyCode) {
    case kbUp:
        --d.y;
        break;
    case kbDown:
        ++d.y;
        break;
    case kbLeft:
        --d.x;
        break;
    case kbRight:
        ++d.x;
        break;
    case kbPgUp:
        // A page keeps one line of the previous view in sight.
        d.y -= std::max(size.y - 1, 1);
        break;
    case kbPgDn:
        d.y += std::max(size.y - 1, 1);
        break;
    case kbHome:
        d.x = 0;
        break;
    case kbEnd:
        // Deliberately too far: scrollTo reduces it to the last offset that fills the view.
        d.x = limit.x;
        break;
    case kbCtrlPgUp:
        d.y = 0;
        break;
    case kbCtrlPgDn:
        d.y = limit.y;
        break;
    default:
        return;
    }
    scrollTo(d.x, d.y);
    clearEvent(event);
}

} // namespace zor::tui
