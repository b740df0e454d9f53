/*
 * Runs the application's event loop and keeps the cell screen that the view tree is drawn into and
 * the backend then shows. getEvent hands out queued events first; with the queue empty it settles
 * idle work, brings the terminal up to date and waits on the backend. A fresh event passes the
 * resize check, the mouse handling and filterEvent, and then the status line may turn a key or
 * press into a command. topView_, the view whose modal loop runs, decides the help context, which
 * status keys work, whether the cursor shows and where execView puts a view.
 */
#include "platform/tui/frame/program.h"

#include <algorithm>

namespace zor::tui {

Program::Program(Backend& backend)
    : Group(Rect({0, 0}, backend.size())), colorMode(backend.colorMode()), backend_(backend),
      screen_(backend.size().x, backend.size().y) {
    for (int m = 0; m < 3; ++m)
        palettes_[m] = DefaultAppPalette(static_cast<ColorMode>(m));
    state |= sfSelected | sfFocused | sfActive | sfModal;
    options = 0;
    topView_ = this;
    // Window commands follow the selected window. One by one: a set is 8 KB, and each one
    // more would be stack a start touches.
    CommandSet all = CommandSet::all();
    for (Command c : {cmZoom, cmClose, cmResize, cmNext, cmPrev})
        all.disable(c);
    setCommands(all);
    // Takes up the change that setCommands just made, so the first idle() does not broadcast the
    // initial set as news.
    takeCommandSetChanged();
}

Program::~Program() {
    // The views go while screen_, pending_ and the other members still exist; the base destructor
    // would run only after those are gone.
    clear();
}

void Program::initViews() {
    Rect r = getExtent();
    // A factory may return null to leave its part out, as initStatusLine does here, so deskTop and
    // statusLine are tested before each use.
    if ((deskTop = initDesktop(r))) insert(deskTop);
    if ((statusLine = initStatusLine(r))) insert(statusLine);
    if ((menuBar = initMenuBar(r))) insert(menuBar);
}

MenuBar* Program::initMenuBar(Rect r) {
    r.b.y = r.a.y + 1;
    return new MenuBar(r, std::make_shared<Menu>());
}

StatusLine* Program::initStatusLine(Rect) {
    return nullptr;
}

Desktop* Program::initDesktop(Rect r) {
    // Keeps the first and last rows free for the menu bar and status line: on 25 rows the desktop
    // covers rows 1 to 23.
    r.a.y += 1;
    r.b.y -= 1;
    return new Desktop(r);
}

void Program::run() {
    topView_ = this;
    execute();
}

Command Program::execView(View* p) {
    if (!p) return cmCancel;
    if (!p->owner && deskTop && dynamic_cast<MenuView*>(topView_)) {
        // Over an open menu (help, a message): in front of the menu boxes, at the same place
        // on the screen as on the desktop.
        Point shift = deskTop->origin;
        p->origin += shift;
        // Undoes the shift on every way out. Subtracting it, rather than restoring a saved origin,
        // keeps a move made while the view was open.
        struct Back {
            View* p;
            Point shift;
            ~Back() { p->origin -= shift; }
        } back{p, shift};
        return Group::execView(p);
    }
    Group* target = deskTop ? static_cast<Group*>(deskTop) : this;
    return target->execView(p);
}

Palette Program::getPalette() const {
    const AppPalette& p = palettes_[static_cast<int>(colorMode)];
    return {reinterpret_cast<const char*>(p.data()), p.size()};
}

void Program::setColorMode(ColorMode m) {
    colorMode = m;
    invalidate();
}

std::uint16_t Program::getHelpCtx() {
    // The test against this is needed: the program is its own top view when nothing else is modal,
    // and would call itself without end.
    if (topView_ && topView_ != this) return topView_->getHelpCtx();
    return Group::getHelpCtx();
}

Point Program::modalArea() const {
    return deskTop ? deskTop->size : size;
}

std::uint8_t Program::shadowAttr() const {
    return colorMode == ColorMode::Color ? 0x08 : 0x07;
}

void Program::suspend() {
    backend_.suspend();
}

void Program::resume() {
    backend_.resume();
    repaintAll();
}

void Program::enterPicture(std::string_view removal) {
    flushScreen();
    backend_.enterPicture(removal);
}

void Program::leavePicture() {
    backend_.leavePicture();
    repaintAll();
}

void Program::repaintAll() {
    // The terminal may have changed size while it was given away, so the layout is checked before
    // painting.
    Point s = backend_.size();
    if (s != size) screenResized(s);
    invalidate();
    flushScreen();
}

void Program::screenResized(Point s) {
    // The cell buffer gets its size before the views are laid out, and the broadcast follows both,
    // so receivers find the new bounds in place.
    screen_.resize(s.x, s.y);
    changeBounds(Rect({0, 0}, s));
    Message(this, evBroadcast, cmScreenResized);
    invalidate();
}

void Program::repaint() {
    screen_.clear();
    draw();
    dirty_ = false;
}

void Program::placeCursor() {
    View* v = this;
    // Follows the current views down to the innermost one, which is the one whose cursor counts.
    while (auto* g = dynamic_cast<Group*>(v)) {
        if (!g->current) break;
        v = g->current;
    }
    bool visible = false;
    Point where{0, 0};
    if (v != this && (v->state & sfCursorVis) && !dynamic_cast<MenuView*>(topView_)) {
        where = v->makeGlobal(v->cursor);
        Rect clip = v->getClipRect();
        visible = clip.contains(v->cursor);
        // Hidden when a view in front covers it.
        for (View* c = v; visible && c->owner; c = c->owner) {
            const auto& sib = c->owner->children();
            for (int i = c->owner->indexOf(c) + 1; i < static_cast<int>(sib.size()); ++i) {
                View* s = sib[static_cast<std::size_t>(i)];
                if ((s->state & sfVisible) && s->mouseInView(where)) {
                    visible = false;
                    break;
                }
            }
        }
    }
    backend_.setCursor(where, visible, (v->state & sfCursorIns) != 0);
}

void Program::flushScreen() {
    repaint();
    backend_.show(screen_);
    placeCursor();
}

void Program::putEvent(const Event& event) {
    if (event.what != evNothing) pending_.push_back(event);
}

bool Program::translateStatusKey(Event& event) {
    if (!statusLine || event.what != evKeyDown) return false;
    Command c = statusLine->commandForKey(event.keyDown.keyCode);
    if (!c) return false;
    // True means the key belongs to the status line, even if no command results: over a dialog the
    // event is dropped, over a menu it stays a key.
    if (topView_ != this && event.keyDown.keyCode != kbF1) {
        // Over a modal view only the help key of the status line works. An open menu takes
        // the keys itself (F10 closes it, hot keys choose their entry).
        if (!dynamic_cast<MenuView*>(topView_)) event.what = evNothing;
        return true;
    }
    event = Event::command(c);
    return true;
}

void Program::getEvent(Event& event) {
    // Queued events skip the wait, the repaint and filterEvent, but still reach the status line
    // check at the end.
    if (!pending_.empty()) {
        event = pending_.front();
        pending_.pop_front();
    } else {
        // What the events changed is settled before the screen is written and the wait.
        if (!idleSinceInput_) {
            // Set before the call, so that a getEvent made from within idle() does not start it
            // again.
            idleSinceInput_ = true;
            idle();
        }
        if (dirty_)
            flushScreen();
        else
            placeCursor();
        int timeout = idleWaitMs();
        std::uint64_t now = backend_.nowMs();
        if (buttonDown_) {
            // The wait ends at the earlier of idle work and the next auto-repeat: 1000 ms against
            // a repeat due in 60 gives 60. An overdue repeat gives 0, and a negative timeout,
            // meaning no limit, always yields to the repeat.
            const std::uint64_t repeat = nextRepeat_ > now ? nextRepeat_ - now : 0;
            if (timeout < 0 || repeat < static_cast<std::uint64_t>(timeout))
                timeout = static_cast<int>(repeat);
        }
        if (!backend_.waitEvent(event, timeout)) {
            now = backend_.nowMs();
            if (buttonDown_ && now >= nextRepeat_) {
                event = Event::mouseEvent(evMouseAuto, lastMouse_, lastButtons_);
                nextRepeat_ = now + static_cast<std::uint64_t>(repeatRateMs);
            } else {
                event.what = evNothing;
                idle();
            }
            return;
        }
        idleSinceInput_ = false;
        if (event.what == evBroadcast && event.message.command == cmScreenResized) {
            screenResized(backend_.size());
            event.what = evNothing;
            return;
        }
        if (event.what & evMouse) {
            std::uint8_t& b = event.mouse.buttons;
            // Flipping both bits swaps the buttons only if exactly one is down; with both down it
            // would clear them.
            if (mouseReverse && (b & (mbLeftButton | mbRightButton)) &&
                (b & (mbLeftButton | mbRightButton)) != (mbLeftButton | mbRightButton))
                b ^= mbLeftButton | mbRightButton;
            std::uint16_t what = event.what;
            filterEvent(event);
            if (what == evMouseDown && event.what == evNothing) {
                // A press the filter drops takes its drag and release with it.
                ignoringPress_ = true;
                return;
            }
            // Until the release, everything but a new press is swallowed. A new press that the
            // filter let through ends this state.
            if (ignoringPress_) {
                if (what == evMouseUp) ignoringPress_ = false;
                if (what != evMouseDown) {
                    event.what = evNothing;
                    return;
                }
                ignoringPress_ = false;
            }
            now = backend_.nowMs();
            lastMouse_ = event.mouse.where;
            if (event.what == evMouseDown) {
                if (!event.mouse.doubleClick && event.mouse.where == lastPressWhere_ &&
                    now - lastPressTime_ <= static_cast<std::uint64_t>(doubleClickMs))
                    event.mouse.doubleClick = true;
                // Zero keeps a third press from pairing with a double click: presses at 1000, 1300
                // and 1500 ms give single, double, single.
                lastPressTime_ = event.mouse.doubleClick ? 0 : now;
                lastPressWhere_ = event.mouse.where;
                buttonDown_ = true;
                lastButtons_ = event.mouse.buttons;
                nextRepeat_ = now + static_cast<std::uint64_t>(repeatDelayMs);
            } else if (event.what == evMouseUp) {
                buttonDown_ = false;
            }
        } else {
            filterEvent(event);
        }
        if (event.what == evNothing) return;
    }
    // While the status line tracks a press, events fetched in that time are passed on untranslated
    // and cannot start a second tracking.
    if (inStatusLine_ || !statusLine) return;
    if (event.what == evKeyDown) {
        translateStatusKey(event);
    } else if (event.what == evMouseDown && statusLine->mouseInView(event.mouse.where) &&
               (statusLine->state & sfVisible)) {
        inStatusLine_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{inStatusLine_};
        std::size_t before = pending_.size();
        statusLine->handleEvent(event);
        // A growing queue shows that the click posted a command. Over a modal view it is taken
        // back unless it is the one bound to F1, the same rule as for keys.
        if (topView_ != this && pending_.size() > before &&
            pending_.back().message.command != statusLine->commandForKey(kbF1))
            pending_.pop_back();
        event.what = evNothing;
    }
}

void Program::handleEvent(Event& event) {
    if (event.what == evKeyDown) {
        char c = AltKeyChar(event.keyDown.keyCode);
        if (c >= '1' && c <= '9' && deskTop) {
            // Alt-3 sends infoInt 3, and the window with that number focuses itself. The key is
            // used up even if no window answers.
            Message(deskTop, evBroadcast, cmSelectWindowNum, nullptr, c - '0');
            clearEvent(event);
        }
    }
    Group::handleEvent(event);
    // Tested after the views have seen the event, so one of them can take cmQuit first.
    if (event.what == evCommand && event.message.command == cmQuit) {
        endModal(cmQuit);
        clearEvent(event);
    }
}

void Program::idle() {
    if (statusLine) statusLine->update();
    if (takeCommandSetChanged()) {
        Message(this, evBroadcast, cmCommandSetChanged);
        invalidate();
    }
}

} // namespace zor::tui
