/*
 * Compares the rows LayoutText makes of a text and a width with a table of expected rows.
 */
#include "platform/tui/text_layout.h"

#include <gtest/gtest.h>

namespace zor::tui {
namespace {

struct LayoutCase {
    // Becomes part of the test's name, so it must be unique and hold no blanks.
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

// A leading 0x03 centres its line by half the free width, rounded down: abc in 9 gets (9 - 3) / 2
// = 3 blanks, aa bb in 6 gets 0 and cc gets 2. It is a literal of its own because the hex escape
// would take in the letters a, b and c after it. Blanks at a wrap go to neither row.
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
