/*
 * Holds the background pattern and the windows over it, arranges them and moves the focus between
 * them. The children run from back to front with the background first, and tiling, cascading and
 * window switching depend on that order. Tiling and cascading take the visible windows marked
 * tileable; cmNext and cmPrev go by the visible selectable ones.
 */
#include "platform/tui/frame/desktop.h"

#include <cmath>

namespace zor::tui {

Background::Background(const Rect& bounds, unsigned char pattern_)
    : View(bounds), pattern(pattern_) {
    growMode = gfGrowHiX | gfGrowHiY;
    // The pattern takes no events.
    eventMask = 0;
}

Palette Background::getPalette() const {
    return {"\x01", 1};
}

void Background::draw() {
    DrawBuffer b(size.x);
    b.moveChar(0, pattern, mapColor(1), size.x);
    writeLine(0, 0, size.x, size.y, b);
}

Desktop::Desktop(const Rect& bounds, unsigned char pattern) : Group(bounds) {
    growMode = gfGrowHiX | gfGrowHiY;
    options |= ofSelectable; // the current view of the program, so its windows get the focus
    background = new Background(getExtent(), pattern);
    insert(background);
}

std::vector<View*> Desktop::windows() const {
    std::vector<View*> out;
    for (View* v : children())
        if (v != background) out.push_back(v);
    return out;
}

namespace {

std::vector<View*> Tileable(const Desktop& d) {
    std::vector<View*> out;
    for (View* v : d.windows())
        if ((v->options & ofTileable) && (v->state & sfVisible)) out.push_back(v);
    return out;
}

} // namespace

void Desktop::tile(const Rect& r) {
    std::vector<View*> wins = Tileable(*this);
    int n = static_cast<int>(wins.size());
    if (n == 0 || r.empty()) return;
    int cols = 1;
    // Finds the smallest square that holds n: 5 windows give 3 columns, base 1 and extra 2, so the
    // columns hold 1, 2 and 2.
    while (cols * cols < n)
        ++cols;
    int base = n / cols;
    int extra = n % cols; // the last `extra` columns hold one window more
    // The front window goes to the top left.
    int k = 0;
    for (int c = 0; c < cols; ++c) {
        int rows = base + (c >= cols - extra ? 1 : 0);
        if (rows == 0) continue;
        // Multiplying before dividing makes neighbours share an edge and the last column end at
        // r's right side: 80 cells in 3 columns split at 26 and 53.
        int x0 = r.a.x + c * r.width() / cols;
        int x1 = r.a.x + (c + 1) * r.width() / cols;
        for (int j = 0; j < rows; ++j, ++k) {
            int y0 = r.a.y + j * r.height() / rows;
            int y1 = r.a.y + (j + 1) * r.height() / rows;
            View* v = wins[static_cast<std::size_t>(n - 1 - k)];
            v->locate({x0, y0, x1, y1});
        }
    }
}

void Desktop::cascade(const Rect& r) {
    std::vector<View*> wins = Tileable(*this);
    int n = static_cast<int>(wins.size());
    if (n == 0 || r.empty()) return;
    // Back to front, one step further in each time.
    for (int i = 0; i < n; ++i) {
        // The offset stops one cell short of r's smaller side, so a window keeps at least one cell
        // each way.
        int d = std::min(i, std::max(0, std::min(r.width(), r.height()) - 1));
        wins[static_cast<std::size_t>(i)]->locate({r.a.x + d, r.a.y + d, r.b.x, r.b.y});
    }
}

void Desktop::handleEvent(Event& event) {
    // The windows get the event first; one they have cleared is no longer a command below.
    Group::handleEvent(event);
    if (event.what != evCommand) return;
    std::vector<View*> wins;
    for (View* v : windows())
        if (v->isSelectable() && (v->state & sfVisible)) wins.push_back(v);
    switch (event.message.command) {
    case cmNext:
        if (wins.size() > 1 && current) {
            // The current window goes behind all others; the one in front becomes current.
            View* cur = current;
            remove(cur);
            // Index 0 is the background, so the slot before index 1 is the rearmost a window can
            // have.
            insertBefore(cur, children().size() > 1 ? children()[1] : nullptr);
            View* front = nullptr;
            // The order has changed, so the windows are read again; the last match is the front
            // one.
            for (View* v : windows())
                if (v->isSelectable() && (v->state & sfVisible)) front = v;
            if (front) front->focus();
        }
        clearEvent(event);
        break;
    case cmPrev:
        if (wins.size() > 1) wins.front()->focus(); // the rearmost comes to the front
        clearEvent(event);
        break;
    default:
        break;
    }
}

} // namespace zor::tui
