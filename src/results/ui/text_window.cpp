/*
 * Shows lines of text in scrollable windows that are staggered across the desktop. OpenTextWindow
 * passes a function that builds the window to OpenPlaced, which picks bounds and number, has the
 * window built and inserts it. The offsets and the window counter belong to the caller and carry
 * over from one window to the next. Each view keeps its own lines, so the output buffer can be
 * refilled while earlier windows stay open.
 */
#include "results/ui/text_window.h"

#include "platform/tui/widgets/scroll_bar.h"

#include <algorithm>

namespace zor {

using tui::Rect;

TextLinesView::TextLinesView(const Rect& bounds, tui::ScrollBar* h, tui::ScrollBar* v,
                             const OutputText& output)
    : Scroller(bounds, h, v),
      lines_(output.outputLines.begin(),
             output.outputLines.begin() +
                 std::clamp<int>(output.lastOutputLine + 1, 0, OutputLineCount)) {
    growMode = tui::gfGrowHiX | tui::gfGrowHiY;
    options |= tui::ofFramed;
    setLimit(TextWindowColumns, int(lines_.size()));
}

TextLinesView::TextLinesView(const Rect& bounds, tui::ScrollBar* h, tui::ScrollBar* v,
                             std::vector<Text> lines)
    : Scroller(bounds, h, v), lines_(std::move(lines)) {
    growMode = tui::gfGrowHiX | tui::gfGrowHiY;
    options |= tui::ofFramed;
    // Starts from the usual column count, so short texts scroll as in the other constructor and
    // only longer lines widen the range.
    std::size_t widest = TextWindowColumns;
    for (const Text& line : lines_)
        widest = std::max(widest, line.size());
    setLimit(int(widest), int(lines_.size()));
}

void TextLinesView::draw() {
    const std::uint8_t color = mapColor(1);
    tui::DrawBuffer b(size.x);
    for (int y = 0; y < size.y; ++y) {
        // The row is blanked first, since a short line or a row below the text would otherwise
        // keep what stood there before.
        b.moveChar(0, ' ', color, size.x);
        const std::size_t line = std::size_t(delta.y + y);
        if (delta.y + y >= 0 && line < lines_.size()) {
            const Text& text = lines_[line];
            // substr throws when its start lies beyond the end of the text, which happens once the
            // view is scrolled right past a short line; such a row stays blank.
            if (std::size_t(delta.x) < text.size())
                b.moveStr(0,
                          std::string_view(text).substr(std::size_t(delta.x), std::size_t(size.x)),
                          color);
        }
        writeLine(0, y, size.x, 1, b);
    }
}

TextWindow::TextWindow(const Rect& bounds, std::string title, int number, const OutputText& output)
    : Window(bounds, std::move(title), number) {
    options |= tui::ofTileable;
    tui::ScrollBar* v = standardScrollBar(true);
    tui::ScrollBar* h = standardScrollBar(false);
    text = new TextLinesView(interior(), h, v, output);
    insert(text);
}

TextWindow::TextWindow(const Rect& bounds, std::string title, int number, std::vector<Text> lines)
    : Window(bounds, std::move(title), number) {
    options |= tui::ofTileable;
    tui::ScrollBar* v = standardScrollBar(true);
    tui::ScrollBar* h = standardScrollBar(false);
    text = new TextLinesView(interior(), h, v, std::move(lines));
    insert(text);
}

// Moves both offsets on by one and then uses them, so the caller's values are changed. With width
// 65 and an offsetX of 15 the right edge would be 81, so the window goes back to column 2 and ends
// at 66. Rows start again at 2 after 18. The bottom follows the text but stops at 23: from row 2,
// a last line of 10 gives 14, one of 30 gives 23.
Rect NextTextWindowBounds(std::int16_t& offsetX, std::int16_t& offsetY, int width,
                          int lastOutputLine) {
    ++offsetX;
    ++offsetY;
    int right = offsetX + width;
    if (right > 80) {
        offsetX = 2;
        right = 66; // for either width
    }
    if (offsetY > 18) offsetY = 2;
    const int bottom = std::min(offsetY + lastOutputLine + 2, 23);
    return Rect(offsetX, offsetY, right, bottom);
}

namespace {

// Places, numbers and inserts the window make builds for the bounds; a window that cannot be
// built leaves numbering and offsets as they were.
template <typename Make>
void OpenPlaced(const TextWindowPlace& place, int width, int lastLine, std::uint16_t helpCtx,
                const Make& make) {
    // Saved before NextTextWindowBounds and the increment change the caller's values, so that a
    // failure can put them back.
    const std::int16_t counter = place.windowCounter;
    const std::int16_t x = place.offsetX;
    const std::int16_t y = place.offsetY;
    const Rect bounds = NextTextWindowBounds(place.offsetX, place.offsetY, width, lastLine);
    const int number = ++place.windowCounter;
    auto* window = place.program.buildView<TextWindow>([&] { return make(bounds, number); });
    // Without a desktop nothing would take over the finished window, so it is deleted here; if
    // none was built, deleting null does nothing.
    if (!window || !place.program.deskTop) {
        delete window;
        place.windowCounter = counter;
        place.offsetX = x;
        place.offsetY = y;
        return;
    }
    window->helpCtx = helpCtx;
    place.program.deskTop->insert(window);
}

} // namespace

void OpenTextWindow(const TextWindowPlace& place, const OutputText& output, std::string_view title,
                    int width, std::uint16_t helpCtx) {
    OpenPlaced(place, width, output.lastOutputLine, helpCtx, [&](const Rect& bounds, int number) {
        return new TextWindow(bounds, std::string(title), number, output);
    });
}

void OpenTextWindow(const TextWindowPlace& place, std::vector<Text> lines, std::string_view title,
                    int width, std::uint16_t helpCtx) {
    const int last = int(lines.size()) - 1;
    // A window wider than the staggering allows takes the desktop's width, staggered by rows.
    const int staggered = std::min(width, 65);
    // Without a desktop the 80 only serves to form bounds, as OpenPlaced then discards the window.
    const int desktop = place.program.deskTop ? place.program.deskTop->size.x : 80;
    // bounds is taken by value because a wide window changes its columns. A width of 100 spans
    // columns 0 to 100 on a desktop of 120 and 0 to 80 on one of 80; the rows stay as staggered.
    OpenPlaced(place, staggered, last, helpCtx, [&](Rect bounds, int number) {
        if (width > staggered) {
            bounds.a.x = 0;
            bounds.b.x = std::min(width, desktop);
        }
        return new TextWindow(bounds, std::string(title), number, std::move(lines));
    });
}

void ShowResult(const TextWindowPlace& place, Ui& ui, const FormState& form,
                const FitResult& result, OutputText& output) {
    // Tested before the text is built, so without a result the output keeps its previous contents.
    if (!result.computed) {
        ui.error("Kein Ergebnis berechnet");
        return;
    }
    BuildResultText(form, result, output);
    OpenTextWindow(place, output, " Ergebnis Ausgabe ", 65, hcResultWindow);
}

} // namespace zor
