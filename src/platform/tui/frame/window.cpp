/*
 * Draws a window's border and carries out closing, zooming, moving, resizing and selection by
 * number. The frame reads flags, number, title and size limits from the window that owns it. A
 * press on an icon posts a command naming that window, which the window's handleEvent then
 * performs, while presses for moving and growing drag the window directly. Selecting a window
 * enables the commands its flags allow, and deselecting it disables them.
 */
#include "platform/tui/frame/window.h"

#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/scroll_bar.h"

#include <cstdio>

namespace zor::tui {
namespace {

// CP437 frame characters: double lines for the active window, single for the others.
struct FrameChars {
    unsigned char tl, h, tr, v, bl, br;
};
constexpr FrameChars kDouble{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
constexpr FrameChars kSingle{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};

constexpr unsigned char kCloseMark = 0xFE; // ■
constexpr unsigned char kZoomUp = 0x18;    // ↑
constexpr unsigned char kZoomBoth = 0x12;  // ↕

} // namespace

Frame::Frame(const Rect& bounds) : View(bounds) {
    growMode = gfGrowHiX | gfGrowHiY;
    eventMask |= evBroadcast;
}

Palette Frame::getPalette() const {
    return {};
}

void Frame::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    if (flag & (sfActive | sfDragging)) drawView();
}

void Frame::draw() {
    auto* win = dynamic_cast<Window*>(owner);
    bool active = owner && (owner->state & sfFocused) && !(owner->state & sfDragging);
    // Remembered for handleEvent, so that a press counts as an icon hit only if the icons were
    // painted at the last draw.
    iconsShown_ = active;
    std::uint8_t cFrame = mapColor(active ? 2 : 1);
    std::uint8_t cIcon = mapColor(active ? 3 : 1);
    const FrameChars& f = active ? kDouble : kSingle;
    int w = size.x;
    int h = size.y;
    if (w <= 0 || h <= 0) return;
    DrawBuffer b(w);

    // Top line: corners, close icon, title, number, zoom icon.
    b.moveChar(0, f.h, cFrame, w);
    b.moveChar(0, f.tl, cFrame, 1);
    b.moveChar(w - 1, f.tr, cFrame, 1);
    std::uint8_t flags = win ? win->flags : 0;
    // left and right bound the part of the top line still free. Close icon, zoom icon and number
    // each narrow it, and the title gets what remains.
    int left = 1;
    int right = w - 1;
    if (active && (flags & wfClose) && w >= 8) {
        b.moveStr(2, "[", cFrame);
        b.moveChar(3, kCloseMark, cIcon, 1);
        b.moveStr(4, "]", cFrame);
        left = 5;
    }
    if (active && (flags & wfZoom) && w >= 12) {
        Point mn, mx;
        win->sizeLimits(mn, mx);
        b.moveStr(w - 5, "[", cFrame);
        // The double arrow shows that the window already has its largest size, where zooming goes
        // back to the earlier bounds.
        b.moveChar(w - 4, win->size == mx ? kZoomBoth : kZoomUp, cIcon, 1);
        b.moveStr(w - 3, "]", cFrame);
        right = w - 5;
    }
    // The limit keeps the text within four digits. With w = 40 and a zoom icon, right is 35, so
    // number 12 starts at column 32 and right becomes 31.
    if (win && win->number > 0 && win->number < 10000) {
        char num[8];
        int n = std::snprintf(num, sizeof num, "%d", win->number);
        int x = right - 1 - n;
        if (x > left) {
            b.moveStr(x, num, cFrame);
            right = x - 1;
        }
    }
    if (win) {
        int room = right - left - 2;
        if (room > 2) {
            std::string t = win->getTitle(room);
            // room includes the blank on each side of the title, so a room of 20 leaves 18
            // characters.
            if (static_cast<int>(t.size()) + 2 > room)
                t = t.substr(0, static_cast<std::size_t>(std::max(0, room - 2)));
            int len = static_cast<int>(t.size());
            if (len > 0) {
                // Centred over the whole width, not the free part: w = 40 and 10 characters start
                // the blank at column 14. If that runs into the right part, the title moves left,
                // but not past left.
                int x = std::max(left + 1, (w - len - 2) / 2);
                if (x + len + 2 > right) x = std::max(left, right - len - 2);
                b.moveStr(x, " ", cFrame);
                b.moveStr(x + 1, t, cFrame);
                b.moveStr(x + 1 + len, " ", cFrame);
            }
        }
    }
    writeLine(0, 0, w, 1, b);

    // Sides and interior.
    if (h > 2) {
        DrawBuffer m(w);
        m.moveChar(0, ' ', cFrame, w);
        m.moveChar(0, f.v, cFrame, 1);
        m.moveChar(w - 1, f.v, cFrame, 1);
        writeLine(0, 1, w, h - 2, m);
    }
    if (h > 1) {
        DrawBuffer e(w);
        e.moveChar(0, f.h, cFrame, w);
        e.moveChar(0, f.bl, cFrame, 1);
        e.moveChar(w - 1, f.br, cFrame, 1);
        if (active && (flags & wfGrow) && w >= 4) {
            e.moveChar(w - 2, 0xC4, cIcon, 1);
            e.moveChar(w - 1, 0xD9, cIcon, 1);
        }
        writeLine(0, h - 1, w, 1, e);
    }
}

void Frame::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what != evMouseDown || !owner) return;
    auto* win = dynamic_cast<Window*>(owner);
    if (!win) return;
    Point p = makeLocal(event.mouse.where);
    int w = size.x;
    bool active = iconsShown_ && (owner->state & sfFocused);
    // Runs its own mouse loop until the release and tells whether that happened on the top line
    // between columns x0 and x1.
    auto track = [&](int x0, int x1) {
        // The icon reacts on release over it, like a button.
        Event e = event;
        bool inside = true;
        while (mouseEvent(e, evMouseMove | evMouseAuto)) {
            Point q = makeLocal(e.mouse.where);
            inside = q.y == 0 && q.x >= x0 && q.x <= x1;
        }
        // The loop body does not run for the release itself, so its position is worked out once
        // more here.
        Point q = makeLocal(e.mouse.where);
        inside = q.y == 0 && q.x >= x0 && q.x <= x1;
        return inside;
    };
    if (p.y == 0) {
        if (active && (win->flags & wfClose) && p.x >= 2 && p.x <= 4 && w >= 8) {
            if (track(2, 4)) {
                // Posting the command instead of closing at once keeps the window, and this frame
                // with it, alive until the handler has returned.
                Event c = Event::command(cmClose, win);
                putEvent(c);
            }
            clearEvent(event);
            return;
        }
        if (active && (win->flags & wfZoom) && p.x >= w - 5 && p.x <= w - 3 && w >= 12) {
            if (track(w - 5, w - 3)) putEvent(Event::command(cmZoom, win));
            clearEvent(event);
            return;
        }
        // Has to come before the move below, which would otherwise take the double click as the
        // start of a drag.
        if (event.mouse.doubleClick && (win->flags & wfZoom)) {
            putEvent(Event::command(cmZoom, win));
            clearEvent(event);
            return;
        }
        if (win->flags & wfMove) {
            Point mn, mx;
            win->sizeLimits(mn, mx);
            win->dragView(event, win->dragMode | dmDragMove,
                          win->owner ? win->owner->getExtent() : Rect{}, mn, mx);
            clearEvent(event);
        }
        return;
    }
    // The last two cells of the bottom line form the grip, matching the corner that draw() paints
    // there.
    if (p.y == size.y - 1 && p.x >= w - 2 && (win->flags & wfGrow)) {
        Point mn, mx;
        win->sizeLimits(mn, mx);
        win->dragView(event, win->dragMode | dmDragGrow,
                      win->owner ? win->owner->getExtent() : Rect{}, mn, mx);
        clearEvent(event);
    }
}

Window::Window(const Rect& bounds, std::string title_, int number_)
    : Group(bounds), number(number_), title(std::move(title_)) {
    options |= ofSelectable | ofTopSelect | ofFirstClick | ofTileable;
    growMode = gfGrowAll | gfGrowRel;
    state |= sfShadow;
    eventMask |= evBroadcast | evMouse;
    frame = new Frame(getExtent());
    insert(frame);
}

const std::string& Window::getTitle(int) const {
    return title;
}

Palette Window::getPalette() const {
    return WindowPaletteEntries(palette);
}

Rect Window::interior() const {
    Rect r = getExtent();
    r.grow(-1, -1);
    return r;
}

// The bars lie on the border itself. The vertical one runs between the corners of the right side;
// the horizontal one stops two cells short to leave the grip free: width 40 and from = 20 give
// columns 20 to 37.
ScrollBar* Window::standardScrollBar(bool vertical, int from) {
    ScrollBar* bar;
    if (vertical) {
        bar = new ScrollBar(Rect(size.x - 1, 1, size.x, size.y - 1));
        bar->growMode = gfGrowLoX | gfGrowHiX | gfGrowHiY;
    } else {
        bar = new ScrollBar(Rect(from, size.y - 1, size.x - 2, size.y));
        bar->growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    }
    insert(bar);
    return bar;
}

void Window::close() {
    // A modal window is still in use by the call that runs it, so it is not destroyed here but
    // ends through cmCancel. Otherwise valid(cmClose) can refuse the closing.
    if (state & sfModal) {
        putEvent(Event::command(cmCancel));
        return;
    }
    if (valid(cmClose) && owner) owner->destroy(this);
}

void Window::zoom() {
    if (!owner) return;
    Point mn, mx;
    sizeLimits(mn, mx);
    // Works as a toggle on size alone. Below the largest size the bounds are saved and the owner's
    // area is filled; at the largest size the saved bounds return, and without any nothing
    // happens.
    if (size != mx) {
        zoomRect = getBounds();
        locate(owner->getExtent());
    } else if (!zoomRect.empty()) {
        locate(zoomRect);
    }
}

void Window::keyboardMoveResize() {
    if (!owner) return;
    Point mn, mx;
    sizeLimits(mn, mx);
    std::uint8_t mode = dragMode;
    if (flags & wfMove) mode |= dmDragMove;
    if (flags & wfGrow) mode |= dmDragGrow;
    // dragView expects a starting event; one that holds no key starts the drag from the keyboard
    // instead of a mouse press.
    Event e = Event::key(kbNoKey);
    dragView(e, mode, owner->getExtent(), mn, mx);
}

void Window::handleEvent(Event& event) {
    // The inner views go first, so Tab, for example, changes the focus below only if none of them
    // used it.
    Group::handleEvent(event);
    if (event.what == evCommand) {
        void* info = event.message.infoPtr;
        // A null pointer addresses whichever window receives the command; a pointer to another
        // window leaves the event untouched for that one.
        if (info && info != this) return;
        switch (event.message.command) {
        case cmResize:
            if (flags & (wfMove | wfGrow)) {
                clearEvent(event);
                keyboardMoveResize();
            }
            break;
        case cmClose:
            if (flags & wfClose) {
                clearEvent(event);
                close(); // may delete this: nothing after it
                return;
            }
            break;
        case cmZoom:
            if (flags & wfZoom) {
                clearEvent(event);
                zoom();
            }
            break;
        default:
            break;
        }
    } else if (event.what == evKeyDown) {
        if (event.keyDown.keyCode == kbTab) {
            focusNext(true);
            clearEvent(event);
        } else if (event.keyDown.keyCode == kbShiftTab) {
            focusNext(false);
            clearEvent(event);
        }
    } else if (event.what == evBroadcast && event.message.command == cmSelectWindowNum) {
        // Windows numbered 0 do not answer. Clearing the event marks the number as taken.
        if (number > 0 && event.message.infoInt == number && (options & ofSelectable)) {
            focus();
            clearEvent(event);
        }
    }
}

void Window::setState(std::uint16_t flag, bool enable) {
    Group::setState(flag, enable);
    if (flag & sfSelected) {
        // The command set is shared by all windows, so the old window must be deselected before
        // the new one is selected, or its disabling would undo the new one's enabling. The flags
        // are read at both moments: changing them while selected does not update the commands.
        CommandSet cmds{cmNext, cmPrev};
        if (flags & (wfMove | wfGrow)) cmds.enable(cmResize);
        if (flags & wfClose) cmds.enable(cmClose);
        if (flags & wfZoom) cmds.enable(cmZoom);
        if (enable)
            enableCommands(cmds);
        else
            disableCommands(cmds);
    }
    if (flag & (sfFocused | sfSelected | sfDragging)) drawView();
}

void Window::sizeLimits(Point& min, Point& max) {
    View::sizeLimits(min, max);
    // Replaces only the minimum. The maximum from the base class stays, and both zoom() and the
    // zoom icon compare against it.
    min = {16, 6};
}

} // namespace zor::tui
