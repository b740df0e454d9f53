/*
 * Checks how a text is broken into rows for a given width, first as a plain function and then on
 * screen. The table cases compare the returned rows directly. The dialog test queues its checks
 * and a closing key before the modal run, which plays them against the drawn static texts.
 */
#include "platform/tui/core/text_layout.h"
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/widgets/static_text.h"

#include <gtest/gtest.h>

namespace zor::tui {
namespace {

struct LayoutCase {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> rows;
};

class LayoutTextTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTextTest, Rows) {
    const auto& c = GetParam();
    EXPECT_EQ(LayoutText(c.text, c.width), c.rows);
}

// Blanks at a wrap are dropped, while blanks that open a paragraph stay. A leading \x03 centres
// each row of its paragraph by itself: at width 6, "aa bb" gets (6-5)/2 = 0 blanks and "cc" gets
// (6-2)/2 = 2. The literal is split after \x03 because a hex escape would swallow the following a,
// b and c.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTextTest,
    testing::Values(LayoutCase{"Fits", "Kein Ergebnis berechnet", 30, {"Kein Ergebnis berechnet"}},
                    LayoutCase{
                        "WrapsAtLastBlank", "eins zwei drei vier", 10, {"eins zwei", "drei vier"}},
                    LayoutCase{"BlankRightAfterField", "abcde fghij", 5, {"abcde", "fghij"}},
                    LayoutCase{"LongWordIsCut", "abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
                    LayoutCase{"LineBreaksAndEmptyLine",
                               "   Die Datei existiert nicht!\r\rBitte",
                               40,
                               {"   Die Datei existiert nicht!", "", "Bitte"}},
                    LayoutCase{"CrLfIsOneBreak", "a\r\nb\nc", 5, {"a", "b", "c"}},
                    LayoutCase{"CentredLine",
                               "\x03"
                               "abc\rxy",
                               9,
                               {"   abc", "xy"}},
                    LayoutCase{"CentredWrappedParagraph",
                               "\x03"
                               "aa bb cc",
                               6,
                               {"aa bb", "  cc"}},
                    LayoutCase{"ContinuationDropsBlanks", "ab    cd", 4, {"ab", "cd"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zor::tui

namespace zor::tui::test {
namespace {

// Static texts show their rows in the field: cut at the right edge and at the last row,
// centred lines centred in the field's width.
TEST_F(DialogFixture, StaticTextRowsInItsField) {
    Dialog d(Rect(0, 0, 40, 10), "T");
    auto* cut = new StaticText(Rect(2, 2, 6, 3), "X 1 = ");
    // The field is 20 columns wide, so "Mitte" gets (20-5)/2 = 7 blanks on its left. Its two rows
    // leave no room for the third line.
    auto* two = new StaticText(Rect(2, 4, 22, 6), "\x03Mitte\rzweite\rdritte");
    d.insert(cut);
    d.insert(two);
    place(d);
    // Runs later, inside run(), once the dialog is drawn.
    check([&] {
        Point p = at(cut);
        EXPECT_EQ(backend.text(p.x, p.y, 6), "X 1   ") << "nothing beyond the field";
        Point q = at(two);
        EXPECT_EQ(backend.text(q.x, q.y, 20), "       Mitte        ");
        EXPECT_EQ(backend.text(q.x, q.y + 1, 20), "zweite              ");
        EXPECT_NE(backend.text(q.x, q.y + 2, 6), "dritte");
    });
    keys({kbEsc});
    run(&d);
}

} // namespace
} // namespace zor::tui::test
