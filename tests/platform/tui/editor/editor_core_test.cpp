/*
 * Checks the editor logic without a screen: actions, typed characters and pasted text go into an
 * EditorCore, and the resulting bytes, cursor, selection and scroll position are compared. A table
 * of small scripts covers editing and undo, and separate tests cover scrolling, finding and
 * replacing. The core works on an EditBuffer, so cursor positions are byte offsets here as well.
 * The text has to be loaded before the cursor is set, and the window height before paging, because
 * both results depend on them.
 */
#include "platform/tui/editor/editor_core.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace zor {
namespace {

// One input to the editor. The type held by the variant decides which EditorCore method receives
// it, and select, which stands for a held Shift key, counts only for actions.
struct Step {
    std::variant<EditAction, char32_t, std::string> what; // an action, a typed character, text
    bool select = false;
};

// A row of the operations table: the text and cursor before, the steps, then the text and cursor
// expected. Most scripts type a character after moving, so the text itself shows where the cursor
// had gone.
struct EditCase {
    const char* name;
    const char* before;
    TextPos start;
    std::vector<Step> steps;
    const char* after;
    TextPos cursor;
};

// Plays the steps in order on one editor, so selection, insert mode and undo groups carry over
// from step to step. The last branch needs no test of its own, as a string is the only type left.
void RunSteps(EditorCore& e, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (auto* a = std::get_if<EditAction>(&s.what))
            e.act(*a, s.select);
        else if (auto* c = std::get_if<char32_t>(&s.what))
            e.type(*c);
        else
            e.insertText(std::get<std::string>(s.what));
    }
}

TEST(EditorCore, OperationsTable) {
    using A = EditAction;
    const EditCase cases[] = {
        {"type", "", {0, 0}, {{U'a'}, {U'b'}}, "ab", {0, 2}},
        {"type umlaut in UTF-8", "x", {0, 1}, {{U'ä'}}, "x\xc3\xa4", {0, 3}},
        {"backspace joins lines", "ab\ncd", {1, 0}, {{A::Backspace}}, "abcd", {0, 2}},
        {"delete joins lines", "ab\ncd", {0, 2}, {{A::Delete}}, "abcd", {0, 2}},
        {"backspace at start", "ab", {0, 0}, {{A::Backspace}}, "ab", {0, 0}},
        {"enter splits", "abcd", {0, 2}, {{A::Enter}}, "ab\ncd", {1, 0}},
        {"tab", "ab", {0, 1}, {{A::Tab}}, "a\tb", {0, 2}},
        {"overwrite", "abc", {0, 0}, {{A::ToggleInsert}, {U'X'}, {U'Y'}}, "XYc", {0, 2}},
        {"overwrite at end appends", "a", {0, 1}, {{A::ToggleInsert}, {U'b'}}, "ab", {0, 2}},
        {"shift selection typed over",
         "hallo welt",
         {0, 0},
         {{A::WordRight, true}, {U'X'}},
         "Xwelt",
         {0, 1}},
        {"selection deleted",
         "eins\nzwei\ndrei",
         {0, 2},
         {{A::Down, true}, {A::Down, true}, {A::Delete}},
         "eiei",
         {0, 2}},
        {"left collapses selection",
         "abcd",
         {0, 1},
         {{A::Right, true}, {A::Right, true}, {A::Left}, {U'X'}},
         "aXbcd",
         {0, 2}},
        {"up keeps column",
         "abcdef\nx\nabcdef",
         {2, 4},
         {{A::Up}, {A::Up}, {U'Z'}},
         "abcdZef\nx\nabcdef",
         {0, 5}},
        {"down on last line goes to end", "ab\ncd", {1, 0}, {{A::Down}, {U'!'}}, "ab\ncd!", {1, 3}},
        {"home goes to the line start",
         "   abc",
         {0, 5},
         {{A::LineStart}, {U'1'}},
         "1   abc",
         {0, 1}},
        {"shift home selects to the line start",
         "ab\ncd",
         {1, 2},
         {{A::LineStart, true}, {U'X'}},
         "ab\nX",
         {1, 1}},
        {"end and text end",
         "ab\ncd",
         {0, 0},
         {{A::LineEnd}, {U'1'}, {A::TextEnd}, {U'2'}},
         "ab1\ncd2",
         {1, 3}},
        {"text start", "ab\ncd", {1, 1}, {{A::TextStart}, {U'0'}}, "0ab\ncd", {0, 1}},
        {"delete line", "eins\nzwei\ndrei", {1, 2}, {{A::DeleteLine}}, "eins\ndrei", {1, 2}},
        {"delete last line", "eins\nzwei", {1, 2}, {{A::DeleteLine}}, "eins", {0, 2}},
        {"undo typing at once", "x", {0, 1}, {{U'a'}, {U'b'}, {U'c'}, {A::Undo}}, "x", {0, 1}},
        {"undo only the last change",
         "x",
         {0, 1},
         {{U'a'}, {A::Left}, {A::Right}, {U'b'}, {A::Undo}},
         "xa",
         {0, 2}},
        {"undo twice", "x", {0, 1}, {{U'a'}, {A::Enter}, {A::Undo}, {A::Undo}}, "x", {0, 1}},
        {"undo delete of selection",
         "abcdef",
         {0, 1},
         {{A::LineEnd, true}, {A::Backspace}, {A::Undo}},
         "abcdef",
         {0, 6}},
        {"undo of typing over selection",
         "abc",
         {0, 0},
         {{A::LineEnd, true}, {U'Z'}, {A::Undo}},
         "abc",
         {0, 3}},
        {"word steps",
         "eins zwei drei",
         {0, 0},
         {{A::WordRight}, {A::WordRight}, {U'|'}, {A::WordLeft}, {U'^'}},
         "eins ^zwei |drei",
         {0, 6}},
        {"page down moves a page",
         "0\n1\n2\n3\n4\n5\n6\n7\n8\n9",
         {0, 0},
         {{A::PageDown}, {U'x'}},
         "0\n1\n2\nx3\n4\n5\n6\n7\n8\n9",
         {3, 1}},
        {"page up stops at the top",
         "0\n1\n2\n3",
         {2, 0},
         {{A::PageUp}, {U'x'}},
         "x0\n1\n2\n3",
         {0, 1}},
        {"paste of lines", "ab", {0, 1}, {{std::string("1\n2")}}, "a1\n2b", {1, 1}},
    };
    for (const EditCase& c : cases) {
        EditorCore e;
        e.height = 4;
        e.buffer = EditBuffer::FromBytes(c.before);
        // Set after loading, because the start position refers to the text of this case.
        e.setCursor(c.start);
        RunSteps(e, c.steps);
        EXPECT_EQ(e.buffer.toBytes(), c.after) << c.name;
        EXPECT_EQ(e.cursor, c.cursor) << c.name;
    }
}

TEST(EditorCore, CursorStaysVisible) {
    EditorCore e;
    e.width = 10;
    e.height = 3;
    e.buffer = EditBuffer::FromBytes("0\n1\n2\n3\n4\n5\n" + std::string(30, 'x'));
    e.act(EditAction::TextEnd);
    EXPECT_EQ(e.topLine, 4u);
    EXPECT_EQ(e.leftColumn, 21u);
    e.act(EditAction::TextStart);
    EXPECT_EQ(e.topLine, 0u);
    EXPECT_EQ(e.leftColumn, 0u);
}

TEST(EditorCore, FindSelectsAndContinuesAfterTheMatch) {
    EditorCore e;
    e.buffer = EditBuffer::FromBytes("Gr\xc3\xb6\xc3\x9f"
                                     "e und gr\xc3\xb6\xc3\x9f"
                                     "e");
    // The find text comes from the dialog in CP437.
    ASSERT_TRUE(e.findNext("GR\x94\xe1"
                           "E",
                           0));
    EXPECT_EQ(e.selectionStart(), (TextPos{0, 0}));
    EXPECT_EQ(e.selectionEnd(), (TextPos{0, 7}));
    ASSERT_TRUE(e.findNext("GR\x94\xe1"
                           "E",
                           0));
    // The second search starts behind the first match, not at its start, or it would find the same
    // word again.
    EXPECT_EQ(e.selectionStart(), (TextPos{0, 12}));
    // There is no wrap to the top: after the last match the search fails even though the text
    // holds two matches.
    EXPECT_FALSE(e.findNext("GR\x94\xe1"
                            "E",
                            0));
    EXPECT_FALSE(e.findNext("gr\x94\xe1"
                            "e",
                            1))
        << "case sensitive, from the end";
}

TEST(EditorCore, ReplaceOnceAllAndWithPrompt) {
    struct Case {
        const char* name;
        std::uint16_t options;
        std::vector<ReplaceAnswer> answers;
        const char* after;
        std::size_t found;
        std::size_t asked;
    };
    using R = ReplaceDialogData;
    // The found number counts matches, not replacements. With the answers Yes, No, Yes it is 3
    // though two are replaced, and a match answered with Cancel is counted too, so No and Cancel
    // give 2. Without the prompt option the callback is not called.
    const Case cases[] = {
        {"once", 0, {}, "b a a", 1, 0},
        {"all", R::kReplaceAll, {}, "b b b", 3, 0},
        {"all with prompt",
         R::kReplaceAll | R::kPromptOnReplace,
         {ReplaceAnswer::Yes, ReplaceAnswer::No, ReplaceAnswer::Yes},
         "b a b",
         3,
         3},
        {"cancel stops",
         R::kReplaceAll | R::kPromptOnReplace,
         {ReplaceAnswer::No, ReplaceAnswer::Cancel},
         "a a a",
         2,
         2},
        {"whole words", R::kReplaceAll | R::kWholeWords, {}, "b b b", 3, 0},
    };
    for (const Case& c : cases) {
        EditorCore e;
        e.buffer = EditBuffer::FromBytes("a a a");
        R data;
        data.find = "a";
        data.replace = "b";
        data.options = c.options;
        std::size_t asked = 0;
        // The callback runs while the match is selected, so a user could see what is being asked
        // about. at() throws if there are more questions than prepared answers, which stops an
        // endless loop of prompts.
        std::size_t found = e.replace(data, [&] {
            EXPECT_TRUE(e.hasSelection()) << c.name;
            return c.answers.at(asked++);
        });
        EXPECT_EQ(e.buffer.toBytes(), c.after) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
    // A replacement that contains the search text does not loop, and one undo takes back
    // the whole replace-all.
    EditorCore e;
    e.buffer = EditBuffer::FromBytes("aa");
    const R data{"a", "aa", R::kReplaceAll};
    // The search goes on behind the inserted text. Each of the two original letters becomes "aa",
    // giving four letters and a count of 2.
    EXPECT_EQ(e.replace(data, [] { return ReplaceAnswer::Yes; }), 2u);
    EXPECT_EQ(e.buffer.toBytes(), "aaaa");
    e.act(EditAction::Undo);
    EXPECT_EQ(e.buffer.toBytes(), "aa");
}

} // namespace
} // namespace zor
