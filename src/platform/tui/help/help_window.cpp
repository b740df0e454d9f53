/*
 * Shows one help topic at a time in a scrolling view and follows the references in it, with a
 * history for going back. Every change of topic goes through showTopic, which sets the limits,
 * scroll position and selection anew; follow() pushes the context being left and back() pops it.
 * The topic pointer leads either into the help file or to a built-in notice, so the other methods
 * use it without a null test. The window around the viewer supplies the file and scroll bars and
 * decides how closing works.
 */
#include "platform/tui/help/help_window.h"

#include "common/cp437.h"

#include <algorithm>

namespace zor::tui {

HelpViewer::HelpViewer(const Rect& bounds, ScrollBar* h, ScrollBar* v, const zor::HelpFile& file,
                       std::uint16_t context)
    : Scroller(bounds, h, v), file_(file) {
    options |= ofSelectable;
    growMode = gfGrowHiX | gfGrowHiY;
    // Must be filled before showTopic, which falls back to it for an unknown context.
    missing_.lines = {"", "  No help available in this context."};
    showTopic(context);
}

Palette HelpViewer::getPalette() const {
    // The entries are plain text, reference and selected reference, in the order draw() asks for
    // them.
    return Palette("\x06\x07\x08", 3);
}

void HelpViewer::showTopic(std::uint16_t context) {
    // Stored even when the context has no topic, so that back() can return to the same notice.
    context_ = context;
    topic_ = file_.find(context);
    if (!topic_) topic_ = &missing_;
    std::size_t longest = 0;
    for (const auto& l : topic_->lines)
        longest = std::max(longest, l.size());
    setLimit(static_cast<int>(longest), static_cast<int>(topic_->lines.size()));
    scrollTo(0, 0);
    // The first reference starts selected, so Enter works at once; -1 stands for none.
    selected_ = topic_->references.empty() ? -1 : 0;
    drawView();
}

void HelpViewer::follow(int reference) {
    // Also turns away the -1 of a topic without references.
    if (reference < 0 || reference >= static_cast<int>(topic_->references.size())) return;
    history_.push_back(context_);
    showTopic(topic_->references[static_cast<std::size_t>(reference)].target);
}

// Does not record the topic it leaves, so there is no way forward again.
bool HelpViewer::back() {
    if (history_.empty()) return false;
    std::uint16_t c = history_.back();
    history_.pop_back();
    showTopic(c);
    return true;
}

void HelpViewer::selectReference(int reference) {
    int n = static_cast<int>(topic_->references.size());
    if (n == 0) return;
    // The remainder of a negative number is negative in C++, hence the second + n. With three
    // references, -1 gives 2 and 3 gives 0, so the selection wraps both ways.
    selected_ = (reference % n + n) % n;
    const zor::HelpReference& r = topic_->references[static_cast<std::size_t>(selected_)];
    int line = static_cast<int>(r.line);
    int col = static_cast<int>(r.column);
    Point d = delta;
    if (line < d.y) d.y = line;
    if (line >= d.y + size.y) d.y = line - size.y + 1;
    if (col < d.x) d.x = col;
    if (col + static_cast<int>(r.length) > d.x + size.x)
        d.x = std::max(0, col + static_cast<int>(r.length) - size.x);
    scrollTo(d.x, d.y);
    // The selection colour changes even when the scroll position does not.
    drawView();
}

// Adding delta turns view cells into topic positions. The column after the last shown character no
// longer belongs to the reference.
int HelpViewer::referenceAt(Point local) const {
    int line = local.y + delta.y;
    int col = local.x + delta.x;
    for (std::size_t i = 0; i < topic_->references.size(); ++i) {
        const zor::HelpReference& r = topic_->references[i];
        if (static_cast<int>(r.line) == line && col >= static_cast<int>(r.column) &&
            col < static_cast<int>(r.column + r.length))
            return static_cast<int>(i);
    }
    return -1;
}

void HelpViewer::draw() {
    std::uint8_t normal = mapColor(1), ref = mapColor(2), sel = mapColor(3);
    // Without the clamp a negative width would become a huge unsigned size.
    std::vector<Cell> row(static_cast<std::size_t>(std::max(size.x, 0)));
    for (int y = 0; y < size.y; ++y) {
        // Starting from blanks clears cells beyond the end of a line and below the last one.
        std::fill(row.begin(), row.end(), Cell{U' ', normal});
        int ln = delta.y + y;
        if (ln >= 0 && ln < static_cast<int>(topic_->lines.size())) {
            const std::string& line = topic_->lines[static_cast<std::size_t>(ln)];
            for (int x = 0; x < size.x; ++x) {
                std::size_t col = static_cast<std::size_t>(delta.x + x);
                if (col < line.size())
                    row[static_cast<std::size_t>(x)].ch =
                        zor::Cp437ToUnicode(static_cast<unsigned char>(line[col]), true);
            }
            // References only recolour cells; their characters are already part of the line.
            for (std::size_t i = 0; i < topic_->references.size(); ++i) {
                const zor::HelpReference& r = topic_->references[i];
                if (static_cast<int>(r.line) != ln) continue;
                std::uint8_t attr = static_cast<int>(i) == selected_ ? sel : ref;
                for (std::size_t c = r.column; c < r.column + r.length; ++c) {
                    int x = static_cast<int>(c) - delta.x;
                    // A reference may be partly scrolled out of view, so each cell is tested on
                    // its own.
                    if (x >= 0 && x < size.x) row[static_cast<std::size_t>(x)].attr = attr;
                }
            }
        }
        writeBuf(0, y, size.x, 1, row.data());
    }
}

void HelpViewer::handleEvent(Event& event) {
    if (event.what == evKeyDown) {
        switch (event.keyDown.keyCode) {
        // Cleared even without references, so Tab does not reach the window, which would move the
        // focus.
        case kbTab:
            selectReference(selected_ + 1);
            clearEvent(event);
            return;
        case kbShiftTab:
            selectReference(selected_ - 1);
            clearEvent(event);
            return;
        case kbEnter:
            follow(selected_);
            clearEvent(event);
            return;
        case kbBack:
            back();
            clearEvent(event);
            return;
        default:
            break;
        }
    }
    if (event.what == evMouseDown && mouseInView(event.mouse.where)) {
        int r = referenceAt(makeLocal(event.mouse.where));
        if (r >= 0) {
            selected_ = r;
            follow(r);
            clearEvent(event);
            return;
        }
    }
    Scroller::handleEvent(event);
}

HelpWindow::HelpWindow(const Rect& bounds, zor::HelpFile file, std::uint16_t context)
    : Window(bounds, "Help", wnNoNumber), file_(std::move(file)) {
    options |= ofCentered;
    ScrollBar* v = standardScrollBar(true);
    ScrollBar* h = standardScrollBar(false);
    // The parameter was moved from in the initializer list, so the viewer must get the member
    // file_.
    viewer = new HelpViewer(interior(), h, v, file_, context);
    insert(viewer);
}

Palette HelpWindow::getPalette() const {
    return Palette("\x40\x41\x42\x43\x44\x45\x46\x47", 8);
}

void HelpWindow::handleEvent(Event& event) {
    bool escape = event.what == evKeyDown && event.keyDown.keyCode == kbEsc;
    bool close = event.what == evCommand && event.message.command == cmClose;
    // Handled before the base class: Window::close() only posts cmCancel for a modal window, and
    // nothing in Window ends the modal run on that command.
    if ((escape || close) && getState(sfModal)) {
        endModal(cmCancel);
        clearEvent(event);
        return;
    }
    if (escape) {
        this->close();
        clearEvent(event);
        return;
    }
    Window::handleEvent(event);
}

} // namespace zor::tui
