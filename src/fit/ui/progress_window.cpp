/*
 * Carries a running fit's progress to the screen, while messages and questions pass on to another
 * Ui. Progress lines go from the Ui through the window to the view, which keeps them as characters
 * in an image and copies that image out when drawn. The image follows each call, but the terminal
 * is flushed only on a full redraw or once the flush interval has passed.
 */
#include "fit/ui/progress_window.h"

#include "platform/tui/core/root.h"

namespace zor {

namespace {
const char kProgressPalette[] = {6}; // the window's normal text
} // namespace

ProgressView::ProgressView(const tui::Rect& bounds)
    : View(bounds), image_(std::size_t(ProgressWidth * ProgressHeight), ' ') {}

tui::Palette ProgressView::getPalette() const {
    return {kProgressPalette, sizeof kProgressPalette};
}

void ProgressView::put(int x, int y, const std::string& text) {
    // Rows outside the image are dropped and text is cut at the right edge: from x = 2 at most 36
    // characters fit. x must not be negative.
    if (y < 0 || y >= ProgressHeight) return;
    for (std::size_t i = 0; i < text.size() && x + int(i) < ProgressWidth; ++i)
        image_[std::size_t(y * ProgressWidth + x) + i] = text[i];
}

void ProgressView::redraw(const ProgressLines& lines) {
    image_.assign(image_.size(), ' ');
    for (int i = 1; i <= 7; ++i)
        put(1, i, lines[std::size_t(i)]);
    drawView();
}

void ProgressView::update(const ProgressLines& lines) {
    // Nothing is cleared first, so column 1 and the cells past the end of a new text keep what
    // stood there.
    for (int i : {3, 5, 6, 7})
        put(2, i, lines[std::size_t(i)]);
    drawView();
}

std::string ProgressView::row(int y) const {
    return image_.substr(std::size_t(y * ProgressWidth), std::size_t(ProgressWidth));
}

void ProgressView::draw() {
    const std::uint8_t color = mapColor(1);
    tui::DrawBuffer b(size.x);
    for (int y = 0; y < size.y; ++y) {
        b.moveChar(0, ' ', color, size.x);
        // Without the height check, row 10 would start at 380, past the image's 342 characters,
        // and substr would throw.
        if (y < ProgressHeight) b.moveStr(0, row(y).substr(0, std::size_t(size.x)), color);
        writeLine(0, y, size.x, 1, b);
    }
}

ProgressWindow::ProgressWindow(const ProgressLines& lines)
    : Window(tui::Rect(20, 3, 60, 14), "Berechnug", tui::wnNoNumber) {
    flags = 0;
    view = new ProgressView(interior());
    insert(view);
    view->redraw(lines);
}

std::uint64_t ProgressWindow::now() const {
    if (clock) return clock();
    tui::Root* p = root();
    return p ? p->backend().nowMs() : 0;
}

bool ProgressWindow::due() const {
    // The same interval as in show(): after a flush at 1000, false at 1049 and true at 1050.
    // Without a root there is nothing to flush.
    return root() != nullptr && now() - lastFlush_ >= FlushIntervalMs;
}

void ProgressWindow::show(const ProgressLines& lines, bool redraw) {
    if (redraw)
        view->redraw(lines);
    else
        view->update(lines);
    tui::Root* p = root();
    if (!p) return;
    const std::uint64_t t = now();
    if (redraw || t - lastFlush_ >= FlushIntervalMs) {
        p->flushScreen();
        ++flushes;
        lastFlush_ = t;
    }
}

void ProgressUi::message(MessageKind kind, std::string_view text) {
    inner_.message(kind, text);
}

Answer ProgressUi::ask(MessageKind kind, std::string_view text) {
    return inner_.ask(kind, text);
}

bool ProgressUi::askBlockLength(std::string& blockLength) {
    return inner_.askBlockLength(blockLength);
}

std::optional<std::string> ProgressUi::askFileName(std::string_view pattern,
                                                   std::string_view title) {
    return inner_.askFileName(pattern, title);
}

void ProgressUi::showProgress(const ProgressLines& lines, bool redraw) {
    window_.show(lines, redraw);
}

bool ProgressUi::progressDue() {
    return window_.due();
}

} // namespace zor
