// The editor's dialogs and messages as the program shows them.
#include "app/editor_messages.h"
#include "app/screen_words.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/dialog_fixture.h"
#include "support/script_check.h"

#include <gtest/gtest.h>

namespace zor::app {
namespace {

using tui::Point;
using tui::Rect;
using tui::test::TestProgram;
using zor::test::kNowhere;
using zor::test::Shows;
using zor::test::Words;

// Fixture around one 80 by 25 headless screen. The dialogs under test are modal, so a test queues
// its checks and keys first and then makes the call that blocks; the queued key closes the box
// again. TearDown looks at the same queue through ExpectScriptReached.
class EditorMessages : public ::testing::Test {
  protected:
    void TearDown() override { zor::test::ExpectScriptReached(backend); }
    tui::HeadlessBackend backend{80, 25};
};

TEST(ReplacePrompt, MovesDownOnlyWhenThatClearsTheOccurrence) {
    struct Case {
        int screenRows;
        int occurrenceRow;
        int top; // desktop row of the box
    };
    // The lower position is the desktop height less 9, that is 7 rows of box and 2 of gap: 25 rows
    // give a desktop of 23 and a top of 14, 50 rows give 39. On 15 rows the lower box would start
    // at 4 and cover an occurrence in row 6, so it stays at 1.
    const Case cases[] = {
        {25, 0, 14},  {25, 5, 14}, {25, 10, 14}, {25, 11, 1}, {25, 23, 1},
        {50, 10, 39}, {50, 11, 1}, {15, 3, 4},   {15, 6, 1},  {11, 2, 1},
    };
    for (const Case& c : cases) {
        // The desktop leaves out the first and the last screen row, and the bottom edge is
        // exclusive: 25 rows become rows 1 to 23.
        Rect desktop(0, 1, 80, c.screenRows - 1);
        Rect r = ReplacePromptBounds(desktop, {10, c.occurrenceRow});
        EXPECT_EQ(r.a.y, c.top) << c.screenRows << " rows, occurrence in row " << c.occurrenceRow;
        EXPECT_EQ(r.a.x, 20);
        EXPECT_EQ(r.size(), (Point{40, 7}));
    }
    // On 25 rows the moved box ends two rows above the desktop's bottom.
    EXPECT_EQ(ReplacePromptBounds(Rect(0, 1, 80, 24), {0, 3}).b.y, 21);
}

TEST_F(EditorMessages, EditorMessagesShowTheirTexts) {
    TestProgram program(backend);
    const std::string name = "/d/x.txt";
    EditorMessage messages(program);
    using Notice = tui::EditorDialogs::Notice;
    struct NoticeCase {
        Notice notice;
        const char* text;
    };
    const NoticeCase notices[] = {
        {Notice::OutOfMemory, "Not enough memory for this operation."},
        {Notice::ReadError, "Error reading file /d/x.txt."},
        {Notice::WriteError, "Error writing file /d/x.txt."},
        {Notice::CreateError, "Error creating file /d/x.txt."},
        {Notice::SearchFailed, "Search string not found."},
        {Notice::OpenError, "Cannot open file /d/x.txt."},
    };
    for (const NoticeCase& c : notices) {
        // Runs inside the modal loop of the notice call below, while the box is on the screen.
        // Capturing c by reference is enough because the queue is used up before the loop moves
        // on.
        backend.pushCall([&] {
            EXPECT_TRUE(Shows(backend, c.text)) << Words(backend);
            EXPECT_TRUE(Shows(backend, "OK")) << c.text;
        });
        backend.pushKey(tui::kbEnter);
        messages.notice(c.notice, name);
    }
    struct QuestionCase {
        // A pointer to member lets one loop drive questions that share this signature.
        Answer (EditorMessage::*ask)(const std::string&);
        std::string fileName;
        const char* text;
        tui::KeyCode key;
        Answer answer;
    };
    // An empty file name selects the wording for an untitled file. Enter takes the default Yes,
    // Alt+N takes No and Esc gives Cancel.
    const QuestionCase questions[] = {
        {&EditorMessage::saveModified, name, "/d/x.txt has been modified. Save?", tui::kbEnter,
         Answer::Yes},
        {&EditorMessage::saveModified, name, "/d/x.txt has been modified. Save?", tui::AltKey('N'),
         Answer::No},
        {&EditorMessage::saveModified, "", "Save untitled file?", tui::kbEsc, Answer::Cancel},
        {&EditorMessage::saveOverChanged, name,
         "/d/x.txt wurde seit dem Lesen ge\xC3\xA4ndert. Trotzdem speichern?", tui::AltKey('N'),
         Answer::No},
    };
    for (const QuestionCase& c : questions) {
        backend.pushCall([&] { EXPECT_TRUE(Shows(backend, c.text)) << Words(backend); });
        backend.pushKey(c.key);
        EXPECT_EQ((messages.*c.ask)(c.fileName), c.answer) << c.text;
    }
    // The find dialog edits the editor's data; Cancel leaves it as it was.
    FindDialogData data{"alt", 0};
    backend.pushCall([&] { EXPECT_TRUE(Shows(backend, "Text to find")) << Words(backend); });
    // Typing replaces the "alt" that the line starts with, so the result is "neu" and not
    // "altneu".
    backend.pushText("neu");
    backend.pushKey(tui::kbEnter);
    EXPECT_TRUE(messages.find(data));
    EXPECT_EQ(data.find, "neu");
    backend.pushText("anders");
    backend.pushKey(tui::kbEsc);
    EXPECT_FALSE(messages.find(data));
    EXPECT_EQ(data.find, "neu");
    // The replace question sits at the top when the occurrence is low on the screen.
    tui::Point low{5, 20};
    backend.pushCall([&] {
        Point p = backend.find("Replace this occurence?");
        // Needed beside the row check: a text that is not found has row -1, which would pass as
        // less than 8.
        EXPECT_NE(p, kNowhere);
        EXPECT_LT(p.y, 8);
    });
    backend.pushKey(tui::kbEsc);
    EXPECT_EQ(messages.confirmReplace(low), Answer::Cancel);
    tui::Point high{5, 2};
    // Row 2 is high enough for the box to move down to desktop row 14, so its question lies below
    // screen row 14.
    backend.pushCall([&] { EXPECT_GT(backend.find("Replace this occurence?").y, 14); });
    backend.pushKey(tui::kbEnter);
    EXPECT_EQ(messages.confirmReplace(high), Answer::Yes);
}

TEST_F(EditorMessages, FindAndReplaceDialogsHaveTheirLayout) {
    TestProgram program(backend);
    // These two dialogs are measured without being run, so the test owns them and frees them
    // itself.
    std::unique_ptr<FindDialog> find(BuildFindDialog());
    EXPECT_EQ(find->size, (Point{38, 12}));
    EXPECT_EQ(find->title, "Find");
    EXPECT_EQ(find->findText->getBounds(), Rect(3, 3, 32, 4));
    EXPECT_EQ(find->findText->maxLength(), 80);
    EXPECT_EQ(find->checkBoxes->getBounds(), Rect(3, 5, 35, 7));
    EXPECT_EQ(find->current, find->findText);
    std::unique_ptr<ReplaceDialog> repl(BuildReplaceDialog());
    EXPECT_EQ(repl->size, (Point{40, 16}));
    EXPECT_EQ(repl->title, "Replace");
    EXPECT_EQ(repl->newText->getBounds(), Rect(3, 6, 34, 7));
    EXPECT_EQ(repl->checkBoxes->getBounds(), Rect(3, 8, 37, 12));
    EXPECT_EQ(repl->checkBoxes->items.size(), 4u);

    // On the screen: centred, the label above the input line, the buttons.
    FindDialogData data{"alt", 2};
    backend.pushCall([&] {
        Point title = backend.find("Find");
        // An ASSERT inside the lambda leaves the lambda alone; the keys queued after it still
        // close the dialog.
        ASSERT_NE(title, kNowhere);
        Point label = backend.find("Text to find");
        Point ok = backend.find("OK");
        EXPECT_EQ(label.y, title.y + 2);
        EXPECT_EQ(ok.y, title.y + 9);
        // Option value 2 is the second bit, and it ticks the second box.
        EXPECT_NE(backend.find("[X] Whole words only"), kNowhere) << backend.dump();
    });
    // End drops the selection, so "er" is appended and "alt" becomes "alter"; without it the typed
    // text would replace the old.
    backend.pushKey(tui::kbEnd);
    backend.pushText("er");
    backend.pushKey(tui::kbEnter);
    EXPECT_EQ(RunDialogWithData(program, BuildFindDialog(), &data), tui::cmOK);
    EXPECT_EQ(data.find, "alter");
    EXPECT_EQ(data.options, 2);
    backend.pushText("weg");
    backend.pushKey(tui::kbEsc);
    EXPECT_EQ(RunDialogWithData(program, BuildFindDialog(), &data), tui::cmCancel);
    EXPECT_EQ(data.find, "alter") << "Cancel leaves the data alone";

    ReplaceDialogData rdata;
    EXPECT_EQ(rdata.options, ReplaceDialogData::kPromptOnReplace);
    backend.pushText("a");
    // Tab goes from the search line to the replacement line, so "a" and "b" land in separate
    // fields.
    backend.pushKey(tui::kbTab);
    backend.pushText("b");
    backend.pushKey(tui::kbEnter);
    EXPECT_EQ(RunDialogWithData(program, BuildReplaceDialog(), &rdata), tui::cmOK);
    EXPECT_EQ(rdata.find, "a");
    EXPECT_EQ(rdata.replace, "b");
}

} // namespace
} // namespace zor::app
