#include "install/installer.h"
#include "install/text_screen.h"

#include <gtest/gtest.h>

namespace install {
namespace {

std::string Row(const Screen& s, int row, int from, int to) {
    std::u32string out;
    for (int c = from; c <= to; ++c)
        out.push_back(s.cell(c, row).ch);
    return Utf32ToUtf8(out);
}

struct FrameCase {
    const char* name;
    bool doubleLine;
    int x1, y1, x2, y2;
    const char* top;    // expected top edge, corners included
    const char* side;   // a row between: left edge, blank inside, right edge
    const char* bottom; // expected bottom edge
};

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, EdgesCornersAndInnerWindow) {
    const FrameCase& f = GetParam();
    HeadlessScreen s(80, 25);
    s.write(std::string(80 * 25 - 1, 'x')); // a full screen, to see what the frame clears
    if (f.doubleLine)
        Installer::DrawDoubleFrame(s, f.x1, f.y1, f.x2, f.y2);
    else
        Installer::DrawSingleFrame(s, f.x1, f.y1, f.x2, f.y2);
    EXPECT_EQ(Row(s, f.y1 - 1, f.x1 - 1, f.x2), f.top);
    EXPECT_EQ(Row(s, f.y1, f.x1 - 1, f.x2), f.side);
    EXPECT_EQ(Row(s, f.y2, f.x1 - 1, f.x2), f.bottom);
    // Outside the frame nothing changed.
    EXPECT_EQ(s.cell(f.x1 - 2 > 0 ? f.x1 - 2 : f.x2 + 1, f.y1).ch, U'x');
    // The inside is the window: text starts at its top left and wraps at its right edge.
    int width = f.x2 - f.x1;
    s.write(std::string(static_cast<std::size_t>(width), 'a') + "b");
    EXPECT_EQ(s.cell(f.x1, f.y1).ch, U'a');
    EXPECT_EQ(s.cell(f.x2 - 1, f.y1).ch, U'a');
    EXPECT_EQ(s.cell(f.x1, f.y1 + 1).ch, U'b');
    EXPECT_EQ(s.cell(f.x2, f.y1).ch, Utf8ToUtf32(f.side).back());
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameTest,
    ::testing::Values(FrameCase{"copy_log", false, 5, 15, 10, 20, "┌─────┐", "│     │", "└─────┘"},
                      FrameCase{"double", true, 7, 5, 12, 20, "╔═════╗", "║     ║", "╚═════╝"},
                      // The bottom right corner of the screen must not scroll it.
                      FrameCase{"screen_corner", true, 76, 22, 80, 25, "╔════╗", "║    ║",
                                "╚════╝"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameTest, BottomRightCornerDoesNotScroll) {
    HeadlessScreen s(80, 25);
    s.write("first row");
    Installer::DrawSingleFrame(s, 3, 3, 80, 25);
    EXPECT_EQ(s.rowText(1), "first row");
    EXPECT_EQ(s.cell(80, 25).ch, U'┘');
    EXPECT_EQ(s.cell(2, 25).ch, U'└');
    EXPECT_EQ(s.cell(2, 2).ch, U'┌');
}

class PromptAreaTest : public ::testing::TestWithParam<int> {};

TEST_P(PromptAreaTest, RuleAndThreeLinesAtTheBottom) {
    int rows = GetParam();
    HeadlessScreen s(80, rows);
    s.window(10, 5, 30, 8); // the prompt area always uses the whole screen
    Installer::ShowPromptLines(s, "eins", "a rather long second prompt line that is not cut off",
                               "drei");
    std::string rule;
    for (int i = 0; i < 79; ++i)
        rule += "─";
    EXPECT_EQ(s.rowText(rows - 3), rule);
    EXPECT_EQ(s.cell(80, rows - 3).ch, U' ');
    EXPECT_EQ(s.rowText(rows - 2), " eins");
    EXPECT_EQ(s.rowText(rows - 1), " a rather long second prompt line that is not cut off");
    EXPECT_EQ(s.rowText(rows), " drei");
    EXPECT_EQ(s.rowText(rows - 4), "");
    // Fresh prompts replace the old ones entirely.
    Installer::ShowPromptLines(s, "", "kurz", "");
    EXPECT_EQ(s.rowText(rows - 2), "");
    EXPECT_EQ(s.rowText(rows - 1), " kurz");
    EXPECT_EQ(s.rowText(rows), "");
    EXPECT_EQ(s.absoluteRow(), rows);
}

INSTANTIATE_TEST_SUITE_P(Heights, PromptAreaTest, ::testing::Values(24, 25, 40));

TEST(PromptAreaTest, OverlongPromptOnTheLastRowDoesNotScroll) {
    HeadlessScreen s(80, 25);
    s.writeLine("first row");
    Installer::ShowPromptLines(s, "", "", std::string(120, 'p'));
    EXPECT_EQ(s.rowText(1), "first row");
    EXPECT_EQ(s.rowText(25), " " + std::string(79, 'p'));
}

TEST(ScreenTest, WindowWrapsAndScrollsInsideOnly) {
    HeadlessScreen s(80, 25);
    s.putTextAt(1, 1, "outside");
    s.window(5, 15, 9, 16); // five columns, two rows
    s.write("abcdefgh");
    EXPECT_EQ(Row(s, 15, 5, 9), "abcde");
    EXPECT_EQ(Row(s, 16, 5, 9), "fgh  ");
    s.writeLine();
    s.write("xyz");
    EXPECT_EQ(Row(s, 15, 5, 9), "fgh  ");
    EXPECT_EQ(Row(s, 16, 5, 9), "xyz  ");
    EXPECT_EQ(s.rowText(1), "outside");
    EXPECT_EQ(s.cell(10, 15).ch, U' ');
    // A line that fills the width exactly does not leave an empty row behind it.
    s.clearWindow();
    s.writeLine("12345");
    s.write("6");
    EXPECT_EQ(Row(s, 16, 5, 9), "6    ");
}

TEST(ScreenTest, ReadLineEchoesAndEditsAcrossTheWrap) {
    HeadlessScreen s(80, 25);
    s.gotoXY(78, 3);
    s.type(U"abcd");
    s.press(Key{Key::Backspace});
    s.press(Key{Key::Backspace});
    s.press(Key{Key::Other}); // an arrow key is no character
    s.type(U"Xü\n");
    EXPECT_EQ(s.readLine(), "abXü");
    EXPECT_EQ(s.rowText(3), std::string(77, ' ') + "abX");
    EXPECT_EQ(s.rowText(4), "ü");
    EXPECT_EQ(s.whereX(), 1);
    EXPECT_EQ(s.whereY(), 5);
}

} // namespace
} // namespace install
