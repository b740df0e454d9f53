/*
 * Draws a PlotModel as a picture of character cells, in Braille and box characters or in half
 * blocks and ASCII. The layout comes first: the ordinate labels fix the left border, which fixes
 * the width left for the abscissa ticks. Curves and connecting lines then go into a finer dot grid
 * that is packed into cells, and markers, frame, ticks, captions and legend are written over it.
 * Later steps overwrite earlier ones, so their order decides what stays visible. The legend must
 * come last because it looks for the emptiest corner of the finished plot.
 */
#include "graph/report_cells.h"

#include "common/cp437.h"
#include "graph/report_plot.h"

#include <algorithm>
#include <cmath>

namespace zor {
namespace {

constexpr std::uint8_t kWhite = 15, kGreyText = 7;

std::u32string Wide(const std::string& utf8) {
    return Utf8CodePoints(utf8);
}

// The classic marker shapes as single characters.
char32_t Marker(int kind, bool unicode) {
    // Both strings hold 15 characters in the same order of kinds and must be changed together;
    // kinds outside 1..15 are clamped to the nearest end.
    static const char32_t kUnicode[] = U"+×○▽□◇△●✱⊗⊕┬┴┤├";
    static const char32_t kAscii[] = U"+xov#<^@*XOTLHF";
    const std::size_t i = std::size_t(std::clamp(kind, 1, 15) - 1);
    return unicode ? kUnicode[i] : kAscii[i];
}

// The picture under construction, stored row by row. put() drops cells outside it, so text() may
// run over an edge and is cut there; index() does no such check and needs a position inside.
class Cells {
  public:
    Cells(int columns, int rows) {
        p.columns = std::max(columns, 0);
        p.rows = std::max(rows, 0);
        p.chars.assign(std::size_t(p.columns) * std::size_t(p.rows), U' ');
        p.colours.assign(p.chars.size(), 0);
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < p.columns && y < p.rows; }
    void put(int x, int y, char32_t c, std::uint8_t colour) {
        if (!inside(x, y)) return;
        p.chars[index(x, y)] = c;
        p.colours[index(x, y)] = colour;
    }
    void text(int x, int y, const std::u32string& t, std::uint8_t colour) {
        for (std::size_t i = 0; i < t.size(); ++i)
            put(x + int(i), y, t[i], colour);
    }
    std::size_t index(int x, int y) const {
        return std::size_t(y) * std::size_t(p.columns) + std::size_t(x);
    }
    gfx::CellPicture p;
};

// Tick labels that fit along `cells` characters: round steps, or the typed ones labelled
// every k-th.
struct CellTicks {
    AxisTicks ticks;
    std::vector<bool> labelled;
};

// Picks ticks and the ones to label so that no two labels overlap. Typed steps keep all their
// ticks and thin out the labels; otherwise the number of round ticks is lowered until the labels
// fit, and the last try is kept even if they do not.
CellTicks TicksFor(bool typed, double from, double to, double step, int cells, bool across) {
    auto fits = [&](const CellTicks& t) {
        double lastEnd = -1e300;
        for (std::size_t i = 0; i < t.ticks.values.size(); ++i) {
            if (!t.labelled[i]) continue;
            // Position in cells from the low end: 5 in a range of 0 to 10 over 40 cells lies at
            // 20. Across, a three-character label takes 1.5 cells plus 1 of spacing on either
            // side, so 17.5 to 22.5; upright labels take one cell each way whatever their length.
            const double at =
                (t.ticks.values[i] - std::min(from, to)) / std::fabs(to - from) * cells;
            const double half = across ? double(Wide(t.ticks.labels[i]).size()) / 2 + 1 : 1;
            if (at - half < lastEnd) return false;
            lastEnd = at + half;
        }
        return true;
    };
    CellTicks t;
    if (typed) {
        t.ticks = TypedTicks(from, to, step);
        // A label takes at least two cells: typed steps may give thousands of ticks.
        const std::size_t n = t.ticks.values.size();
        // Starts near the answer instead of at 1: 1000 ticks over 40 cells give 2000 / 40 / 2 =
        // 25. The search ends at the latest when every equals n, which labels only the first tick.
        std::size_t every = std::max<std::size_t>(1, n * 2 / std::size_t(std::max(cells, 1)) / 2);
        for (; every <= n; ++every) {
            t.labelled.assign(t.ticks.values.size(), false);
            for (std::size_t i = 0; i < t.labelled.size(); i += every)
                t.labelled[i] = true;
            if (fits(t)) break;
        }
        return t;
    }
    // The first try allows about one tick per four columns or two rows, between 2 and 60: 72
    // columns start at 18.
    for (int most = std::clamp(across ? cells / 4 : cells / 2, 2, 60); most >= 2; --most) {
        t.ticks = RoundTicks(from, to, most);
        t.labelled.assign(t.ticks.values.size(), true);
        if (fits(t)) break;
    }
    return t;
}

} // namespace

std::uint8_t SeriesTextColour(int kind) {
    static const std::uint8_t kColours[] = {9, 12, 10, 13, 14, 11, 15};
    // The seven colours repeat, so kind 8 looks like kind 1 and only the marker tells them apart.
    return kColours[std::size_t(std::max(kind - 1, 0)) % 7];
}

gfx::CellPicture ReportCells(const PlotModel& m, int columns, int rows, bool braille) {
    Cells cells(columns, rows);
    const double x0 = double(m.xFrom), x1 = double(m.xTo), y0 = double(m.yFrom), y1 = double(m.yTo);
    // Too small a picture or a range that is empty or not finite returns blank cells of the
    // requested size; the divisions by x1 - x0 and y1 - y0 further down rely on this.
    if (columns < 20 || rows < 8 || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0) ||
        x0 == x1 || y0 == y1)
        return cells.p;
    const int dotsX = braille ? 2 : 1, dotsY = braille ? 4 : 2;

    const std::u32string title = Wide(Cp437ToUtf8(m.title));
    std::string constants;
    for (const auto& [j, text] : m.constants)
        constants += (constants.empty() ? "" : ",  ") + ("X" + std::to_string(j)) + " = " +
                     Cp437ToUtf8(text);
    int top = 1; // the title row
    const bool captionRow = !constants.empty();
    if (captionRow) ++top;
    ++top;                    // the ordinate caption above the frame
    const int bottomRows = 3; // border, tick labels, abscissa caption
    // With 24 rows and no constants, top is 2 and the frame takes 24 - 2 - 3 + 1 = 20 rows, from
    // row 2 to row 21, leaving 22 for the tick labels and 23 for the caption.
    const int frameRows = rows - top - bottomRows + 1;
    if (frameRows < 3) return cells.p;

    // Must come before the abscissa ticks, because the widest label shown here sets L and so the
    // inner width. Unlabelled ticks do not count.
    const CellTicks yTicks = TicksFor(m.rangesTyped, y0, y1, double(m.yStep), frameRows, false);
    std::size_t labelWidth = 1;
    for (std::size_t i = 0; i < yTicks.ticks.labels.size(); ++i)
        if (yTicks.labelled[i])
            labelWidth = std::max(labelWidth, Wide(yTicks.ticks.labels[i]).size());
    // Frame border columns: left at L, right at R; rows: top at T, bottom at B.
    const int L = int(labelWidth) + 1, R = columns - 2, T = top, B = rows - bottomRows;
    const int innerW = R - L - 1, innerH = B - T - 1;
    if (innerW < 4 || innerH < 2) return cells.p;
    const CellTicks xTicks = TicksFor(m.rangesTyped, x0, x1, double(m.xStep), innerW, true);

    // Inner dot grid.
    const int W = innerW * dotsX, H = innerH * dotsY;
    // Colours are stored plus 1 so that 0 can mean an empty dot, even for colour 0.
    std::vector<std::uint8_t> dots(std::size_t(W) * std::size_t(H), 0); // colour + 1 per dot
    // The range ends fall on the first and last dot: with 120 dots, x0 maps to 0 and x1 to 119.
    // Rows count downwards, so y1 is at the top.
    const auto dotX = [&](double x) { return (x - x0) / (x1 - x0) * (W - 1); };
    const auto dotY = [&](double y) { return (y1 - y) / (y1 - y0) * (H - 1); };
    auto plot = [&](int x, int y, std::uint8_t colour) {
        if (x >= 0 && y >= 0 && x < W && y < H)
            dots[std::size_t(y) * std::size_t(W) + std::size_t(x)] = colour;
    };
    auto line = [&](double ax, double ay, double bx, double by, std::uint8_t colour) {
        // Far ends are cut to a margin around the grid first, so the loop stays short.
        const double limit = 4.0 * (W + H);
        if (std::fabs(ay) > limit || std::fabs(by) > limit) {
            const double ty = std::clamp(ay, -limit, limit), uy = std::clamp(by, -limit, limit);
            // The abscissa moves along with the cut ordinate so that the slope is kept: with a
            // limit of 800, a line from (0, 0) to (10, 8000) ends at (1, 800). A level line has no
            // slope to follow and keeps its ends.
            if (ay != by) {
                const double ox = ax, slope = (bx - ax) / (by - ay);
                ax = ox + slope * (ty - ay);
                bx = ox + slope * (uy - ay);
            }
            ay = ty;
            by = uy;
        }
        // The extra step keeps the count above 0, so a line of no length still plots its dot and t
        // never divides by zero.
        const int steps = int(std::ceil(std::max(std::fabs(bx - ax), std::fabs(by - ay)))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            plot(int(std::lround(ax + (bx - ax) * t)), int(std::lround(ay + (by - ay) * t)),
                 colour);
        }
    };
    std::vector<std::pair<int, int>> pointCells;
    for (const ModelSeries& s : m.series) {
        const std::uint8_t colour = std::uint8_t(SeriesTextColour(s.kind) + 1);
        if (m.showsCurve()) {
            // A width of 2 W at the default step of 2 gives one interval per dot column before
            // refinement. The jump limit is the grid's height, so only a break taller than the
            // whole plot can count as a pole.
            const CurveRuns runs =
                SampleCurve([&](double x) { return m.drawnCurve(s, x); }, x0, x1, 2.0 * W,
                            [&](double x, double y) {
                                return std::pair{dotX(x), dotY(y)};
                            },
                            double(H));
            for (const auto& run : runs)
                for (std::size_t i = 1; i < run.size(); ++i)
                    line(run[i - 1].first, run[i - 1].second, run[i].first, run[i].second, colour);
        }
        // Points are joined in the order of the records, not sorted by abscissa.
        if (m.connectsPoints())
            for (std::size_t i = 1; i < s.points.size(); ++i)
                line(dotX(double(s.points[i - 1].x)), dotY(double(s.points[i - 1].y)),
                     dotX(double(s.points[i].x)), dotY(double(s.points[i].y)), colour);
    }
    for (int cy = 0; cy < innerH; ++cy)
        for (int cx = 0; cx < innerW; ++cx) {
            unsigned bits = 0;
            std::uint8_t colour = 0;
            for (int y = 0; y < dotsY; ++y)
                for (int x = 0; x < dotsX; ++x) {
                    const std::uint8_t c = dots[std::size_t(cy * dotsY + y) * std::size_t(W) +
                                                std::size_t(cx * dotsX + x)];
                    if (!c) continue;
                    // A cell has a single colour, so where curves share one, the last dot scanned
                    // decides.
                    colour = std::uint8_t(c - 1);
                    // Braille numbers its upper three rows down the left column (1, 2, 4) and then
                    // the right (8, 16, 32), with the fourth row added as 0x40 and 0x80: dots at
                    // top left and bottom right give 0x81, character U+2881. Without Braille, bit
                    // 0 is the upper half and bit 1 the lower.
                    bits |= braille ? (y < 3 ? (x == 0 ? 1u : 8u) << y : (x == 0 ? 0x40u : 0x80u))
                                    : 1u << y;
                }
            if (!bits) continue;
            const char32_t ch = braille     ? char32_t(0x2800 + bits)
                                : bits == 3 ? U'\u2588'
                                : bits == 1 ? U'\u2580'
                                            : U'\u2584';
            cells.put(L + 1 + cx, T + 1 + cy, ch, colour);
        }
    if (m.showsPoints())
        for (const ModelSeries& s : m.series)
            for (const ModelPoint& p : s.points) {
                const double dx = dotX(double(p.x)), dy = dotY(double(p.y));
                // Written as a negated range so that a NaN position is skipped as well; this also
                // keeps huge values away from the rounding to an integer.
                if (!(dx >= -0.5 && dx <= W - 0.5 && dy >= -0.5 && dy <= H - 0.5)) continue;
                const int cx = L + 1 + int(std::lround(dx)) / dotsX,
                          cy = T + 1 + int(std::lround(dy)) / dotsY;
                cells.put(cx, cy, Marker(s.kind, braille), SeriesTextColour(s.kind));
                pointCells.emplace_back(cx, cy);
            }

    // Frame and ticks.
    const char32_t h = braille ? U'─' : U'-', v = braille ? U'│' : U'|';
    for (int x = L + 1; x < R; ++x) {
        cells.put(x, T, h, kGreyText);
        cells.put(x, B, h, kGreyText);
    }
    for (int y = T + 1; y < B; ++y) {
        cells.put(L, y, v, kGreyText);
        cells.put(R, y, v, kGreyText);
    }
    cells.put(L, T, braille ? U'┌' : U'+', kGreyText);
    cells.put(R, T, braille ? U'┐' : U'+', kGreyText);
    cells.put(L, B, braille ? U'└' : U'+', kGreyText);
    cells.put(R, B, braille ? U'┘' : U'+', kGreyText);
    for (std::size_t i = 0; i < xTicks.ticks.values.size(); ++i) {
        const int x = L + 1 + int(std::lround(dotX(xTicks.ticks.values[i]))) / dotsX;
        // Ticks on or beyond the side borders are left out together with their labels, which keeps
        // the corners intact.
        if (x <= L || x >= R) continue;
        cells.put(x, B, braille ? U'┬' : U'+', kGreyText);
        if (!xTicks.labelled[i]) continue;
        const std::u32string label = Wide(xTicks.ticks.labels[i]);
        // Centred under the tick, but pushed inwards at the picture's edges so that no digit is
        // cut off.
        cells.text(std::clamp(x - int(label.size()) / 2, 0, columns - int(label.size())), B + 1,
                   label, kWhite);
    }
    for (std::size_t i = 0; i < yTicks.ticks.values.size(); ++i) {
        const int y = T + 1 + int(std::lround(dotY(yTicks.ticks.values[i]))) / dotsY;
        if (y <= T || y >= B) continue;
        cells.put(L, y, braille ? U'┤' : U'+', kGreyText);
        if (!yTicks.labelled[i]) continue;
        const std::u32string label = Wide(yTicks.ticks.labels[i]);
        // Right-aligned against the border; as L is the widest label plus 1, column 0 stays free.
        cells.text(L - int(label.size()), y, label, kWhite);
    }

    // Captions, title, legend.
    auto exponent = [](const std::string& caption, int e) {
        // The factor appears only when the ticks have an exponent: 3 appends " (x 10^3)" to the
        // caption.
        return e == 0 ? caption : caption + " (x 10^" + std::to_string(e) + ")";
    };
    const std::u32string xCaption =
        Wide(exponent(Cp437ToUtf8(m.abscissaLabel), xTicks.ticks.exponent));
    cells.text(std::max(0, L + (R - L) / 2 - int(xCaption.size()) / 2), rows - 1, xCaption, kWhite);
    cells.text(0, T - 1, Wide(exponent(Cp437ToUtf8(m.ordinateLabel), yTicks.ticks.exponent)),
               kWhite);
    cells.text(std::max(0, (columns - int(title.size())) / 2), 0, title, kWhite);
    if (captionRow) {
        const std::u32string c = Wide(constants);
        cells.text(std::max(0, (columns - int(c.size())) / 2), 1, c, kGreyText);
    }
    if (m.parameterVar > 0 && !m.series.empty()) {
        std::vector<std::u32string> entries;
        std::size_t width = 0;
        for (const ModelSeries& s : m.series) {
            entries.push_back(
                std::u32string(1, Marker(s.kind, braille)) + U" " +
                Wide("X" + std::to_string(m.parameterVar) + " = " + Cp437ToUtf8(s.parameterText)));
            width = std::max(width, entries.back().size());
        }
        // One blank on either side of the text: an entry of 8 characters needs 10 columns. A
        // legend that does not fit inside the frame is left out altogether.
        const int w = int(width) + 2, hgt = int(entries.size());
        if (w <= innerW && hgt <= innerH) {
            // The corner whose cells hold the fewest dots and points.
            const int xs[2] = {R - w, L + 1}, ys[2] = {T + 1, B - hgt};
            // Only a smaller count replaces the best corner, so on a tie the earlier one wins,
            // starting with the top right.
            int bestX = xs[0], bestY = ys[0], best = -1;
            for (int iy : {0, 1})
                for (int ix : {0, 1}) {
                    int covered = 0;
                    for (int y = ys[iy]; y < ys[iy] + hgt; ++y)
                        for (int x = xs[ix]; x < xs[ix] + w; ++x)
                            covered += cells.p.chars[cells.index(x, y)] != U' ';
                    if (best < 0 || covered < best) {
                        best = covered;
                        bestX = xs[ix];
                        bestY = ys[iy];
                    }
                }
            // The box is cleared first, so that parts of a curve do not show between the entries.
            for (int y = bestY; y < bestY + hgt; ++y)
                for (int x = bestX; x < bestX + w; ++x)
                    cells.put(x, y, U' ', 0);
            for (std::size_t i = 0; i < entries.size(); ++i)
                cells.text(bestX + 1, bestY + int(i), entries[i],
                           SeriesTextColour(m.series[i].kind));
        }
    }
    return cells.p;
}

} // namespace zor
