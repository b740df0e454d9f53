/*
 * Draws on canvases and compares the pixels that end up lit with counts, formulas or font bits
 * worked out in the tests. SetPixels turns a canvas into a set of lit coordinates, so that sizes,
 * membership and whole pictures compare as sets. A canvas keeps its position, line style, text
 * layout and viewport from call to call, so the order of calls within a test matters. The adapter
 * test also depends on the environment variable ZOR_ADAPTER, which it clears before and after use
 * because the whole process shares it.
 */
#include "platform/gfx/canvas.h"
#include "platform/gfx/font8x8.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <set>
#include <utility>

namespace zor::gfx {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Reads through at(), whose coordinates are the canvas's own and ignore the viewport. The colour
// is dropped: 1 and 15 both count as lit.
PixelSet SetPixels(const Canvas& c) {
    PixelSet out;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.at(x, y) != 0) out.insert({x, y});
    return out;
}

TEST(Adapter, ModesHaveTheirResolutionsAndDetectionPicksVga) {
    struct Case {
        AdapterMode mode;
        int maxX, maxY, maxColor;
    } cases[] = {{AdapterMode::Cga, 639, 199, 1},
                 {AdapterMode::EgaVga, 639, 479, 15},
                 {AdapterMode::Hercules, 719, 347, 1},
                 {AdapterMode::Att, 639, 399, 1},
                 {AdapterMode::Pc3270, 719, 349, 1}};
    for (const auto& c : cases) {
        Canvas canvas(c.mode);
        EXPECT_EQ(canvas.maxX(), c.maxX) << Info(c.mode).name;
        EXPECT_EQ(canvas.maxY(), c.maxY) << Info(c.mode).name;
        EXPECT_EQ(canvas.maxColor(), c.maxColor);
        EXPECT_EQ(canvas.color(), c.maxColor) << "drawing colour is the highest";
        EXPECT_TRUE(SetPixels(canvas).empty()) << "starts on background 0";
    }
    ::unsetenv("ZOR_ADAPTER");
    EXPECT_EQ(DetectAdapter(), AdapterMode::EgaVga);
    // A user may pick another adapter to see its canvas and its printer dumps.
    const std::pair<const char*, AdapterMode> named[] = {
        {"cga", AdapterMode::Cga},           {"ega", AdapterMode::EgaVga},
        {"hercules", AdapterMode::Hercules}, {"att", AdapterMode::Att},
        {"3270", AdapterMode::Pc3270},       {"svga", AdapterMode::EgaVga}};
    // Overwrite 1 replaces the name from the round before. EXPECT lets the loop go on after a
    // mismatch, so the unsetenv below is still reached.
    for (const auto& [name, mode] : named) {
        ::setenv("ZOR_ADAPTER", name, 1);
        EXPECT_EQ(DetectAdapter(), mode) << name;
    }
    ::unsetenv("ZOR_ADAPTER");
    EXPECT_EQ(GraphResultText(GraphResult::Ok), "Kein Fehler");
    EXPECT_NE(GraphResultText(GraphResult::NotDetected), GraphResultText(GraphResult::NoMemory));
}

TEST(Canvas, WhichOperationsMoveTheCurrentPosition) {
    Canvas c(100, 100, 1);
    c.moveTo(10, 20);
    EXPECT_EQ(c.currentPosition(), (Point{10, 20}));
    c.moveBy(5, -5);
    EXPECT_EQ(c.currentPosition(), (Point{15, 15}));
    c.lineTo(30, 15);
    EXPECT_EQ(c.currentPosition(), (Point{30, 15}));
    c.lineBy(0, 10);
    EXPECT_EQ(c.currentPosition(), (Point{30, 25}));
    c.line(0, 0, 50, 50);
    c.circle(50, 50, 10);
    c.setPixel(1, 1, 1);
    EXPECT_EQ(c.currentPosition(), (Point{30, 25})) << "line, circle, setPixel keep it";

    c.setTextAlign(HorizontalJustify::Centre, VerticalJustify::Centre);
    c.drawText("ab");
    EXPECT_EQ(c.currentPosition(), (Point{30, 25})) << "centred text keeps it";
    c.setTextAlign(HorizontalJustify::Left, VerticalJustify::Top);
    // Two characters of eight pixels move the position from x 30 to 30 + 16 = 46.
    c.drawText("ab");
    EXPECT_EQ(c.currentPosition(), (Point{46, 25})) << "left-justified text advances";
    c.setTextLayout(TextDirection::Vertical, 1);
    c.drawText("ab");
    EXPECT_EQ(c.currentPosition(), (Point{46, 25})) << "vertical text keeps it";

    c.setViewport({5, 5, 50, 50, true});
    EXPECT_EQ(c.currentPosition(), (Point{0, 0})) << "a new viewport homes the position";
}

// A line has one pixel per step along its longer axis plus the starting one: (0,0)-(10,4) gives 10
// + 1 = 11, drawn either way. A point to itself gives 1.
TEST(Canvas, LinesIncludeBothEndsInEveryDirection) {
    struct Case {
        int x1, y1, x2, y2;
        std::size_t count;
    } cases[] = {{2, 3, 12, 3, 11}, {12, 3, 2, 3, 11}, {4, 1, 4, 9, 9},   {0, 0, 9, 9, 10},
                 {9, 0, 0, 9, 10},  {3, 3, 3, 3, 1},   {0, 0, 10, 4, 11}, {10, 4, 0, 0, 11}};
    for (const auto& k : cases) {
        Canvas c(20, 20, 1);
        c.line(k.x1, k.y1, k.x2, k.y2);
        const PixelSet px = SetPixels(c);
        EXPECT_EQ(px.size(), k.count) << k.x1 << "," << k.y1 << "-" << k.x2 << "," << k.y2;
        EXPECT_TRUE(px.count({k.x1, k.y1}));
        EXPECT_TRUE(px.count({k.x2, k.y2}));
        // Every pixel lies within half a pixel of the ideal line.
        const double len = std::hypot(k.x2 - k.x1, k.y2 - k.y1);
        for (auto [x, y] : px) {
            // The single-point case has length 0 and would divide by zero below; its count and
            // ends are already checked.
            if (len == 0) continue;
            // The cross product of the line's direction and the pixel's offset, divided by the
            // length, is the distance from the line. For (0,0)-(10,4) the pixel (1,0) gives 4 /
            // 10.77 = 0.37.
            const double d =
                std::abs(double(k.x2 - k.x1) * (k.y1 - y) - double(k.x1 - x) * (k.y2 - k.y1)) / len;
            EXPECT_LE(d, 0.5 + 1e-9) << x << "," << y;
        }
    }
}

TEST(Canvas, DottedLinesRepeatTwoOnTwoOffFromEveryLineStart) {
    Canvas c(40, 10, 1);
    c.setLineStyle(LineStyle::Dotted);
    c.line(0, 0, 19, 0);
    c.moveTo(0, 2);
    c.lineTo(5, 2);
    c.lineTo(5, 7); // a second line starts its pattern afresh
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(c.at(x, 0) != 0, x % 4 < 2) << "x " << x;
    for (int x = 0; x <= 5; ++x)
        EXPECT_EQ(c.at(x, 2) != 0, x % 4 < 2) << "x " << x;
    // The corner (5,2) is step 5 of the first line and step 0 of the second, lit in both. Were the
    // pattern carried on, (5,3) would be step 6 and dark; started afresh, it is step 1 and lit.
    for (int y = 2; y <= 7; ++y)
        EXPECT_EQ(c.at(5, y) != 0, (y - 2) % 4 < 2) << "y " << y;
    // Diagonals step along the longer axis.
    Canvas d(20, 20, 1);
    d.setLineStyle(LineStyle::Dotted);
    d.line(0, 0, 7, 7);
    EXPECT_EQ(SetPixels(d), (PixelSet{{0, 0}, {1, 1}, {4, 4}, {5, 5}}));
}

TEST(Canvas, CirclesAreRoundAndSymmetric) {
    for (int r : {1, 2, 3, 4, 10, 37}) {
        Canvas c(100, 100, 1);
        c.setLineStyle(LineStyle::Dotted); // circles ignore the line style
        c.circle(50, 50, r);
        const PixelSet px = SetPixels(c);
        for (auto p : {std::pair{50 + r, 50}, {50 - r, 50}, {50, 50 + r}, {50, 50 - r}})
            EXPECT_TRUE(px.count(p)) << "radius " << r;
        for (auto [x, y] : px) {
            const int dx = x - 50, dy = y - 50;
            EXPECT_NEAR(std::hypot(dx, dy), r, 0.5) << "radius " << r;
            // Mirroring across the vertical axis, the horizontal axis and the diagonal, checked
            // for each pixel, ties the eight octants to one another.
            EXPECT_TRUE(px.count({50 - dx, 50 + dy}) && px.count({50 + dx, 50 - dy}) &&
                        px.count({50 + dy, 50 + dx}));
        }
        // Closed: every pixel has a neighbour on both sides.
        for (auto [x, y] : px) {
            // Counts the lit pixels among the eight around this one. Fewer than two would mean a
            // loose end, as a dotted circle would show.
            int neighbours = 0;
            for (int ny = -1; ny <= 1; ++ny)
                for (int nx = -1; nx <= 1; ++nx)
                    if ((nx || ny) && px.count({x + nx, y + ny})) ++neighbours;
            EXPECT_GE(neighbours, 2) << "radius " << r;
        }
    }
    Canvas one(5, 5, 1);
    one.circle(2, 2, 0);
    EXPECT_EQ(SetPixels(one), (PixelSet{{2, 2}}));
}

TEST(Canvas, ViewportOffsetsAndClipsOnlyWhenAsked) {
    Canvas c(50, 50, 1);
    c.setViewport({10, 10, 19, 19, true});
    // Viewport x -5 to 30 is canvas x 5 to 40. Both viewport edges are inclusive, so 10 to 19
    // leaves ten pixels; without clipping, the same line below keeps 40 - 5 + 1 = 36.
    c.line(-5, 0, 30, 0);
    EXPECT_EQ(SetPixels(c).size(), 10u) << "clipped to the viewport's ten columns";
    EXPECT_TRUE(c.at(10, 10) && c.at(19, 10) && !c.at(20, 10) && !c.at(9, 10));
    EXPECT_EQ(c.pixel(0, 0), 1) << "pixel reads are viewport-relative";
    EXPECT_EQ(c.pixel(-1, 0), 0);

    Canvas u(50, 50, 1);
    u.setViewport({10, 10, 19, 19, false});
    u.line(-5, 0, 30, 0);
    EXPECT_EQ(SetPixels(u).size(), 36u) << "unclipped: only the canvas edge cuts";
    u.line(-100, 5, 100, 5);
    EXPECT_TRUE(u.at(0, 15) && u.at(49, 15));
    EXPECT_EQ(u.pixel(-5, 0), 1) << "reads outside the viewport are allowed";
    EXPECT_EQ(u.pixel(500, 500), 0) << "outside the canvas reads 0";
}

TEST(Canvas, FarCoordinatesAreCutAtTheCanvasEdge) {
    Canvas c(AdapterMode::EgaVga);
    // Both ends lie off the canvas, but the cut must not shift the slope: the line still runs
    // through x = y. It leaves at the bottom, (479,479), hence 480 pixels on a canvas 640 wide.
    c.moveTo(-2000, -2000);
    c.lineTo(2000, 2000);
    for (int i = 0; i < 480; ++i)
        EXPECT_EQ(c.at(i, i), 15);
    EXPECT_EQ(SetPixels(c).size(), 480u);
}

TEST(Canvas, TextDrawsTheFontGlyphAtEveryJustification) {
    const Glyph& a = GlyphFor('A');
    // Builds the expected pixels from the font, with bit 0x80 as the leftmost column. A font pixel
    // becomes a block of mag x mag: for mag 2, m = 3 gives column 3 % 2 = 1 and row 3 / 2 = 1.
    auto expectGlyphAt = [&](const Canvas& c, int left, int top, int mag) {
        PixelSet want;
        for (int gy = 0; gy < 8; ++gy)
            for (int gx = 0; gx < 8; ++gx)
                if (a[gy] & (0x80 >> gx))
                    for (int m = 0; m < mag * mag; ++m)
                        want.insert({left + gx * mag + m % mag, top + gy * mag + m / mag});
        EXPECT_EQ(SetPixels(c), want) << "left " << left << " top " << top;
    };
    // The position is (40,30) throughout and the box is 8 * mag wide and high. Centring at size 1
    // starts it 4 to the left and above, at (36,26); bottom at size 2 puts its top at 30 - 16 =
    // 14.
    struct Case {
        HorizontalJustify h;
        VerticalJustify v;
        int mag, left, top;
    } cases[] = {
        {HorizontalJustify::Left, VerticalJustify::Top, 1, 40, 30},
        {HorizontalJustify::Centre, VerticalJustify::Centre, 1, 36, 26},
        {HorizontalJustify::Right, VerticalJustify::Bottom, 1, 32, 22},
        {HorizontalJustify::Centre, VerticalJustify::Centre, 2, 32, 22},
        {HorizontalJustify::Left, VerticalJustify::Bottom, 2, 40, 14},
    };
    for (const auto& k : cases) {
        Canvas c(100, 100, 1);
        c.setTextLayout(TextDirection::Horizontal, k.mag);
        c.setTextAlign(k.h, k.v);
        c.moveTo(40, 30);
        c.drawText("A");
        expectGlyphAt(c, k.left, k.top, k.mag);
    }
}

TEST(Canvas, VerticalTextReadsUpwardsTurnedAnticlockwise) {
    Canvas h(100, 100, 1), v(100, 100, 1);
    h.drawTextAt(0, 0, "Lp");
    v.setTextLayout(TextDirection::Vertical, 1);
    v.setTextAlign(HorizontalJustify::Centre, VerticalJustify::Centre);
    // Turning swaps the extents: two characters make a box 8 wide and 16 high.
    EXPECT_EQ(v.textWidth("Lp"), 8);
    EXPECT_EQ(v.textHeight("Lp"), 16);
    v.drawTextAt(50, 50, "Lp"); // box (46,42)-(53,57)
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            // Horizontal pixel (x, y) lands at column y, row 15 - x of the box.
            EXPECT_EQ(h.at(x, y), v.at(46 + y, 42 + 15 - x)) << x << "," << y;
    // The loop looks at the box alone; unequal totals would show extra pixels drawn beside it.
    EXPECT_EQ(SetPixels(h).size(), SetPixels(v).size());
}

TEST(Font, CoversAsciiGermanLettersAndSymbolsWithDistinctGlyphs) {
    std::string chars;
    for (int c = 32; c < 127; ++c)
        chars += char(c);
    chars += "\x8E\x99\x9A\x84\x94\x81\xE1\xF8\xFD\xE6\xF1\x15\x82\xE4\xF7\xFB"; // ÄÖÜäöüß°²µ±§éΣ≈√
    // The Greek letters and signs of code page 437 that captions take: αΓπστΦΘΩδ∞φε∩≡≥≤÷∙·ⁿ
    chars += "\xE0\xE2\xE3\xE5\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF2\xF3\xF6\xF9\xFA\xFC";
    std::set<Glyph> seen;
    // Iterating as unsigned char keeps codes from 0x80 up positive, since plain char may be
    // signed.
    for (unsigned char ch : chars) {
        EXPECT_TRUE(HasGlyph(ch)) << int(ch);
        const Glyph& g = GlyphFor(ch);
        EXPECT_TRUE(seen.insert(g).second) << "glyph of " << int(ch) << " repeats another";
        if (ch != ' ') {
            EXPECT_NE(g, Glyph{}) << int(ch);
        }
    }
    // Column 7 is the gap that keeps characters apart, except where a glyph must join.
    for (unsigned char ch : chars) {
        if (ch == '_' || ch == '~') continue;
        for (auto row : GlyphFor(ch))
            EXPECT_EQ(row & 1, 0) << int(ch);
    }
    // GlyphFor yields a drawable glyph even for a code that HasGlyph denies.
    EXPECT_FALSE(HasGlyph(0x01));
    EXPECT_NE(GlyphFor(0x01), Glyph{}) << "missing characters show as a box";
}

} // namespace
} // namespace zor::gfx
