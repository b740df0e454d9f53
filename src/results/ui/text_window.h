#pragma once
// The staggered, numbered text windows of results and single values.
#include "common/ui.h"
#include "fit/fit.h"
#include "fit/function_form.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/frame/window.h"
#include "platform/tui/widgets/list_viewer.h"
#include "results/result_text.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zor {

inline constexpr std::uint16_t hcResultWindow = 62;
inline constexpr std::uint16_t hcSingleValueWindow = 63;
inline constexpr std::uint16_t hcStatisticsWindow = 94;
inline constexpr std::uint16_t hcResidualWindow = 95;
inline constexpr int TextWindowColumns = 100; // how far the text scrolls to the right

// The window's lines, copied when it opens: the window keeps its text whatever comes later.
class TextLinesView : public tui::Scroller {
  public:
    TextLinesView(const tui::Rect& bounds, tui::ScrollBar* hScrollBar, tui::ScrollBar* vScrollBar,
                  const OutputText& output);
    // Any number of lines, scrolling as far right as the longest reaches (100 columns at least).
    TextLinesView(const tui::Rect& bounds, tui::ScrollBar* hScrollBar, tui::ScrollBar* vScrollBar,
                  std::vector<Text> lines);
    void draw() override;
    const std::vector<Text>& lines() const { return lines_; }

  private:
    std::vector<Text> lines_;
};

class TextWindow : public tui::Window {
  public:
    TextWindow(const tui::Rect& bounds, std::string title, int number, const OutputText& output);
    TextWindow(const tui::Rect& bounds, std::string title, int number, std::vector<Text> lines);
    TextLinesView* text = nullptr;
};

// Where the next text window goes: the shell's WindowCounter and ResultWindowOffset, which
// the viewer and documentation windows share.
struct TextWindowPlace {
    tui::Program& program;
    std::int16_t& windowCounter;
    std::int16_t& offsetX;
    std::int16_t& offsetY;
};

// The bounds of the next window for a text of lastOutputLine + 1 lines, advancing the
// offsets: one column right and one row down from the last, wrapping to column 2 (right edge
// 66) past column 80 and to row 2 past row 18; the bottom at most at row 23.
tui::Rect NextTextWindowBounds(std::int16_t& offsetX, std::int16_t& offsetY, int width,
                               int lastOutputLine);

// Opens a text window on outputLines 0..lastOutputLine at the next place with the next
// number. A window that cannot be built leaves numbering and offsets as they were.
void OpenTextWindow(const TextWindowPlace& place, const OutputText& output, std::string_view title,
                    int width, std::uint16_t helpCtx);

// The same for any lines (the statistics and residual windows): as many rows as the lines
// have, at most to row 23; a width above 65 spans the desktop from column 0 (at most width).
void OpenTextWindow(const TextWindowPlace& place, std::vector<Text> lines, std::string_view title,
                    int width, std::uint16_t helpCtx);

// A new " Ergebnis Ausgabe " window of the last fit, or "Kein Ergebnis berechnet".
void ShowResult(const TextWindowPlace& place, Ui& ui, const FormState& form,
                const FitResult& result, OutputText& output);

} // namespace zor
