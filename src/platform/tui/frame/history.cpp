/*
 * Keeps the earlier texts of input lines and lets the user pick one from a drop-down list. A
 * cmRecordHistory broadcast makes History store its line's text; open() stores it as well, copies
 * the entries into a HistoryWindow and runs that modally. The list inside ends the window with
 * cmOK or cmCancel, and on cmOK open() reads the selection, puts it into the line and deletes the
 * window. History views with the same historyId and store share one list.
 */
#include "platform/tui/frame/history.h"

#include <algorithm>

namespace zor::tui {

void HistoryStore::add(int id, std::string_view text) {
    // Only spaces count as blank here; the empty text is refused too, since nothing is found in
    // it.
    if (text.find_first_not_of(' ') == std::string_view::npos) return;
    auto& list = lists_[id];
    auto same = std::find(list.begin(), list.end(), text);
    if (same != list.end()) list.erase(same);
    list.emplace_front(text);
    // One entry comes in per call, so dropping one from the back holds the list at 20, the oldest
    // going first.
    if (list.size() > kMaxEntries) list.pop_back();
}

std::vector<std::string> HistoryStore::entries(int id) const {
    auto it = lists_.find(id);
    if (it == lists_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

HistoryStore& HistoryStore::global() {
    static HistoryStore store;
    return store;
}

} // namespace zor::tui

#include "platform/tui/core/group.h"
#include "platform/tui/core/root.h"

namespace zor::tui {

namespace {
// arrow, sides
const char kHistoryPalette[] = {22, 23};
// frame passive, frame active, icons, scroll bar page, scroll bar controls, list normal,
// list focused, reserved (all into the dialog's palette)
const char kHistoryWindowPalette[] = {19, 19, 21, 24, 25, 19, 20, 19};
// list active, inactive, focused, selected, divider (into the window above)
const char kHistoryViewerPalette[] = {6, 6, 7, 6, 6};

class HistoryViewer : public StringListViewer {
  public:
    using StringListViewer::StringListViewer;
    Palette getPalette() const override {
        return {kHistoryViewerPalette, sizeof kHistoryViewerPalette};
    }
    void handleEvent(Event& event) override {
        if ((event.what == evMouseDown && event.mouse.doubleClick) ||
            (event.what == evKeyDown && event.keyDown.keyCode == kbEnter)) {
            // The list handles the press first, so that the entry under the pointer is the focused
            // one when selection() reads it.
            if (event.what == evMouseDown) StringListViewer::handleEvent(event);
            // An empty list has nothing to take, so the window stays open.
            if (range > 0) {
                if (owner) owner->endModal(cmOK);
                clearEvent(event);
                return;
            }
        }
        if (event.what == evKeyDown && event.keyDown.keyCode == kbEsc) {
            if (owner) owner->endModal(cmCancel);
            clearEvent(event);
            return;
        }
        StringListViewer::handleEvent(event);
    }
};
} // namespace

History::History(const Rect& bounds, InputLine* l, int id) : View(bounds), link(l), historyId(id) {
    // The focused input line gets Down first; post-processing lets this view see it afterwards.
    options |= ofPostProcess;
    eventMask |= evBroadcast;
}

Palette History::getPalette() const {
    return {kHistoryPalette, sizeof kHistoryPalette};
}

void History::draw() {
    DrawBuffer b(size.x);
    std::uint8_t sides = mapColor(2);
    b.moveChar(0, 0xDE, sides, 1);
    b.moveChar(1, 0x19, mapColor(1), 1);
    if (size.x > 2) b.moveChar(2, 0xDD, sides, 1);
    writeLine(0, 0, size.x, size.y, b);
}

void History::record() {
    if (link) store->add(historyId, link->text());
}

bool History::open() {
    if (!link || !owner) return false;
    // When the line cannot get the focus, nothing is recorded or opened.
    if (!(link->state & sfSelected) && !link->focus()) return false;
    // What was typed so far is offered too, so the user can come back to it.
    record();
    auto entries = store->entries(historyId);
    // Below the line when there is room for a few entries, above it otherwise.
    Rect line = link->getBounds();
    Rect limit = owner->getExtent();
    Rect r(line.a.x - 1, line.b.y, getBounds().b.x + 1, line.b.y + 9);
    // In an owner 20 rows high, a line on row 16 leaves 20 - 17 = 3 rows below it, so the list
    // takes rows 7 to 15 above.
    if (limit.b.y - r.a.y < 5) {
        r.b.y = line.a.y;
        r.a.y = r.b.y - 9;
    }
    r.intersect(limit);
    // The frame takes two rows, so three are the least that show an entry.
    if (r.height() < 3 || r.width() < 4) return false;
    Root* app = root();
    HistoryWindow* w =
        app ? app->buildView<HistoryWindow>([&] { return new HistoryWindow(r, entries); })
            : new HistoryWindow(r, entries);
    if (!w) return false;
    Command c = owner->execView(w);
    bool taken = false;
    if (c == cmOK && w->viewer->range > 0) {
        link->setText(w->selection());
        link->selectAll(true);
        taken = true;
    }
    // selection() reads the window's own list, so the window may go only now.
    delete w;
    link->drawView();
    return taken;
}

void History::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evMouseDown) {
        open();
        clearEvent(event);
    } else if (event.what == evKeyDown && link && (link->state & sfSelected) &&
               event.keyDown.keyCode == kbDown && !(event.keyDown.shiftState & kbAltShift)) {
        open();
        clearEvent(event);
    } else if (event.what == evBroadcast) {
        if (event.message.command == cmRecordHistory) record();
    }
}

HistoryWindow::HistoryWindow(const Rect& bounds, std::vector<std::string> entries)
    : Window(bounds, {}, wnNoNumber) {
    flags = wfClose;
    Rect inside = getExtent();
    inside.grow(-1, -1);
    // The bar stands on the window's right frame column: in a window 20 wide, inside ends at 19
    // and the bar fills column 19.
    auto* bar = new ScrollBar(Rect(inside.b.x, inside.a.y, inside.b.x + 1, inside.b.y));
    insert(bar);
    viewer = new HistoryViewer(inside, 1, bar);
    insert(viewer);
    viewer->setList(std::move(entries));
    viewer->focusItem(0);
    viewer->select();
}

Palette HistoryWindow::getPalette() const {
    return {kHistoryWindowPalette, sizeof kHistoryWindowPalette};
}

void HistoryWindow::handleEvent(Event& event) {
    // A press outside the list, or its close icon, closes it, as a drop-down does.
    if ((event.what == evMouseDown && !containsMouse(event)) ||
        (event.what == evCommand &&
         (event.message.command == cmClose || event.message.command == cmCancel))) {
        // Ending the modal run here keeps the window alive for open(), which deletes it.
        endModal(cmCancel);
        clearEvent(event);
        return;
    }
    Window::handleEvent(event);
}

std::string HistoryWindow::selection() const {
    if (!viewer || viewer->range == 0) return {};
    return viewer->list()[viewer->focused];
}

} // namespace zor::tui
