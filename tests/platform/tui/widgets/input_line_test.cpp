/*
 * Checks the one-line editor at three levels: key handling through a dialog, the cells and colours
 * the field draws, and the scrolling of the bare LineEdit. The dialog tests set the text, queue
 * input and checks, and then run the dialog, which is when the checks execute. Cursor and
 * selection are character positions in the text, while screen checks use cells of the field, where
 * cell 0 is kept for the left arrow and the text starts at cell 1.
 */
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/input_line.h"

namespace zor::tui::test {
namespace {

// With the default shift, a table row can write a plain key as {kbHome}; S gives the same key with
// Shift held.
struct Key {
    KeyCode code;
    std::uint8_t shift = 0;
};
constexpr Key S(KeyCode k) {
    return {k, kbShift};
}

// One row of the table: the starting text, the input and the expected state. With nothing
// selected, selStart and selEnd both equal the cursor, so a row such as 2, 2, 2 also says that the
// selection is gone.
struct EditCase {
    const char* name;
    std::string initial;
    std::vector<Key> keys;
    std::string typed; // typed after the keys
    std::string text;
    int cursor;
    int selStart;
    int selEnd;
};

class InputLineEditTest : public DialogFixture, public testing::WithParamInterface<EditCase> {};

// A line of at most 10 characters; the dialog opens with its whole text selected.
TEST_P(InputLineEditTest, KeysGiveTextCursorAndSelection) {
    const EditCase& c = GetParam();
    Dialog d(Rect(0, 0, 40, 8), "T");
    auto* line = new InputLine(Rect(2, 2, 16, 3), 10);
    d.insert(line);
    d.insert(new Button(Rect(20, 4, 30, 6), "~O~K", cmOK, bfDefault));
    line->setText(c.initial);
    for (Key k : c.keys)
        backend.pushKey(k.code, k.shift);
    backend.pushText(c.typed);
    // Queued behind the keys and the typed text, so it sees their combined effect while the dialog
    // is still open.
    check([&] {
        EXPECT_EQ(line->text(), c.text);
        EXPECT_EQ(line->editor().cursor(), c.cursor);
        EXPECT_EQ(line->editor().selStart(), c.selStart);
        EXPECT_EQ(line->editor().selEnd(), c.selEnd);
    });
    keys({kbEsc});
    EXPECT_EQ(run(&d), cmCancel);
}

// In ShiftSelectionThenDel, Home and Right put the cursor at 1, two shifted Rights select 1 to 3,
// and Del removes bc, leaving adef with the cursor at 1. In EndLeftBackspace the cursor goes from
// 4 to 3 and Backspace takes the c before it. At the limit of 10 characters an insert is refused,
// while overwriting still works because the length stays the same.
INSTANTIATE_TEST_SUITE_P(
    Table, InputLineEditTest,
    testing::Values(
        EditCase{"EntrySelectsAll", "abc", {}, "", "abc", 3, 0, 3},
        EditCase{"TypingReplacesSelection", "abc", {}, "xy", "xy", 2, 2, 2},
        EditCase{"HomeThenType", "abc", {{kbHome}}, "x", "xabc", 1, 1, 1},
        EditCase{"LeftCollapsesToStart", "abc", {{kbLeft}}, "", "abc", 0, 0, 0},
        EditCase{"EndLeftBackspace", "abcd", {{kbEnd}, {kbLeft}, {kbBack}}, "", "abd", 2, 2, 2},
        EditCase{"DelAtCursor", "abcd", {{kbHome}, {kbDel}}, "", "bcd", 0, 0, 0},
        EditCase{"BackspaceAtStartKeeps", "ab", {{kbHome}, {kbBack}}, "", "ab", 0, 0, 0},
        EditCase{"DelAtEndKeeps", "ab", {{kbEnd}, {kbDel}}, "", "ab", 2, 2, 2},
        EditCase{"BackspaceDeletesSelection", "abcdef", {{kbBack}}, "", "", 0, 0, 0},
        EditCase{"ShiftLeftSelects", "abcd", {{kbEnd}, S(kbLeft), S(kbLeft)}, "", "abcd", 2, 2, 4},
        EditCase{"ShiftHomeSelects", "abcd", {{kbEnd}, {kbLeft}, S(kbHome)}, "", "abcd", 0, 0, 3},
        EditCase{"ShiftSelectionThenDel",
                 "abcdef",
                 {{kbHome}, {kbRight}, S(kbRight), S(kbRight), {kbDel}},
                 "",
                 "adef",
                 1,
                 1,
                 1},
        EditCase{"OverwriteWithIns", "abcd", {{kbHome}, {kbIns}}, "XY", "XYcd", 2, 2, 2},
        EditCase{"OverwriteAppendsAtEnd", "ab", {{kbEnd}, {kbIns}}, "cd", "abcd", 4, 4, 4},
        EditCase{"InsToggleBack", "ab", {{kbHome}, {kbIns}, {kbIns}}, "x", "xab", 1, 1, 1},
        EditCase{"MaxLengthStopsTyping", "", {}, "0123456789AB", "0123456789", 10, 10, 10},
        EditCase{"MaxLengthStopsInsert", "0123456789", {{kbHome}}, "x", "0123456789", 0, 0, 0},
        EditCase{
            "OverwriteAtMaxLength", "0123456789", {{kbHome}, {kbIns}}, "x", "x123456789", 1, 1, 1},
        EditCase{"CtrlArrowsByWord",
                 "ab cd ef",
                 {{kbHome}, {kbCtrlRight}, {kbCtrlRight}},
                 "",
                 "ab cd ef",
                 6,
                 6,
                 6},
        EditCase{"SpaceIsTyped", "ab", {{kbEnd}}, " c", "ab c", 4, 4, 4},
        EditCase{"CharactersAboveAscii", "", {}, "\x81\xF7", "\x81\xF7", 2, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

class InputLineViewTest : public DialogFixture {};

// What the field shows after keys: a text longer than the field scrolls with the cursor,
// with arrows where text is hidden; a text as long as the field shows whole, the cursor after
// it.
struct ViewStep {
    std::vector<KeyCode> keys; // pressed before the look
    const char* shown;         // the field's cells
    int cursor;                // the cursor's column in the field
};
// The steps of a case run one after the other in the same dialog, so each starts from the scroll
// position the previous one left.
struct ViewCase {
    const char* name;
    int width; // of the field, arrows included
    int maxLength;
    const char* text;
    std::vector<ViewStep> steps;
};

class InputLineShows : public DialogFixture, public testing::WithParamInterface<ViewCase> {};

TEST_P(InputLineShows, TheTextAroundTheCursor) {
    const ViewCase& c = GetParam();
    Dialog d(Rect(0, 0, 40, 8), "T");
    auto* line = new InputLine(Rect(2, 2, 2 + c.width, 3), c.maxLength);
    d.insert(line);
    line->setText(c.text);
    for (const ViewStep& step : c.steps) {
        for (KeyCode k : step.keys)
            backend.pushKey(k);
        // The check runs after this loop has ended. step refers to an element of c.steps, which
        // outlives the loop; if step were a copy, the check would hold a dangling reference.
        check([&, line] {
            const Point p = at(line);
            EXPECT_EQ(backend.text(p.x, p.y, c.width), step.shown) << c.name;
            EXPECT_EQ(backend.cursor, (Point{p.x + step.cursor, p.y})) << c.name;
            EXPECT_TRUE(backend.cursorVisible) << c.name;
        });
    }
    keys({kbEsc});
    run(&d);
}

// The cursor's column is 1 + cursor - first character shown. With 12 characters and 6 visible, the
// cursor at 12 makes the text start at index 6, so the column is 1 + 12 - 6 = 7, the cell where
// the right arrow would otherwise stand. After Home the text starts at 0 and the column is 1.
INSTANTIATE_TEST_SUITE_P(Fields, InputLineShows,
                         testing::Values(ViewCase{"LongTextScrolls",
                                                  8, // 6 characters visible
                                                  20,
                                                  "abcdefghijkl",
                                                  {{{}, "◄ghijkl ", 7}, {{kbHome}, " abcdef►", 1}}},
                                         ViewCase{"FullFieldShowsWhole",
                                                  4, // the block-length line
                                                  2,
                                                  "12",
                                                  {{{}, " 12 ", 3},
                                                   {{kbLeft, kbRight, kbHome}, " 12 ", 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputLineViewTest, MouseClickPlacesCursorAndDragSelects) {
    Dialog d(Rect(0, 0, 40, 8), "T");
    // With a second line in the dialog, being selected is not a given for the clicked one.
    auto* other = new InputLine(Rect(2, 4, 20, 5), 20);
    auto* line = new InputLine(Rect(2, 2, 20, 3), 20);
    d.insert(other);
    d.insert(line);
    // click and at work out screen positions while the script is being queued, so the dialog needs
    // its place before them.
    place(d);
    line->setText("hello world");
    click(line, {3, 0}); // on the third character ('l' at index 2)
    check([&] {
        EXPECT_TRUE(line->state & sfSelected);
        EXPECT_EQ(line->editor().cursor(), 2);
        EXPECT_FALSE(line->editor().hasSelection());
    });
    // Cell 1 is text position 0 and cell 6 is position 5, so the drag covers hello.
    backend.pushMouse(evMouseDown, at(line, {1, 0}));
    backend.pushMouse(evMouseMove, at(line, {6, 0}));
    backend.pushMouse(evMouseUp, at(line, {6, 0}));
    check([&] {
        EXPECT_EQ(line->editor().selStart(), 0);
        EXPECT_EQ(line->editor().selEnd(), 5);
    });
    keys({kbEsc});
    run(&d);
}

TEST_F(InputLineViewTest, SelectionIsDrawnInItsOwnColour) {
    Dialog d(Rect(0, 0, 40, 8), "T");
    auto* line = new InputLine(Rect(2, 2, 20, 3), 20);
    d.insert(line);
    line->setText("abcd");
    keys({kbHome, kbRight});
    // Home and Right leave the cursor at 1, so this selects only the b. It stands in cell 2,
    // between the unselected a in cell 1 and c in cell 3.
    shiftKey(kbRight);
    check([&] {
        Point p = at(line);
        std::uint8_t normal = backend.attr(p.x + 1, p.y);
        std::uint8_t sel = backend.attr(p.x + 2, p.y);
        EXPECT_NE(normal, sel);
        EXPECT_EQ(backend.attr(p.x + 3, p.y), normal);
    });
    keys({kbEsc});
    run(&d);
}

} // namespace
} // namespace zor::tui::test

namespace zor::tui {
namespace {

// Whatever the moves, the cursor stays in the window, the marker cell after it is used only
// at the end of the text, and no blank room is left while text is hidden at the left.
TEST(LineEditScrollTest, CursorAlwaysVisible) {
    for (int n = 0; n <= 12; ++n)
        for (int width = 1; width <= 6; ++width) {
            // One editor serves all 60 moves of a length and width, so every scroll starts from
            // the offset left by the one before.
            LineEdit e(20);
            e.setText(std::string(n, 'x'));
            // A fixed seed repeats the same moves in every run, so a failure can be reproduced.
            // The arithmetic is unsigned because its overflow has to wrap.
            unsigned seed = 7;
            for (int step = 0; step < 60; ++step) {
                seed = seed * 1103515245u + 12345u;
                // The low bits of such a generator repeat quickly, so they are shifted out. Modulo
                // n + 1 gives 0 to n, which includes the position after the last character and
                // also works for an empty text.
                e.moveTo(static_cast<int>((seed >> 8) % (n + 1)), false);
                e.scrollTo(width);
                int c = e.cursor(), f = e.firstShown();
                ASSERT_LE(f, c) << n << ' ' << width;
                ASSERT_LE(c, f + width) << n << ' ' << width;
                if (c == f + width) {
                    ASSERT_EQ(c, n) << n << ' ' << width;
                }
                // With n = 12 and width 6 the text may start at 6 at the latest; the cursor at 12
                // then uses the marker cell. A text shorter than the window must start at 0.
                ASSERT_LE(f, std::max(0, n - width)) << n << ' ' << width;
            }
        }
}

} // namespace
} // namespace zor::tui
