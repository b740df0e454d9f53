/*
 * Tests the way from plot ranges to pixels: the scale, the markers and the axes with their ticks
 * and labels. ComputePlotScale turns ranges and canvas into factors and offsets, and the drawing
 * functions place everything through ScreenX and ScreenY. Expected pictures are mostly drawn on a
 * second canvas with plain lines, circles and text and compared as sets of pixels. A scripted
 * keyboard ends a plot at a chosen tick and counts the polls, which shows how many ticks were
 * drawn.
 */
#include "graph/plot.h"

#include "expr/evaluator.h"

#include "support/recording_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <set>
#include <unistd.h>
#include <utility>

namespace zor {
namespace {

using gfx::AdapterMode;
using gfx::Canvas;
using PixelSet = std::set<std::pair<int, int>>;

// Collects the pixels that are not 0, whatever their colour. Both corners belong to the area, and
// a negative x2 or y2 means the edge of the canvas.
PixelSet SetPixels(const Canvas& c, int x1 = 0, int y1 = 0, int x2 = -1, int y2 = -1) {
    if (x2 < 0) x2 = c.maxX();
    if (y2 < 0) y2 = c.maxY();
    PixelSet out;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (c.at(x, y) != 0) out.insert({x, y});
    return out;
}

// Sets only the numbers, which the scale and the axes use; the range texts keep their initial
// values.
GraphFormat Ranges(Real xFrom, Real xTo, Real xStep, Real yFrom, Real yTo, Real yStep) {
    GraphFormat f;
    f.xFrom = xFrom;
    f.xTo = xTo;
    f.xStep = xStep;
    f.yFrom = yFrom;
    f.yTo = yTo;
    f.yStep = yStep;
    return f;
}

// Each poll takes one entry. An empty optional in the queue means that no key is waiting at that
// poll, so an Escape can be placed at an exact tick. When the queue is empty no key is reported.
class ScriptedKeyboard : public PlotKeyboard {
  public:
    std::optional<int> poll() override {
        ++polls;
        if (keys.empty()) return std::nullopt;
        auto k = keys.front();
        keys.pop_front();
        return k;
    }
    std::deque<std::optional<int>> keys;
    int polls = 0;
};

TEST(PlotScale, ColourScreenLeavesRoomForLabels) {
    Canvas c(AdapterMode::EgaVga);
    const PlotScale s = ComputePlotScale(Ranges(0, 10, 2, -1, 3, 1), c);
    // The plot area runs from column 148 to 587 and from row 35 to 434, which gives 439 and 399
    // steps between pixels. Rows count downwards, so yTo is at 35.
    EXPECT_EQ(s.width, 439u);
    EXPECT_EQ(s.height, 399u);
    EXPECT_EQ(s.sx, Real(439) / 10);
    EXPECT_EQ(s.sy, Real(399) / 4);
    EXPECT_EQ(ScreenX(s, 0), 148);
    EXPECT_EQ(ScreenX(s, 10), 587);
    EXPECT_EQ(ScreenY(s, 3), 35) << "top of the frame at yTo";
    EXPECT_EQ(ScreenY(s, -1), 434) << "bottom at yFrom";
    EXPECT_TRUE(s.finite());

    // A reversed abscissa still puts xFrom at the left.
    const PlotScale r = ComputePlotScale(Ranges(10, 0, 2, 0, 1, 1), c);
    EXPECT_EQ(ScreenX(r, 10), 148);
    EXPECT_EQ(ScreenX(r, 0), 587);
}

// Halves go to the even neighbour: 0.5 gives 148.5 and so 148, while 1.5 gives 149.5 and so 150.
// The limits differ by axis: x is held within -2000 to 2000 after the offset is added, y by its
// distance from row 434. So 1E30 ends at 2000 across but at 434 - 2000 = -1566 down.
TEST(PlotScale, ScreenCoordinatesClampAndRoundHalvesToEven) {
    Canvas c(AdapterMode::EgaVga);
    // One pixel per unit on both axes: x maps to x + 148, y to 434 - y.
    const PlotScale s = ComputePlotScale(Ranges(0, 439, 1, 0, 399, 1), c);
    struct Case {
        Real value;
        int x, y;
    } cases[] = {
        {0.5L, 148, 434},        {1.5L, 150, 432},
        {2.5L, 150, 432},        {-0.5L, 148, 434},
        {0.49L, 148, 434},       {0.51L, 149, 433},
        {1851.5L, 2000, -1418},  {2000.5L, 2000, -1566},
        {1e30L, 2000, -1566},    {-1e30L, -2000, 2434},
        {-2147.5L, -2000, 2434}, {std::numeric_limits<Real>::max(), 2000, -1566},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ScreenX(s, k.value), k.x) << double(k.value);
        EXPECT_EQ(ScreenY(s, k.value), k.y) << double(k.value);
    }
    EXPECT_EQ(ScreenX(s, std::numeric_limits<Real>::infinity()), 2000);
    EXPECT_EQ(ScreenX(s, -std::numeric_limits<Real>::infinity()), -2000);
}

TEST(PlotScale, RangesBeyondTheRealsAreNotFinite) {
    Canvas c(AdapterMode::EgaVga);
    const Real big = std::numeric_limits<Real>::max();
    // The width of the range, twice the largest value, overflows to infinity.
    EXPECT_FALSE(ComputePlotScale(Ranges(-big, big, 1, 0, 1, 1), c).finite());
    // Here the range is fine, but 399 divided by 1E-4940 is beyond the largest extended number.
    // The next line has a huge range whose width of 2E4000 still fits.
    EXPECT_FALSE(ComputePlotScale(Ranges(0, 1, 1, 0, 1e-4940L, 1), c).finite());
    EXPECT_TRUE(ComputePlotScale(Ranges(-1e4000L, 1e4000L, 1, 0, 1, 1), c).finite());
}

// The marker shapes by their defining lines and circles.
struct MarkerShape {
    int kind;
    std::vector<std::array<int, 4>> lines; // relative to the point
    std::vector<int> circles;              // radii
};

TEST(PlotMarker, EveryKindDrawsItsShape) {
    const MarkerShape plus{1, {{-4, 0, 4, 0}, {0, -4, 0, 4}}, {}};
    const MarkerShape cross{2, {{-4, -4, 4, 4}, {-4, 4, 4, -4}}, {}};
    const MarkerShape shapes[] = {
        plus,
        cross,
        {3, {}, {4}},
        {4, {{-4, -2, 4, -2}, {4, -2, 0, 2}, {0, 2, -4, -2}}, {}},
        {5, {{-4, -4, 4, -4}, {4, -4, 4, 4}, {4, 4, -4, 4}, {-4, 4, -4, -4}}, {}},
        {6, {{-4, 0, 0, 4}, {0, 4, 4, 0}, {4, 0, 0, -4}, {0, -4, -4, 0}}, {}},
        {7, {{-4, 2, 4, 2}, {4, 2, 0, -2}, {0, -2, -4, 2}}, {}},
        {8, {}, {2, 3, 4}},
        {9, {{-4, 0, 4, 0}, {0, -4, 0, 4}, {-4, -4, 4, 4}, {-4, 4, 4, -4}}, {}},
        {10, {{-4, -4, 4, 4}, {-4, 4, 4, -4}}, {3}},
        {11, {{-4, 0, 4, 0}, {0, -4, 0, 4}}, {3}},
        {12, {{-4, 0, 4, 0}, {0, 0, 0, 4}}, {}},
        {13, {{-4, 0, 4, 0}, {0, 0, 0, -4}}, {}},
        {14, {{-4, 0, 0, 0}, {0, -4, 0, 4}}, {}},
        {15, {{0, -4, 0, 4}, {0, 0, 4, 0}}, {}},
    };
    const PlotScale s = ComputePlotScale(Ranges(0, 439, 1, 0, 399, 1), Canvas(AdapterMode::EgaVga));
    // One pixel per unit, so the point 100, 50 is at column 248 and row 384.
    const int X = 148 + 100, Y = 434 - 50;
    std::set<PixelSet> distinct;
    for (const auto& shape : shapes) {
        Canvas got(AdapterMode::EgaVga), want(AdapterMode::EgaVga);
        DrawMarker(got, s, 100, 50, std::uint16_t(shape.kind));
        for (const auto& l : shape.lines)
            want.line(X + l[0], Y + l[1], X + l[2], Y + l[3]);
        for (int r : shape.circles)
            want.circle(X, Y, r);
        const PixelSet px = SetPixels(got);
        EXPECT_EQ(px, SetPixels(want)) << "kind " << shape.kind;
        // The set refuses a shape it already holds, so two kinds that draw the same pixels fail
        // here.
        EXPECT_TRUE(distinct.insert(px).second) << "kind " << shape.kind << " looks like another";
        for (auto [x, y] : px)
            EXPECT_TRUE(std::abs(x - X) <= 4 && std::abs(y - Y) <= 4) << "kind " << shape.kind;
    }
    // The plus, counted by hand: two lines of nine pixels sharing the centre.
    Canvas c(AdapterMode::EgaVga);
    DrawMarker(c, s, 100, 50, 1);
    EXPECT_EQ(SetPixels(c).size(), 17u);
    // Kinds outside 1 to 15 draw nothing.
    for (std::uint16_t kind : {0, 16, 100}) {
        Canvas none(AdapterMode::EgaVga);
        DrawMarker(none, s, 100, 50, kind);
        EXPECT_TRUE(SetPixels(none).empty()) << kind;
    }
    // A marker far off the ranges sits at the clamped position, cut by the screen edge.
    Canvas far(AdapterMode::EgaVga);
    DrawMarker(far, s, 1e9L, 1e9L, 1);
    EXPECT_TRUE(SetPixels(far).empty());
}

// Columns that hold pixels in the middle rows of the plot area, where only the vertical grid
// lines and the frame's sides pass when the ordinate has a single step.
std::set<int> GridColumns(const Canvas& c) {
    std::set<int> cols;
    for (auto [x, y] : SetPixels(c, 0, 100, c.maxX(), 300))
        cols.insert(x);
    return cols;
}

// The pixels the abscissa labels would have at their ticks.
PixelSet LabelBand(const Canvas& c) {
    // The rows begin below the frame's bottom at 434 and enclose the text centre at 449.
    return SetPixels(c, 0, 440, c.maxX(), 460);
}

// Draws the labels alone on an empty canvas, with the same font and alignment as the axes, so the
// comparison needs no knowledge of the letter shapes.
PixelSet ExpectedLabels(const std::vector<std::pair<int, const char*>>& labels) {
    Canvas c(AdapterMode::EgaVga);
    c.setTextAlign(gfx::HorizontalJustify::Centre, gfx::VerticalJustify::Centre);
    for (auto [x, text] : labels)
        c.drawTextAt(x, 434 + 15, text);
    return LabelBand(c);
}

TEST(PlotAxes, TicksAndLabelsOfTheColourScreenExample) {
    Canvas c(AdapterMode::EgaVga);
    const GraphFormat f = Ranges(0, 10, 2, 0, 1, 1);
    NoKeyboard keys;
    EXPECT_EQ(DrawAxes(c, AxesModel(f), ComputePlotScale(f, c), keys), PlotOutcome{});
    // Two units are 87.8 pixels: 148 + 87.8 rounds to 236, and the next ticks at 323.6 and 411.4
    // become 324 and 411.
    EXPECT_EQ(GridColumns(c), (std::set<int>{148, 236, 324, 411, 499, 587}));
    EXPECT_EQ(LabelBand(c),
              ExpectedLabels(
                  {{148, "0.0"}, {236, "2"}, {324, "4"}, {411, "6"}, {499, "8"}, {587, "10"}}));
    // The inner grid lines are dotted, the frame solid.
    int dots = 0;
    // Rows 36 to 433 leave out the frame's top and bottom. Of these 398 rows a dotted line fills
    // about half.
    for (int y = 36; y < 434; ++y) {
        EXPECT_EQ(c.at(148, y), 15);
        dots += c.at(236, y) != 0;
    }
    EXPECT_NEAR(dots, 398 / 2, 2);
}

TEST(PlotAxes, AccumulatedStepsKeepTheLastTickAndAnExactZero) {
    {
        // 0.8 + 7 x 0.2 lands above 2.2 in extended precision; the last tick stays.
        Real r = 0.8L;
        for (int i = 0; i < 7; ++i)
            r += 0.2L;
        // Makes sure that the sum really overshoots; without this the test could pass without
        // reaching the case it is meant for.
        ASSERT_GT(r, 2.2L);
        Canvas c(AdapterMode::EgaVga);
        const GraphFormat f = Ranges(0.8L, 2.2L, 0.2L, 0, 1, 1);
        NoKeyboard keys;
        const PlotScale s = ComputePlotScale(f, c);
        DrawAxes(c, AxesModel(f), s, keys);
        // The first and last ticks fall on the frame's sides, so eight ticks give eight columns.
        EXPECT_EQ(GridColumns(c).size(), 8u);
        std::vector<std::pair<int, const char*>> labels;
        const char* texts[] = {"0.8", "1", "1.2", "1.4", "1.6", "1.8", "2", "2.2"};
        for (int k = 0; k < 8; ++k)
            labels.push_back({ScreenX(s, 0.8L + k * 0.2L), texts[k]});
        EXPECT_EQ(labels.back().first, 587);
        EXPECT_EQ(LabelBand(c), ExpectedLabels(labels)) << "the label 2.2 is drawn";
    }
    {
        // A tick meant to be 0 is labelled 0.0, not with the residue of the sum.
        Real r = -0.6L;
        for (int i = 0; i < 3; ++i)
            r += 0.2L;
        ASSERT_NE(r, 0.0L);
        Canvas c(AdapterMode::EgaVga);
        const GraphFormat f = Ranges(-0.6L, 0.6L, 0.2L, 0, 1, 1);
        NoKeyboard keys;
        const PlotScale s = ComputePlotScale(f, c);
        DrawAxes(c, AxesModel(f), s, keys);
        const int zero = ScreenX(s, 0);
        EXPECT_EQ(SetPixels(c, zero - 60, 440, zero + 60, 460),
                  SetPixels(
                      [&] {
                          Canvas e(AdapterMode::EgaVga);
                          e.setTextAlign(gfx::HorizontalJustify::Centre,
                                         gfx::VerticalJustify::Centre);
                          e.drawTextAt(zero, 449, "0.0");
                          // The neighbouring ticks are about 73 pixels away (439 / 6), so their
                          // labels may reach into the window of 60 pixels and have to be drawn
                          // too.
                          e.drawTextAt(ScreenX(s, -0.2L), 449, "-0.2");
                          e.drawTextAt(ScreenX(s, 0.2L), 449, "0.2");
                          return e;
                      }(),
                      zero - 60, 440, zero + 60, 460));
    }
}

TEST(PlotAxes, ATinyStepEndsAfterABoundedNumberOfTicks) {
    // 1E-12 over 0..10 would be 10^13 ticks.
    Canvas c(AdapterMode::EgaVga);
    const GraphFormat f = Ranges(0, 10, 1e-12L, 0, 1, 1);
    ScriptedKeyboard keys;
    EXPECT_EQ(DrawAxes(c, AxesModel(f), ComputePlotScale(f, c), keys), PlotOutcome{});
    // The abscissa stops after 10000 ticks, and the ordinate adds its two at 0 and 1.
    EXPECT_EQ(keys.polls, 10000 + 2);
}

TEST(PlotAxes, StepsThatDoNotAdvanceDrawOneTick) {
    struct Case {
        Real from, to, step;
        std::size_t ticks;
    } cases[] = {
        {0, 10, 0, 1}, {0, 10, -2, 1}, {1, 10, 1e-30L, 1},
        {10, 0, 2, 1}, {0, 10, 3, 4},  {0, 10, 20, 1},
    };
    for (const auto& k : cases) {
        Canvas c(AdapterMode::EgaVga);
        const GraphFormat f = Ranges(k.from, k.to, k.step, 0, 1, 1);
        ScriptedKeyboard keys;
        EXPECT_EQ(DrawAxes(c, AxesModel(f), ComputePlotScale(f, c), keys), PlotOutcome{});
        std::set<int> cols = GridColumns(c);
        cols.erase(587); // the frame's right side
        // The first tick lies on the frame's left side, where it cannot be told from the frame.
        // Both sides are removed and that tick is added again in the count below.
        cols.erase(148);
        EXPECT_EQ(cols.size() + 1, k.ticks) << double(k.step);
        EXPECT_EQ(keys.polls, int(k.ticks) + 2) << "one poll per tick on both axes";
    }
    // The same on the ordinate.
    Canvas c(AdapterMode::EgaVga);
    const GraphFormat f = Ranges(0, 10, 10, 0, 1, 0);
    ScriptedKeyboard keys;
    EXPECT_EQ(DrawAxes(c, AxesModel(f), ComputePlotScale(f, c), keys), PlotOutcome{});
    // Two ticks on the abscissa, at 0 and 10, and one on the ordinate, whose step is 0.
    EXPECT_EQ(keys.polls, 3);
}

TEST(PlotAxes, EscapeEndsAtTheNextPollOtherKeysAreDropped) {
    Canvas c(AdapterMode::EgaVga);
    const GraphFormat f = Ranges(0, 10, 2, 0, 1, 0.5L);
    ScriptedKeyboard keys;
    // The letter and the extended key code are read and dropped without ending the plot. Escape
    // arrives at the fourth poll.
    keys.keys = {std::nullopt, 'a', 256 + 72, KeyEscape, std::nullopt};
    EXPECT_EQ(DrawAxes(c, AxesModel(f), ComputePlotScale(f, c), keys).kind,
              PlotOutcome::Kind::Escape);
    EXPECT_EQ(keys.polls, 4);
    // A tick is drawn before its poll, so the fourth at 411 is there and the one at 499 is
    // missing. Column 587 is the frame's right side.
    EXPECT_EQ(GridColumns(c), (std::set<int>{148, 236, 324, 411, 587})) << "four ticks drawn";

    ScriptedKeyboard late;
    // The six abscissa ticks use up the first six polls, so this Escape falls on the ordinate.
    late.keys = {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, KeyEscape};
    Canvas d(AdapterMode::EgaVga);
    EXPECT_EQ(DrawAxes(d, AxesModel(f), ComputePlotScale(f, d), late).kind,
              PlotOutcome::Kind::Escape);
    EXPECT_EQ(late.polls, 8) << "the second ordinate tick";
}

TEST(PlotAxes, InATerminalOnlyALoneEscapeEndsThePlot) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const GraphFormat f = Ranges(0, 10, 2, 0, 1, 0.5L);
    {
        TerminalPlotKeyboard keys(fds[0]);
        // Both forms of arrow key sequence begin with the Escape byte, which must not be taken for
        // the key itself.
        ASSERT_EQ(::write(fds[1], "\x1B[A\x1BOB", 6), 6); // two arrow keys
        Canvas c(AdapterMode::EgaVga);
        EXPECT_EQ(DrawAxes(c, AxesModel(f), ComputePlotScale(f, c), keys), PlotOutcome{});
    }
    {
        TerminalPlotKeyboard keys(fds[0]);
        // The write end stays open, so the lone byte is recognised as Escape although the input
        // has not ended.
        ASSERT_EQ(::write(fds[1], "\x1B", 1), 1);
        Canvas c(AdapterMode::EgaVga);
        EXPECT_EQ(DrawAxes(c, AxesModel(f), ComputePlotScale(f, c), keys).kind,
                  PlotOutcome::Kind::Escape);
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(PlotOutcome, MessagesOfEndedPlots) {
    test::RecordingUi ui;
    // A finished plot and one ended by Escape show no message.
    ShowPlotOutcome(ui, {});
    ShowPlotOutcome(ui, {PlotOutcome::Kind::Escape, 0});
    EXPECT_TRUE(ui.messages.empty());
    ShowPlotOutcome(ui, {PlotOutcome::Kind::Overflow, 0});
    // The number is the evaluator's error code, which selects the text; for the other kinds it is
    // 0 here.
    ShowPlotOutcome(ui, {PlotOutcome::Kind::EvalError, 7});
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, kPlotOverflow);
    EXPECT_EQ(ui.messages[1].text, EvalErrorMessage(7));
    EXPECT_FALSE(ui.messages[1].text.empty());
}

} // namespace
} // namespace zor
