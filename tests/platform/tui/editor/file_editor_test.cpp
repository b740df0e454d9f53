// Screen tests of the file editor on the headless backend.
#include "platform/sys/editor_files.h"
#include "platform/tui/component_fixture.h"
#include "platform/tui/dialogs/file_dialog.h"
#include "platform/tui/editor/file_editor.h"
#include "platform/tui/editor/file_viewer.h"
#include "platform/tui/frame/program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zor::tui {
namespace {

using test::Key;
using test::TestProgram;

// The cases share the fixture's headless backend, its temporary directory dir_ and dialogs, a
// recorder that replies from its answers list and notes each question in asked.
class FileEditorScreen : public test::ComponentFixture {};

using Asked = zor::test::RecordingEditorDialogs::Asked;

// One row of the key table: the file's bytes before, the keys with their shift state, and the
// bytes and cursor expected afterwards.
struct KeyCase {
    const char* name;
    const char* before;
    std::vector<std::pair<KeyCode, std::uint8_t>> keys;
    const char* after;
    // Line and column both start at 0, and the column counts bytes: after "Hi" and an ä, which
    // takes two bytes in UTF-8, it is 4.
    zor::TextPos cursor;
};

// Runs every row in an editor window of its own, so that neither undo steps, overwrite mode nor a
// half-typed Ctrl+Q prefix reaches the next row.
TEST_F(FileEditorScreen, EditorKeysTable) {
    const KeyCase cases[] = {
        {"typing", "", {{'H', 0}, {'i', 0}, {0x84, 0}}, "Hi\xc3\xa4", {0, 4}},
        {"arrows and backspace", "abc", {{kbRight, 0}, {kbRight, 0}, {kbBack, 0}}, "ac", {0, 1}},
        {"ctrl right is a word",
         "eins zwei",
         {{kbRight, kbCtrlShift}, {'_', 0}},
         "eins _zwei",
         {0, 6}},
        {"ctrl left code",
         "eins zwei",
         {{kbEnd, 0}, {kbCtrlLeft, 0}, {'_', 0}},
         "eins _zwei",
         {0, 6}},
        {"shift end selects, del deletes",
         "abc\ndef",
         {{kbEnd, kbShift}, {kbDel, 0}},
         "\ndef",
         {0, 0}},
        {"shift del does not cut", "abc", {{kbEnd, kbShift}, {kbDel, kbShift}}, "abc", {0, 3}},
        {"enter and tab", "ab", {{kbRight, 0}, {kbEnter, 0}, {kbTab, 0}}, "a\n\tb", {1, 1}},
        {"ctrl end and ctrl home",
         "ab\ncd",
         {{kbCtrlEnd, 0}, {'1', 0}, {kbCtrlHome, 0}, {'0', 0}},
         "0ab\ncd1",
         {0, 1}},
        {"ins overwrites", "abc", {{kbIns, 0}, {'X', 0}}, "Xbc", {0, 1}},
        {"ctrl y deletes the line", "a\nb\nc", {{kbDown, 0}, {CtrlKey('Y'), 0}}, "a\nc", {1, 0}},
        {"ctrl z undoes", "a", {{kbEnd, 0}, {'b', 0}, {'c', 0}, {CtrlKey('Z'), 0}}, "a", {0, 1}},
        {"ctrl q c goes to the end",
         "ab\ncd",
         {{CtrlKey('Q'), 0}, {'c', 0}, {'!', 0}},
         "ab\ncd!",
         {1, 3}},
        {"ctrl q y deletes to line end",
         "abc",
         {{kbRight, 0}, {CtrlKey('Q'), 0}, {'y', 0}},
         "a",
         {0, 1}},
        {"page down",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10",
         {{kbPgDn, 0}, {'x', 0}},
         "1\n2\n3\nx4\n5\n6\n7\n8\n9\n10",
         {3, 1}},
    };
    TestProgram program(backend);
    for (const KeyCase& c : cases) {
        std::string path = dir_ + "/keys.txt";
        // The unnamed stream dies at the end of this statement, which closes the file before the
        // editor reads it. Opening it truncates what the previous row left.
        std::ofstream(path, std::ios::binary) << c.before;
        auto* w = new EditWindow(Rect(0, 0, 40, 6), path, dialogs);
        program.deskTop->insert(w);
        // Keys go straight to the editor, one event each, so Ctrl+Q and the letter after it arrive
        // separately and the editor has to remember the prefix in between.
        for (auto [code, shift] : c.keys)
            Key(w->editor, code, shift);
        EXPECT_EQ(w->editor->core.buffer.toBytes(), c.after) << c.name;
        EXPECT_EQ(w->editor->core.cursor, c.cursor) << c.name;
        // The edit is not meant for the disk; with the mark cleared the buffer no longer counts as
        // unsaved when its window goes.
        w->editor->core.buffer.modified = false;
        program.deskTop->destroy(w);
    }
}

// Checks the way from buffer to screen: UTF-8 text, an expanded tab, the modified mark, the
// position and the hardware cursor, and that cmSave is available just while the editor is there.
TEST_F(FileEditorScreen, EditorShowsTextCursorAndModifiedMark) {
    TestProgram program(backend);
    std::string path = dir_ + "/zeigen.txt";
    // The literal is split before the e because a hex escape takes every hex digit that follows
    // it, so \x9fe would be read as one number.
    std::ofstream(path, std::ios::binary) << "Gr\xc3\xb6\xc3\x9f"
                                             "e\r\n\tTab\r\n";
    auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
    program.deskTop->insert(w);
    Key(w->editor, kbDown);
    Key(w->editor, kbEnd);
    Key(w->editor, '!');
    program.flushScreen();
    // The desktop starts at screen row 1 and the window's frame takes that row and column 0, so
    // the first line of text begins at column 1 of row 2.
    EXPECT_EQ(backend.text(1, 2, 5), "Größe");
    EXPECT_EQ(backend.text(1, 3, 12), "        Tab!");
    EXPECT_NE(backend.row(23).find("*"), std::string::npos) << backend.dump();
    EXPECT_NE(backend.row(23).find("2:13"), std::string::npos) << backend.dump();
    // Twelve columns of text plus one for the left frame give x = 13, and the second line is on
    // screen row 3.
    EXPECT_EQ(w->editor->makeGlobal(w->editor->cursor), (Point{13, 3}));
    EXPECT_TRUE(program.commandEnabled(cmSave));
    w->editor->core.buffer.modified = false;
    program.deskTop->destroy(w);
    EXPECT_FALSE(program.commandEnabled(cmSave)) << "a closed editor leaves no save command";
}

// The position line is part of the frame: single lines once another window is in front.
TEST_F(FileEditorScreen, EditorIndicatorFollowsTheFrame) {
    TestProgram program(backend);
    // The file does not exist; the editor opens with an empty buffer, so the position reads 1:1.
    // The window's last row, 9, is screen row 10 because the desktop begins one row down.
    auto* w = new EditWindow(Rect(0, 0, 60, 10), dir_ + "/rahmen.txt", dialogs);
    program.deskTop->insert(w);
    program.flushScreen();
    EXPECT_EQ(backend.text(0, 10, 18), "╚═════ 1:1 ═══════") << backend.dump();
    // Dragging changes the frame to single lines even with no other window in front, so the
    // indicator has to follow this state as well as the loss of focus.
    w->setState(sfDragging, true);
    program.flushScreen();
    EXPECT_EQ(backend.text(0, 10, 18), "└───── 1:1 ───────") << "while dragged";
    w->setState(sfDragging, false);
    // Covers columns 30 to 59 of the window's upper rows only, so the left part of its bottom line
    // stays visible for the checks.
    auto* other = new Window(Rect(30, 0, 60, 5), "vorn", 1);
    program.deskTop->insert(other);
    program.flushScreen();
    EXPECT_EQ(backend.text(0, 10, 18), "└───── 1:1 ───────") << backend.dump();
    // Column 2 is where the modified mark would stand, 7 is the first digit of the position and 15
    // is plain line; all three must match the corner at column 0.
    for (int x : {2, 7, 15})
        EXPECT_EQ(backend.attr(x, 10), backend.attr(0, 10)) << "passive frame colour at " << x;
    program.deskTop->destroy(other);
    program.deskTop->destroy(w);
}

// Views that write text through their palette draw in their colours, not the error colour
// of an index mapped twice.
TEST_F(FileEditorScreen, IndicatorAndFileInfoDrawInTheirColours) {
    TestProgram program(backend);
    auto* w = new EditWindow(Rect(0, 0, 60, 10), dir_ + "/farbe.txt", dialogs);
    program.deskTop->insert(w);
    Key(w->editor, 'x');
    program.flushScreen();
    // The mark sits in the third column of the bottom frame row, which is row 9 in a window 10
    // high.
    Point ind = w->makeGlobal({2, 9});
    EXPECT_EQ(backend.text(ind.x, ind.y, 1), "*");
    EXPECT_EQ(backend.attr(ind.x, ind.y), w->editor->indicator->mapColor(2));
    // The search text includes the blanks around the position, so the first digit is one column
    // right of the point found. After one typed character the position is 1:2.
    Point pos = backend.find(" 1:2 ");
    ASSERT_NE(pos, (Point{-1, -1})) << backend.dump();
    EXPECT_EQ(backend.attr(pos.x + 1, pos.y), w->editor->indicator->mapColor(1));
    EXPECT_EQ(backend.attr(pos.x + 1, pos.y), backend.attr(0, ind.y)) << "the frame's colour";
    w->editor->core.buffer.modified = false;
    program.deskTop->destroy(w);

    // The pattern given to the dialog names no directory, so the process first moves into the
    // temporary one.
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    auto* d = new FileDialog("*.*", "Dateiname", "~N~ame", fdOpenButton, 100);
    program.deskTop->insert(d);
    program.flushScreen();
    Point pane = d->infoPane->makeGlobal({1, 0});
    // The pane's first row shows a path from the root; its slash gives a known character at which
    // to compare the colour.
    EXPECT_EQ(backend.text(pane.x, pane.y, 1), "/");
    EXPECT_EQ(backend.attr(pane.x, pane.y), d->infoPane->mapColor(1));
    EXPECT_EQ(backend.attr(pane.x, pane.y + 1), d->infoPane->mapColor(1));
    program.deskTop->destroy(d);
}

// Two saves of a new file, first without and then with an earlier version on disk, followed by a
// CP437 file that must keep its encoding and line ends.
TEST_F(FileEditorScreen, EditorSavesNewFileThenKeepsBackupAndStyle) {
    TestProgram program(backend);
    std::string path = dir_ + "/neu.dat";
    auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
    program.deskTop->insert(w);
    EXPECT_EQ(w->getTitle(80), zor::FileNameForDisplay(path));
    // The loop keeps the temporary string alive until it ends, since the range is bound to it.
    for (char c : std::string("1 2"))
        Key(w->editor, static_cast<KeyCode>(c));
    Key(w->editor, kbEnter);
    // Saves by way of the command, as a menu or key would, while the second half calls save()
    // directly. The event needs a name because it is filled again for the second save.
    Event save = Event::command(cmSave);
    w->editor->handleEvent(save);
    EXPECT_EQ(zor::test::ReadFile(path), "1 2\n");
    EXPECT_FALSE(w->editor->modified());
    Key(w->editor, 'x');
    w->editor->handleEvent(save = Event::command(cmSave));
    EXPECT_EQ(zor::test::ReadFile(path), "1 2\nx");
    // The backup holds what the file contained before the latest save, and .BAK takes the place of
    // .dat instead of being added to it.
    EXPECT_EQ(zor::test::ReadFile(dir_ + "/neu.BAK"), "1 2\n");
    program.deskTop->destroy(w);

    // A CP437 file with CR LF is written back as it was read.
    std::ofstream(path, std::ios::binary) << "\x84\r\nb";
    w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
    program.deskTop->insert(w);
    Key(w->editor, kbCtrlEnd);
    // The key for ö in CP437. Since the byte 0x84 alone is not valid UTF-8, the file was read as
    // CP437, and the ö must go back as the single byte 0x94, not as two UTF-8 bytes.
    Key(w->editor, 0x94);
    EXPECT_TRUE(w->editor->save());
    EXPECT_EQ(zor::test::ReadFile(path), "\x84\r\nb\x94");
    program.deskTop->destroy(w);
}

// Covers the three replies to the question on closing, an untitled buffer that needs a name first,
// and the two ways in which the file itself fails.
TEST_F(FileEditorScreen, EditorAsksBeforeClosingAndReportsErrors) {
    TestProgram program(backend);
    std::string path = dir_ + "/frage.txt";
    auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
    program.deskTop->insert(w);
    Key(w->editor, 'a');
    // Cancel keeps the window open. No lets it close without writing and leaves the buffer
    // modified, which is why the next call asks again. Yes writes the file before it agrees.
    dialogs.answers = {Answer::Cancel};
    EXPECT_FALSE(w->valid(cmClose));
    dialogs.answers = {Answer::No};
    EXPECT_TRUE(w->valid(cmClose));
    dialogs.answers = {Answer::Yes};
    EXPECT_TRUE(w->valid(cmQuit));
    EXPECT_EQ(zor::test::ReadFile(path), "a");
    EXPECT_EQ(dialogs.asked,
              (std::vector<Asked>{Asked::SaveModified, Asked::SaveModified, Asked::SaveModified}));
    program.deskTop->destroy(w);

    // Untitled: the question, then save as.
    dialogs.asked.clear();
    w = new EditWindow(program.deskTop->getExtent(), "", dialogs);
    program.deskTop->insert(w);
    EXPECT_EQ(w->getTitle(80), "Untitled");
    Key(w->editor, 'b');
    dialogs.saveAs = dir_ + "/benannt.txt";
    // The first reply is for the question whether to save, the second accepts the save-as dialog,
    // whose file name is the one set in saveAs.
    dialogs.answers = {Answer::Yes, Answer::Yes};
    EXPECT_TRUE(w->valid(cmClose));
    EXPECT_EQ(dialogs.asked, (std::vector<Asked>{Asked::SaveUntitled, Asked::SaveAs}));
    EXPECT_EQ(zor::test::ReadFile(dialogs.saveAs), "b");
    // After save as, the editor belongs to the new name, so later saves go there without asking
    // for one.
    EXPECT_EQ(w->editor->fileName(), dialogs.saveAs);
    program.deskTop->destroy(w);

    // A directory cannot be read; a file in a missing directory cannot be created.
    dialogs.asked.clear();
    w = new EditWindow(program.deskTop->getExtent(), dir_, dialogs);
    EXPECT_FALSE(w->valid(cmValid));
    // This window was not inserted into the desktop, so it is deleted directly and not through
    // destroy.
    delete w;
    w = new EditWindow(program.deskTop->getExtent(), dir_ + "/fehlt/x.txt", dialogs);
    program.deskTop->insert(w);
    Key(w->editor, 'c');
    // The missing directory comes to light only here: opening the window passes as for any new
    // file, and asked gains the create error after the directory's read error.
    EXPECT_FALSE(w->editor->save());
    EXPECT_EQ(dialogs.asked, (std::vector<Asked>{Asked::ReadError, Asked::CreateError}));
    w->editor->core.buffer.modified = false;
    program.deskTop->destroy(w);
}

// Far more lines than 16 bits count, in the editor and the viewer; how fast is bench_editor's.
TEST_F(FileEditorScreen, TenMegabyteFileOpensToItsEndInEditorAndViewer) {
    std::string path = dir_ + "/gross.dat";
    {
        // The block ends the stream's life, so everything is flushed and the file closed before
        // the windows read it.
        std::ofstream out(path, std::ios::binary);
        std::string line = "  1.2345   6.7890  12.5  Messreihe mit einem l\xc3\xa4ngeren Text\n";
        // A line is 60 bytes long, the ä counting two, so the loop stops after 174763 lines and
        // the file slightly exceeds ten megabytes.
        for (std::size_t n = 0; n < 10u * 1024 * 1024; n += line.size())
            out << line;
    }
    TestProgram program(backend);
    auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
    program.deskTop->insert(w);
    program.flushScreen();
    Key(w->editor, kbCtrlEnd);
    Key(w->editor, 'x');
    program.flushScreen();
    // The file ends with a line end, so Ctrl+End lands on an empty last line and the typed
    // character is all it holds.
    EXPECT_EQ(w->editor->core.buffer.line(w->editor->core.cursor.line), "x");
    // The viewer reads the file on disk, so the unsaved x in the editor does not affect its count.
    auto* v = new FileWindow(program.deskTop->getExtent(), path, dialogs, 1);
    program.deskTop->insert(v);
    program.flushScreen();
    // A count kept in 16 bits could not exceed 65535; the 174763 lines are well above the 131072
    // asked for here.
    EXPECT_GT(v->viewer->lineCount(), 2u * 65536);
    // Ctrl+End is on the empty line after the last line end, which the viewer does not count.
    EXPECT_EQ(w->editor->core.cursor.line, v->viewer->lineCount());
    w->editor->core.buffer.modified = false;
}

// The input is queued first and handled when execView runs the window. The queued calls take their
// turn between the mouse events, so each check sees the state its gesture left.
TEST_F(FileEditorScreen, MouseSelectsByDraggingAndWordsByDoubleClick) {
    TestProgram program(backend);
    std::string path = dir_ + "/maus.txt";
    std::ofstream(path) << "eins zwei drei\nvier fuenf";
    auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
    program.deskTop->insert(w);
    Point origin = w->editor->makeGlobal({0, 0});
    // A drag from column 5 of the first line to column 2 of the second, in cells counted from the
    // editor's top left corner.
    backend.pushMouse(evMouseDown, origin + Point{5, 0});
    backend.pushMouse(evMouseMove, origin + Point{2, 1});
    backend.pushMouse(evMouseUp, origin + Point{2, 1});
    backend.pushCall([&] {
        EXPECT_EQ(w->editor->core.selectionStart(), (zor::TextPos{0, 5}));
        EXPECT_EQ(w->editor->core.selectionEnd(), (zor::TextPos{1, 2}));
    });
    // The last argument marks a double click. Column 11 lies inside "drei", which covers columns
    // 10 to 13, so the selection has to grow in both directions.
    backend.pushMouse(evMouseDown, origin + Point{11, 0}, mbLeftButton, true);
    backend.pushMouse(evMouseUp, origin + Point{11, 0});
    backend.pushCall([&] {
        EXPECT_EQ(w->editor->core.buffer.text(w->editor->core.selectionStart(),
                                              w->editor->core.selectionEnd()),
                  "drei");
        // Ends the modal loop from within the last queued call, which lets execView return.
        w->endModal(cmCancel);
    });
    program.deskTop->execView(w);
    program.deskTop->destroy(w);
}

TEST_F(FileEditorScreen, FindAndReplaceGoThroughTheDialogs) {
    TestProgram program(backend);
    std::string path = dir_ + "/suche.txt";
    std::ofstream(path) << "alpha\nbeta alpha\n\n\n\n\n\n\n\n\n\n\n\n\n\nalpha";
    auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
    program.deskTop->insert(w);
    // The search data is static and thus common to all editors, so a test sets the fields it
    // relies on. The capitals show that case is ignored unless an option asks for it.
    FileEditor::findData.find = "ALPHA";
    dialogs.answers = {Answer::Yes};
    Key(w->editor, CtrlKey('F'));
    EXPECT_EQ(w->editor->core.selectionStart(), (zor::TextPos{0, 0}));
    // Ctrl+L repeats the search without the dialog. The first repeat finds the word after "beta "
    // at column 5, the second the last line, and the third fails and reports it; asked therefore
    // holds a single Find.
    Key(w->editor, CtrlKey('L'));
    EXPECT_EQ(w->editor->core.selectionStart(), (zor::TextPos{1, 5}));
    Key(w->editor, CtrlKey('L'));
    Key(w->editor, CtrlKey('L'));
    EXPECT_EQ(dialogs.asked, (std::vector<Asked>{Asked::Find, Asked::SearchFailed}));

    // Replace all with prompts: the question learns where each occurrence is on the screen.
    dialogs.asked.clear();
    // The searches left the cursor at the end of the text, so it goes back to the top to have all
    // three occurrences ahead of it.
    Key(w->editor, kbCtrlHome);
    FileEditor::replaceData.find = "alpha";
    FileEditor::replaceData.replace = "A";
    FileEditor::replaceData.options =
        zor::ReplaceDialogData::kPromptOnReplace | zor::ReplaceDialogData::kReplaceAll;
    // The first Yes accepts the replace dialog; Yes, No, Yes then answer the three occurrences, so
    // the middle one stays.
    dialogs.answers = {Answer::Yes, Answer::Yes, Answer::No, Answer::Yes};
    Key(w->editor, CtrlKey('R'));
    EXPECT_EQ(w->editor->core.buffer.toBytes(), "A\nbeta alpha\n\n\n\n\n\n\n\n\n\n\n\n\n\nA");
    ASSERT_EQ(dialogs.occurrences.size(), 3u);
    Point origin = w->editor->makeGlobal({0, 0});
    EXPECT_EQ(dialogs.occurrences[0], origin);
    // Five cells in and one row down, the place of the word after "beta ". The replacement on the
    // line above does not move it.
    EXPECT_EQ(dialogs.occurrences[1], (Point{origin.x + 5, origin.y + 1}));
    EXPECT_EQ(dialogs.asked.front(), Asked::Replace);
    w->editor->core.buffer.modified = false;
    program.deskTop->destroy(w);
}

// Saving a file that somebody else changed since it was read (a second zor on the same file,
// another editor): the editor asks before it saves over that change.
class ChangedOnDisk : public test::ComponentFixture {
  protected:
    EditWindow* open(const std::string& path) {
        auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
        program.deskTop->insert(w);
        return w;
    }
    static void Type(EditWindow* w, const std::string& text) {
        // The step through unsigned char keeps bytes above 0x7f from turning into negative key
        // codes where char is signed.
        for (char c : text)
            Key(w->editor, static_cast<KeyCode>(static_cast<unsigned char>(c)));
    }
    // Built from the base class's backend, which exists before this member and outlives it.
    TestProgram program{backend};
};

TEST_F(ChangedOnDisk, TheSecondSaveAsksAndOnlyYesOverwrites) {
    const std::string path = dir_ + "/werte.txt";
    std::ofstream(path) << "1 2\n";
    EditWindow* first = open(path);
    // Both editors read the same "1 2" line. From here each has its own buffer and its own idea of
    // what is on disk.
    EditWindow* second = open(path);
    Type(first, "erste ");
    Type(second, "x");
    EXPECT_TRUE(first->editor->save());
    EXPECT_TRUE(dialogs.asked.empty()) << "unchanged since it was read";
    EXPECT_EQ(zor::test::ReadFile(path), "erste 1 2\n");

    // No and Cancel have the same effect on a save: it fails, the file is untouched and the buffer
    // stays modified, so nothing typed is lost.
    for (Answer answer : {Answer::No, Answer::Cancel}) {
        dialogs.answers = {answer};
        EXPECT_FALSE(second->editor->save());
        EXPECT_EQ(zor::test::ReadFile(path), "erste 1 2\n") << "the first one's change stays";
        EXPECT_TRUE(second->editor->modified());
    }
    EXPECT_EQ(dialogs.asked, (std::vector<Asked>{Asked::SaveOverChanged, Asked::SaveOverChanged}));
    EXPECT_EQ(dialogs.fileNames.back(), path);

    dialogs.asked.clear();
    dialogs.answers = {Answer::Yes};
    EXPECT_TRUE(second->editor->save());
    // The whole buffer is written, not merged: "erste " is gone, because the second editor never
    // read it.
    EXPECT_EQ(zor::test::ReadFile(path), "x1 2\n");
    // Its own save is no change of somebody else's: the next save does not ask.
    Type(second, "y");
    EXPECT_TRUE(second->editor->save());
    EXPECT_EQ(dialogs.asked, std::vector<Asked>{Asked::SaveOverChanged});
    EXPECT_EQ(zor::test::ReadFile(path), "xy1 2\n");
    // Closing with unsaved changes saves the same way.
    Type(first, "z");
    dialogs.asked.clear();
    // Yes to saving, then No to overwriting. The refused save also stops the close, so the window
    // keeps its text. The question comes up because the second editor has written since the first
    // one's save.
    dialogs.answers = {Answer::Yes, Answer::No};
    EXPECT_FALSE(first->valid(cmClose));
    EXPECT_EQ(dialogs.asked, (std::vector<Asked>{Asked::SaveModified, Asked::SaveOverChanged}));
    EXPECT_EQ(zor::test::ReadFile(path), "xy1 2\n");
    first->editor->core.buffer.modified = false;
    second->editor->core.buffer.modified = false;
}

TEST_F(ChangedOnDisk, AFileMadeOrRemovedMeanwhileCountsAsAChange) {
    const std::string path = dir_ + "/neu.txt";
    // That the file was missing is remembered too, so its appearance before the first save counts
    // as a change.
    EditWindow* w = open(path); // no such file yet
    Type(w, "a");
    std::ofstream(path) << "von anderswo";
    dialogs.answers = {Answer::No};
    EXPECT_FALSE(w->editor->save());
    EXPECT_EQ(zor::test::ReadFile(path), "von anderswo");
    dialogs.answers = {Answer::Yes};
    EXPECT_TRUE(w->editor->save());
    // Removed after the editor's own save: the next save finds nothing where it left a file, asks
    // once more and, after Yes, creates the file again with the full buffer.
    std::filesystem::remove(path);
    Type(w, "b");
    dialogs.answers = {Answer::Yes};
    EXPECT_TRUE(w->editor->save());
    EXPECT_EQ(dialogs.asked, std::vector<Asked>(3, Asked::SaveOverChanged));
    EXPECT_EQ(zor::test::ReadFile(path), "ab");
    w->editor->core.buffer.modified = false;
}

} // namespace
} // namespace zor::tui
