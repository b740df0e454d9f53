/*
 * Implements the behaviour views share by walking the chain of owners. Positions add up origins on
 * the way to the top, colour indices pass through one palette after another, and event requests
 * climb until an override answers them. The write calls meet in TargetOf, which finds the screen
 * through the root and the area that may be touched, while drawView merely asks the root for a
 * later repaint. A view outside a tree with a root therefore writes nothing, and its command
 * changes have no effect.
 */
#include "platform/tui/core/view.h"

#include "common/cp437.h"
#include "platform/tui/core/group.h"
#include "platform/tui/core/root.h"

#include <climits>

namespace zor::tui {
namespace {

// Where a view's writes land: the screen, the view's origin on it and the visible part.
struct Target {
    Screen* screen = nullptr;
    Point offset;
    Rect clip; // global
};

// Works out afresh, for each write call, where the view lies. The clip rectangle arrives in view
// coordinates, is shifted to global ones and then cut to the screen. Without a root the screen
// stays null, which the writers test first.
Target TargetOf(const View& v) {
    Target t;
    Root* p = v.root();
    if (!p) return t;
    t.screen = &p->screen();
    t.offset = v.makeGlobal({0, 0});
    t.clip = v.getClipRect();
    t.clip.move(t.offset.x, t.offset.y);
    t.clip.intersect(p->screen().extent());
    return t;
}

} // namespace

View::View(const Rect& bounds) : origin(bounds.a), size(bounds.size()) {}

View::~View() {
    if (owner) owner->unlink(this);
}

// Intersects the view with each owner in global coordinates, then shifts the result back. A view 5
// wide at x = 8 in an owner 10 wide gets columns 0 up to, but not including, 2.
Rect View::getClipRect() const {
    Point off = makeGlobal({0, 0});
    Rect r{off, off + size};
    for (const View* v = owner; v; v = v->owner) {
        Point vo = v->makeGlobal({0, 0});
        r.intersect(Rect{vo, vo + v->size});
    }
    r.move(-off.x, -off.y);
    return r;
}

void View::locate(Rect bounds) {
    Point mn, mx;
    sizeLimits(mn, mx);
    // The upper-left corner stays and the size gives way. Taking the larger of minimum and maximum
    // as the upper bound matters because std::clamp is undefined when its bounds are reversed; the
    // minimum wins.
    bounds.b.x = bounds.a.x + std::clamp(bounds.width(), mn.x, std::max(mn.x, mx.x));
    bounds.b.y = bounds.a.y + std::clamp(bounds.height(), mn.y, std::max(mn.y, mx.y));
    if (bounds != getBounds()) {
        changeBounds(bounds);
        drawView();
    }
}

void View::moveTo(int x, int y) {
    locate({{x, y}, Point{x, y} + size});
}
// The arguments are the new width and height, not a corner.
void View::growTo(int x, int y) {
    locate({origin, origin + Point{x, y}});
}

void View::changeBounds(const Rect& bounds) {
    origin = bounds.a;
    size = bounds.size();
    drawView();
}

void View::sizeLimits(Point& min, Point& max) {
    min = {0, 0};
    if (owner)
        max = owner->size;
    else
        max = {INT_MAX, INT_MAX};
}

void View::calcBounds(Rect& bounds, Point delta) {
    bounds = getBounds();
    if (!owner) return;
    // The owner must already have its new size when this runs: subtracting delta from it gives the
    // old one.
    Point s = owner->size;
    auto grow = [&](int& v, int d, int total) {
        if (growMode & gfGrowRel) {
            int old = total - d;
            // Scales the edge with rounding to the nearest cell. When the owner grows from 10 to
            // 15, an edge at 5 becomes (75 + 5) / 10 = 8. An old size of 0 leaves the edge where
            // it is.
            if (old > 0) v = (v * total + old / 2) / old;
        } else {
            v += d;
        }
    };
    if (growMode & gfGrowLoX) grow(bounds.a.x, delta.x, s.x);
    if (growMode & gfGrowHiX) grow(bounds.b.x, delta.x, s.x);
    if (growMode & gfGrowLoY) grow(bounds.a.y, delta.y, s.y);
    if (growMode & gfGrowHiY) grow(bounds.b.y, delta.y, s.y);
    // A view whose size does not follow the owner (both edges or neither move) keeps it when
    // the owner shrinks below it: clipped, not cut down for good, so it is whole again when
    // the owner grows back.
    auto follows = [&](std::uint8_t lo, std::uint8_t hi) {
        // With one edge moving the size changes with the owner; with both or neither it stays the
        // same, and only the minimum size applies below.
        return (growMode & gfGrowRel) || (((growMode & lo) != 0) != ((growMode & hi) != 0));
    };
    Point mn, mx;
    sizeLimits(mn, mx);
    auto limit = [](int v, int lo, int hi, bool capped) {
        return capped ? std::clamp(v, lo, std::max(lo, hi)) : std::max(v, lo);
    };
    bounds.b.x = bounds.a.x + limit(bounds.width(), mn.x, mx.x, follows(gfGrowLoX, gfGrowHiX));
    bounds.b.y = bounds.a.y + limit(bounds.height(), mn.y, mx.y, follows(gfGrowLoY, gfGrowHiY));
}

Point View::makeGlobal(Point p) const {
    for (const View* v = this; v; v = v->owner)
        p += v->origin;
    return p;
}

Point View::makeLocal(Point p) const {
    return p - makeGlobal({0, 0});
}

bool View::mouseInView(Point global) const {
    return getExtent().contains(makeLocal(global));
}

void View::dragView(Event& event, std::uint8_t mode, Rect limits, Point minSize, Point maxSize) {
    // Settles the size first, because the position limits depend on it, and touches the view only
    // when the result differs from its present bounds.
    auto place = [&](Point p, Point s) {
        s.x = std::clamp(s.x, minSize.x, std::max(minSize.x, maxSize.x));
        s.y = std::clamp(s.y, minSize.y, std::max(minSize.y, maxSize.y));
        // Keep at least a corner inside the limits, or all of the view where asked.
        p.x = std::clamp(p.x, limits.a.x - s.x + 1, limits.b.x - 1);
        p.y = std::clamp(p.y, limits.a.y - s.y + 1, limits.b.y - 1);
        if (mode & dmLimitLoX) p.x = std::max(p.x, limits.a.x);
        if (mode & dmLimitLoY) p.y = std::max(p.y, limits.a.y);
        // With limits 0 to 80 and a width of 20, x may run from -19 to 79; the low limit raises
        // that to 0 and the high one lowers it to 60. The high limits come last, so they win when
        // the view is larger than the area.
        if (mode & dmLimitHiX) p.x = std::min(p.x, limits.b.x - s.x);
        if (mode & dmLimitHiY) p.y = std::min(p.y, limits.b.y - s.y);
        Rect r{p, p + s};
        if (r != getBounds()) {
            changeBounds(r);
            drawView();
        }
    };
    setState(sfDragging, true);
    if (event.what == evMouseDown) {
        // Positions are measured in the owner's coordinates, since the view's own would shift with
        // each move. Each step starts again from the saved origin and size, so a pointer that
        // overshoots a limit and comes back meets the view at the same grip point.
        Point start = owner ? owner->makeLocal(event.mouse.where) : event.mouse.where;
        Point startOrigin = origin;
        Point startSize = size;
        // Ends when the button is released, and the last placement stands.
        while (mouseEvent(event, evMouseMove | evMouseAuto)) {
            Point m = owner ? owner->makeLocal(event.mouse.where) : event.mouse.where;
            Point d = m - start;
            if (mode & dmDragMove)
                place(startOrigin + d, size);
            else if (mode & dmDragGrow)
                place(origin, startSize + d);
        }
    } else {
        Rect saved = getBounds();
        while (true) {
            // A new key is fetched before anything is examined, so the event that started the drag
            // does not itself move the view.
            keyEvent(event);
            KeyCode k = event.keyDown.keyCode;
            bool shift = (event.keyDown.shiftState & kbShift) != 0;
            Point d{0, 0};
            if (k == kbLeft)
                d = {-1, 0};
            else if (k == kbRight)
                d = {1, 0};
            else if (k == kbUp)
                d = {0, -1};
            else if (k == kbDown)
                d = {0, 1};
            if (d != Point{0, 0}) {
                // Shift picks resizing and plain arrows pick moving. Where only growing is
                // allowed, plain arrows resize as well; where only moving is allowed, Shift with
                // an arrow does nothing.
                if (shift && (mode & dmDragGrow))
                    place(origin, size + d);
                else if (!shift && (mode & dmDragMove))
                    place(origin + d, size);
                else if (mode & dmDragGrow)
                    place(origin, size + d);
            } else if (k == kbHome && (mode & dmDragMove)) {
                place({limits.a.x, origin.y}, size);
            } else if (k == kbEnd && (mode & dmDragMove)) {
                place({limits.b.x - size.x, origin.y}, size);
            } else if (k == kbPgUp && (mode & dmDragMove)) {
                place({origin.x, limits.a.y}, size);
            } else if (k == kbPgDn && (mode & dmDragMove)) {
                place({origin.x, limits.b.y - size.y}, size);
            } else if (k == kbEnter) {
                break;
            } else if (k == kbEsc) {
                // Puts the old bounds back directly, without passing them through the size and
                // position limits.
                changeBounds(saved);
                break;
            }
        }
    }
    // Marks the event as handled, so that the caller does not act on the last key or the button
    // release.
    clearEvent(event);
    setState(sfDragging, false);
}

void View::draw() {
    DrawBuffer b(size.x);
    b.moveChar(0, ' ', mapColor(1), size.x);
    writeLine(0, 0, size.x, size.y, b);
}

void View::drawView() {
    if (Root* r = root()) r->invalidate();
}

void View::writeCell(int x, int y, Cell c) {
    Target t = TargetOf(*this);
    if (!t.screen) return;
    Point g = t.offset + Point{x, y};
    if (t.clip.contains(g)) t.screen->set(g.x, g.y, c);
}

// w is also the distance between rows in cells, so the caller must supply w * h cells and leave
// clipping to this method; passing a narrower w would shift each later row.
void View::writeBuf(int x, int y, int w, int h, const Cell* cells) {
    Target t = TargetOf(*this);
    if (!t.screen) return;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Point g = t.offset + Point{x + i, y + j};
            if (t.clip.contains(g))
                t.screen->set(g.x, g.y, cells[static_cast<std::size_t>(j) * w + i]);
        }
}

void View::writeLine(int x, int y, int w, int h, const DrawBuffer& b) {
    Target t = TargetOf(*this);
    if (!t.screen) return;
    // The buffer is read without a range check below, so the width may not exceed it.
    w = std::min(w, b.width());
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Point g = t.offset + Point{x + i, y + j};
            if (t.clip.contains(g)) t.screen->set(g.x, g.y, b.data()[i]);
        }
}

void View::writeChar(int x, int y, unsigned char c, std::uint8_t color, int count) {
    if (count <= 0) return;
    DrawBuffer b(count);
    // mapColor does not return 0, so moveChar never takes the colour for its "keep the attributes"
    // value.
    b.moveChar(0, c, mapColor(color), count);
    writeLine(x, y, count, 1, b);
}

void View::writeStr(int x, int y, std::string_view cp437, std::uint8_t color) {
    if (cp437.empty()) return;
    DrawBuffer b(static_cast<int>(cp437.size()));
    b.moveStr(0, cp437, mapColor(color));
    writeLine(x, y, b.width(), 1, b);
}

// Each palette's result is the index into the next one up. If this view's first entry is 6, index
// 1 becomes 6, and the next owner that has a palette looks up its own sixth entry. An index of 0
// or past the end of a palette stops the walk with the error attribute.
std::uint8_t View::mapColor(std::uint8_t index) const {
    std::uint8_t color = index;
    for (const View* v = this; v; v = v->owner) {
        Palette p = v->getPalette();
        if (p.empty()) continue;
        if (color == 0 || color > p.size()) return kErrorAttr;
        color = static_cast<std::uint8_t>(p[color - 1]);
    }
    return color == 0 ? kErrorAttr : color;
}

std::uint16_t View::getColor(std::uint16_t pair) const {
    std::uint16_t lo = mapColor(static_cast<std::uint8_t>(pair & 0xFF));
    // A high byte of 0 means that no highlight was asked for and stays 0 instead of becoming the
    // error attribute.
    std::uint16_t hi = (pair >> 8) ? mapColor(static_cast<std::uint8_t>(pair >> 8)) : 0;
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

void View::handleEvent(Event& event) {
    if (event.what == evMouseDown) {
        if (!(state & (sfSelected | sfDisabled)) && (options & ofSelectable)) {
            // Without ofFirstClick the click is used up by selecting, so a derived handler that
            // calls this first finds evNothing afterwards. A refused focus clears the click too. A
            // view that was already selected keeps the event for itself.
            if (!focus() || !(options & ofFirstClick)) clearEvent(event);
        }
    }
}

void View::clearEvent(Event& event) {
    event.what = evNothing;
    event.message.infoPtr = this;
}

// The top of the tree must override this to deliver input; the base yields evNothing there, on
// which mouseEvent and keyEvent would wait without end.
void View::getEvent(Event& event) {
    if (owner)
        owner->getEvent(event);
    else
        event.what = evNothing;
}

void View::putEvent(const Event& event) {
    if (owner) owner->putEvent(event);
}

bool View::mouseEvent(Event& event, std::uint16_t mask) {
    do {
        getEvent(event);
    } while (!(event.what & (mask | evMouseUp)));
    return event.what != evMouseUp;
}

void View::keyEvent(Event& event) {
    do {
        getEvent(event);
    } while (event.what != evKeyDown);
}

void View::setState(std::uint16_t flag, bool enable) {
    std::uint16_t old = state;
    if (enable)
        state |= flag;
    else
        state &= static_cast<std::uint16_t>(~flag);
    // A call that changes nothing stops here, with no broadcast and no repaint.
    if (old == state) return;
    // The state is already updated when the owner hears of it, and the message carries this view
    // so that listeners can tell whose focus changed.
    if ((flag & sfFocused) && owner)
        Message(owner, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
    drawView();
}

void View::show() {
    if (!(state & sfVisible)) setState(sfVisible, true);
}

void View::hide() {
    if (state & sfVisible) setState(sfVisible, false);
}

// Does not ask the current view for permission; focus does that before it calls this.
void View::select() {
    if (!(options & ofSelectable) || !owner) return;
    if (options & ofTopSelect) owner->bringToFront(this);
    owner->setCurrent(this);
}

bool View::focus() {
    if (state & (sfSelected | sfModal)) return true;
    if (owner) {
        // The owners are focused first, from the top down, and a refusal at one level stops the
        // levels below it. Levels already switched by then stay switched. The current sibling is
        // asked through valid(cmReleasedFocus), where it can hold on to the focus.
        if (!owner->focus()) return false;
        if (owner->current && owner->current != this && !owner->current->valid(cmReleasedFocus))
            return false;
    }
    select();
    return true;
}

void View::setCursor(int x, int y) {
    cursor = {x, y};
    drawView();
}

Command View::execute() {
    return cmCancel;
}

void View::endModal(Command command) {
    // Climbs until an owner's override takes the command; with no owner it is dropped.
    if (owner) owner->endModal(command);
}

bool View::valid(Command) {
    return true;
}

std::uint16_t View::getHelpCtx() {
    return helpCtx;
}

bool View::commandEnabled(Command c) const {
    Root* r = root();
    return !r || r->commandEnabled(c);
}

void View::enableCommand(Command c) {
    if (Root* r = root()) r->enableCommand(c);
}

void View::disableCommand(Command c) {
    if (Root* r = root()) r->disableCommand(c);
}

void View::enableCommands(const CommandSet& s) {
    if (Root* r = root()) r->enableCommands(s);
}

void View::disableCommands(const CommandSet& s) {
    if (Root* r = root()) r->disableCommands(s);
}

CommandSet View::getCommands() const {
    Root* r = root();
    return r ? r->getCommands() : CommandSet::all();
}

void View::setCommands(const CommandSet& s) {
    if (Root* r = root()) r->setCommands(s);
}

View* View::nextView() const {
    if (!owner) return nullptr;
    const auto& c = owner->children();
    int i = owner->indexOf(this);
    // The modulo wraps from the last view to the first, and an only child gets itself.
    return c[static_cast<std::size_t>(i + 1) % c.size()];
}

View* View::prevView() const {
    if (!owner) return nullptr;
    const auto& c = owner->children();
    int i = owner->indexOf(this);
    // The size is added before taking 1 away so that the first view does not yield -1: with three
    // views, index 0 gives 2.
    return c[static_cast<std::size_t>(i + static_cast<int>(c.size()) - 1) % c.size()];
}

// Walks up on each call instead of keeping a pointer, so the answer stays right when a subtree is
// moved. Only the topmost view is asked, and an ordinary one there gives null.
Root* View::root() const {
    View* v = const_cast<View*>(this);
    while (v->owner)
        v = v->owner;
    return v->asRoot();
}

void* Message(View* receiver, std::uint16_t what, Command command, void* infoPtr, long infoInt) {
    if (!receiver) return nullptr;
    Event e;
    e.what = what;
    e.message = {command, infoPtr, infoInt};
    // Calls the handler directly, without going through putEvent or testing the receiver's
    // eventMask.
    receiver->handleEvent(e);
    // In an event nobody cleared, infoPtr may still be the sender's own pointer, so it counts as
    // an answer only after a clear.
    return e.what == evNothing ? e.message.infoPtr : nullptr;
}

} // namespace zor::tui
