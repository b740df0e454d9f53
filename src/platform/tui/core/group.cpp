/*
 * Keeps an ordered list of owned child views and routes drawing, events, state changes and
 * resizing through it. The vector runs back to front: draw walks it forwards so later children
 * cover earlier ones, while mouse delivery walks it backwards to reach the topmost first. One
 * child at a time may be current; it receives focused events and follows the group's focus.
 * Handlers may add or delete children while a loop runs, so several loops work on a copy and check
 * each pointer with indexOf before using it. execView runs a view modally and then puts the
 * earlier state back.
 */
#include "platform/tui/core/group.h"

#include "platform/tui/core/root.h"

#include <algorithm>

namespace zor::tui {

Group::Group(const Rect& bounds) : View(bounds) {
    // A parent's deliver checks this mask, so without the bit broadcasts would never reach views
    // nested in this group.
    eventMask |= evBroadcast;
}

Group::~Group() {
    clear();
}

void Group::clear() {
    while (!children_.empty()) {
        View* p = children_.back();
        // Off the list and without an owner before the delete, so the child's destruction finds no
        // link back to this group.
        children_.pop_back();
        if (current == p) current = nullptr;
        p->owner = nullptr;
        delete p;
    }
    current = nullptr;
    drawView();
}

void Group::insert(View* p) {
    insertBefore(p, nullptr);
}

void Group::insertBefore(View* p, View* target) {
    if (!p) return;
    // Must precede the search for target: when p is already a child here, removing it afterwards
    // would invalidate the iterator.
    if (p->owner) p->owner->remove(p);
    // Centred within the group: a view 30 wide in a group 80 wide gets x = 25.
    if (p->options & ofCenterX) p->origin.x = (size.x - p->size.x) / 2;
    if (p->options & ofCenterY) p->origin.y = (size.y - p->size.y) / 2;
    // A null target, or one that is not a child here, gives end(), which puts p in front of all
    // others.
    auto it = target ? std::find(children_.begin(), children_.end(), target) : children_.end();
    try {
        children_.insert(it, p);
    } catch (...) {
        delete p; // the group took it: a view half built into a dialog must not leak
        throw;
    }
    p->owner = this;
    // Built outside the tree, it has seen every command enabled until now.
    if (root()) Message(p, evBroadcast, cmCommandSetChanged);
    if (state & sfActive) p->setState(sfActive, true);
    if (p->isSelectable() && (p->state & sfVisible) && ((p->options & ofTopSelect) || !current))
        setCurrent(p);
    drawView();
}

// Unlike remove, sends p no state changes, since p is already being destroyed.
void Group::unlink(View* p) {
    auto it = std::find(children_.begin(), children_.end(), p);
    if (it == children_.end()) return;
    children_.erase(it);
    p->owner = nullptr;
    if (current == p) {
        current = nullptr;
        pickCurrent();
    }
    drawView();
}

// Takes the frontmost visible selectable child; if there is none, current stays as it was.
void Group::pickCurrent() {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->isSelectable() && ((*it)->state & sfVisible)) {
            setCurrent(*it);
            return;
        }
}

void Group::remove(View* p) {
    auto it = std::find(children_.begin(), children_.end(), p);
    if (it == children_.end()) return;
    if (current == p) {
        // Focus is withdrawn before selection, the reverse of the order in which setCurrent grants
        // them.
        if (state & sfFocused) p->setState(sfFocused, false);
        p->setState(sfSelected, false);
        current = nullptr;
    }
    // Searched again because setState is virtual and may have changed the list, leaving the first
    // iterator invalid.
    children_.erase(std::find(children_.begin(), children_.end(), p));
    p->setState(sfActive, false);
    p->owner = nullptr;
    if (!current) pickCurrent();
    drawView();
}

void Group::destroy(View* p) {
    if (!p) return;
    // Removed while still whole, because remove calls setState on it.
    remove(p);
    delete p;
}

int Group::indexOf(const View* p) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i] == p) return static_cast<int>(i);
    return -1;
}

// Iterates the live list, so test must not add or remove children.
View* Group::firstThat(const std::function<bool(View*)>& test) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (test(*it)) return *it;
    return nullptr;
}

void Group::forEach(const std::function<void(View*)>& action) const {
    std::vector<View*> copy = children_;
    for (View* v : copy)
        if (indexOf(v) >= 0) action(v);
}

void Group::setCurrent(View* p) {
    if (current == p) return;
    if (current) {
        if (state & sfFocused) current->setState(sfFocused, false);
        current->setState(sfSelected, false);
    }
    // Changed only after the old view has lost its states, so during those calls current still
    // names the old one.
    current = p;
    if (p) {
        p->setState(sfSelected, true);
        if (state & sfFocused) p->setState(sfFocused, true);
    }
}

View* Group::findNext(bool forwards) const {
    int n = static_cast<int>(children_.size());
    if (n == 0) return nullptr;
    // Without a current view the start lies just outside the list, so the first step lands on
    // index 0 forwards or n - 1 backwards.
    int start = current ? indexOf(current) : (forwards ? -1 : n);
    for (int k = 1; k <= n; ++k) {
        // The extra + n keeps the index positive: from 0 backwards with n = 3, -1 % 3 is -1, which
        // becomes 2.
        int i = ((start + (forwards ? k : -k)) % n + n) % n;
        View* v = children_[static_cast<std::size_t>(i)];
        if (v != current && v->isSelectable() && (v->state & sfVisible)) return v;
    }
    return nullptr;
}

bool Group::focusNext(bool forwards) {
    View* p = findNext(forwards);
    return p && p->focus();
}

void Group::bringToFront(View* p) {
    auto it = std::find(children_.begin(), children_.end(), p);
    if (it == children_.end() || it + 1 == children_.end()) return;
    // Only the position changes; owner, current and state stay, so the view gets no focus or
    // selection calls.
    children_.erase(it);
    children_.push_back(p);
    drawView();
}

void Group::sendToBack(View* p) {
    auto it = std::find(children_.begin(), children_.end(), p);
    if (it == children_.end() || it == children_.begin()) return;
    children_.erase(it);
    children_.insert(children_.begin(), p);
    drawView();
}

Command Group::execView(View* p) {
    if (!p) return cmCancel;
    Root* prog = root();
    Group* saveOwner = p->owner;
    View* saveCurrent = current;
    View* saveTop = prog ? prog->topView() : nullptr;
    std::uint16_t saveOptions = p->options;
    CommandSet saveCommands = getCommands();

    p->options &= static_cast<std::uint16_t>(~ofSelectable);
    p->setState(sfModal, true);
    if (!saveOwner) insert(p);
    if (p->owner == this) setCurrent(p);
    if (prog) prog->setTopView(p);

    // Undoes the modal setup in its destructor, so it also runs when execute throws, as when a
    // headless script ends. A saved current view may have been deleted meanwhile, so it is only
    // compared by address until indexOf confirms it. Restoring the command set drops whatever was
    // enabled or disabled during the modal run.
    struct Restore {
        Group* g;
        View* p;
        Group* saveOwner;
        View* saveCurrent;
        View* saveTop;
        std::uint16_t saveOptions;
        CommandSet saveCommands;
        Root* prog;
        ~Restore() {
            if (prog) prog->setTopView(saveTop);
            p->setState(sfModal, false);
            p->options = saveOptions;
            if (!saveOwner && p->owner == g) g->remove(p);
            if (saveCurrent && g->indexOf(saveCurrent) >= 0)
                g->setCurrent(saveCurrent);
            else if (!g->current || g->current == p)
                g->pickCurrent();
            g->setCommands(saveCommands);
            g->drawView();
        }
    } restore{this, p, saveOwner, saveCurrent, saveTop, saveOptions, saveCommands, prog};
    return p->execute();
}

// Zero in endState means "keep running", so command 0 cannot end the loop. If a child refuses the
// ending command, endState is cleared and events are handled again.
Command Group::execute() {
    do {
        endState = 0;
        do {
            Event e;
            getEvent(e);
            handleEvent(e);
        } while (endState == 0);
    } while (!valid(endState));
    return endState;
}

void Group::endModal(Command command) {
    if (state & sfModal)
        endState = command;
    else
        View::endModal(command);
}

void Group::draw() {
    Root* prog = root();
    for (View* v : children_) {
        if (!(v->state & sfVisible)) continue;
        v->draw();
        // Drawn right after its view, so siblings further in front cover the shadow.
        if ((v->state & sfShadow) && prog) {
            // The shadow: two columns right and one row below, darkened in place.
            Rect clip = getClipRect();
            // Clip and bounds are relative to this group, but the screen takes absolute cells, so
            // both are shifted.
            Point off = makeGlobal({0, 0});
            clip.move(off.x, off.y);
            Rect b = v->getBounds();
            b.move(off.x, off.y);
            Screen& s = prog->screen();
            auto shade = [&](int x, int y) {
                if (!clip.contains({x, y})) return;
                Cell c = s.at(x, y);
                c.attr = prog->shadowAttr();
                s.set(x, y, c);
            };
            // For bounds (10,5)-(30,15) this darkens columns 30 and 31 on rows 6 to 15; the loop
            // below does columns 12 to 29 on row 15.
            for (int y = b.a.y + 1; y <= b.b.y; ++y)
                for (int x = b.b.x; x < b.b.x + 2; ++x)
                    shade(x, y);
            for (int x = b.a.x + 2; x < b.b.x; ++x)
                shade(x, b.b.y);
        }
    }
}

void Group::deliver(Event& event) {
    if (event.what & (evKeyboard | evCommand)) {
        std::vector<View*> copy = children_;
        phase = Phase::PreProcess;
        for (View* v : copy) {
            // A handler marks an event as used by setting evNothing, which ends delivery.
            if (event.what == evNothing) break;
            if (indexOf(v) >= 0 && (v->options & ofPreProcess) && (v->eventMask & event.what) &&
                !(v->state & sfDisabled))
                v->handleEvent(event);
        }
        phase = Phase::Focused;
        if (event.what != evNothing && current && (current->eventMask & event.what) &&
            !(current->state & sfDisabled))
            current->handleEvent(event);
        phase = Phase::PostProcess;
        // Copied afresh so that views inserted by the earlier phases take part too.
        copy = children_;
        for (View* v : copy) {
            if (event.what == evNothing) break;
            if (indexOf(v) >= 0 && (v->options & ofPostProcess) && (v->eventMask & event.what) &&
                !(v->state & sfDisabled))
                v->handleEvent(event);
        }
        phase = Phase::Focused;
    } else if (event.what & evMouse) {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            View* v = *it;
            if ((v->state & sfVisible) && v->mouseInView(event.mouse.where)) {
                if ((v->eventMask & event.what) && !(v->state & sfDisabled)) v->handleEvent(event);
                // The topmost view under the pointer ends the search even if disabled or not
                // listening, so clicks never fall through to views behind it.
                break;
            }
        }
    } else if (event.what & evBroadcast) {
        std::vector<View*> copy = children_;
        for (View* v : copy) {
            if (event.what == evNothing) break;
            // Disabled views still get broadcasts, unlike keys, commands and mouse events.
            if (indexOf(v) >= 0 && (v->eventMask & evBroadcast)) v->handleEvent(event);
        }
    }
}

void Group::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what != evNothing) deliver(event);
}

void Group::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    // Active and dragging apply to the whole subtree, while focus follows only the chain of
    // current views.
    if (flag & (sfActive | sfDragging))
        for (View* v : children_)
            v->setState(flag & (sfActive | sfDragging), enable);
    if ((flag & sfFocused) && current) current->setState(sfFocused, enable);
}

void Group::changeBounds(const Rect& bounds) {
    Point delta = bounds.size() - size;
    origin = bounds.a;
    size = bounds.size();
    // Child coordinates are relative to the group, so a pure move leaves them alone.
    if (delta != Point{0, 0})
        for (View* v : std::vector<View*>(children_)) {
            Rect r;
            v->calcBounds(r, delta);
            v->changeBounds(r);
        }
    drawView();
}

bool Group::valid(Command command) {
    // Losing focus concerns only the current child; the others are not asked.
    if (command == cmReleasedFocus) return !current || current->valid(command);
    for (View* v : std::vector<View*>(children_)) {
        if (indexOf(v) < 0) continue;
        if (!v->valid(command)) {
            if (command != cmValid && v->isSelectable()) v->focus();
            return false;
        }
    }
    return true;
}

std::uint16_t Group::getHelpCtx() {
    // The innermost current view with a context wins; the group's own is the fallback.
    std::uint16_t h = current ? current->getHelpCtx() : hcNoContext;
    return h == hcNoContext ? helpCtx : h;
}

} // namespace zor::tui
