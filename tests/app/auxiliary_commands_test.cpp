#include "app/auxiliary_commands.h"

#include "app/file_prompt.h"
#include "common/cp437.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/editor/file_viewer.h"
#include "platform/tui/help/help_window.h"
#include "support/script_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zor::app {
namespace {

using namespace zor::literals;
using tui::Point;
using tui::Rect;

class TestProgram : public tui::Program {
  public:
    explicit TestProgram(tui::Backend& b) : Program(b) { initViews(); }
};

constexpr Point kNowhere{-1, -1};

// The words on the screen in reading order, frames and shading left out, so that a text a
// message box wrapped can be found as one.
std::string Words(const tui::HeadlessBackend& b) {
    std::string all;
    for (int y = 0; y < b.screen().height(); ++y)
        all += b.row(y) + " ";
    for (std::string_view f :
         {"│", "░", "▒", "▓", "█", "▄", "▀", "┌", "┐", "└", "┘", "─", "║", "═", "╔", "╗", "╚", "╝"})
        for (std::size_t k; (k = all.find(f)) != std::string::npos;)
            all.replace(k, f.size(), " ");
    std::string out;
    for (char c : all)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    return out;
}

bool Shows(const tui::HeadlessBackend& b, const std::string& text) {
    return Words(b).find(text) != std::string::npos;
}

class AuxiliaryCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "aux_commands_" + std::to_string(::getpid());
        ::mkdir(dir_.c_str(), 0755);
        oldCwd_ = zor::CurrentDirectory();
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        dir_ = zor::CurrentDirectory();
    }
    void TearDown() override {
        zor::test::ExpectScriptReached(backend);
        EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::vector<tui::View*> windows(TestProgram& p) { return p.deskTop->windows(); }
    // What the shell hands the commands, on the program p.
    AuxiliaryContext context(TestProgram& p,
                             std::function<std::string(std::string_view)> beside = nullptr) {
        messages_ = std::make_unique<EditorMessage>(p);
        return {p, *messages_, windowCounter, std::move(beside)};
    }
    std::unique_ptr<EditorMessage> messages_;
    std::string dir_, oldCwd_;
    tui::HeadlessBackend backend{80, 25};
    std::int16_t windowCounter = 0;
};

TEST(ReplacePrompt, MovesDownOnlyWhenThatClearsTheOccurrence) {
    struct Case {
        int screenRows;
        int occurrenceRow;
        int top; // desktop row of the box
    };
    const Case cases[] = {
        {25, 0, 14},  {25, 5, 14}, {25, 10, 14}, {25, 11, 1}, {25, 23, 1},
        {50, 10, 39}, {50, 11, 1}, {15, 3, 4},   {15, 6, 1},  {11, 2, 1},
    };
    for (const Case& c : cases) {
        Rect desktop(0, 1, 80, c.screenRows - 1);
        Rect r = ReplacePromptBounds(desktop, {10, c.occurrenceRow});
        EXPECT_EQ(r.a.y, c.top) << c.screenRows << " rows, occurrence in row " << c.occurrenceRow;
        EXPECT_EQ(r.a.x, 20);
        EXPECT_EQ(r.size(), (Point{40, 7}));
    }
    // On 25 rows the moved box ends two rows above the desktop's bottom.
    EXPECT_EQ(ReplacePromptBounds(Rect(0, 1, 80, 24), {0, 3}).b.y, 21);
}

TEST_F(AuxiliaryCommands, EditorMessagesShowTheirTexts) {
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
        backend.pushCall([&] {
            EXPECT_TRUE(Shows(backend, c.text)) << Words(backend);
            EXPECT_TRUE(Shows(backend, "OK")) << c.text;
        });
        backend.pushKey(tui::kbEnter);
        messages.notice(c.notice, name);
    }
    struct QuestionCase {
        std::string fileName;
        const char* text;
        tui::KeyCode key;
        Answer answer;
    };
    const QuestionCase questions[] = {
        {name, "/d/x.txt has been modified. Save?", tui::kbEnter, Answer::Yes},
        {name, "/d/x.txt has been modified. Save?", tui::AltKey('N'), Answer::No},
        {"", "Save untitled file?", tui::kbEsc, Answer::Cancel},
    };
    for (const QuestionCase& c : questions) {
        backend.pushCall([&] { EXPECT_TRUE(Shows(backend, c.text)) << Words(backend); });
        backend.pushKey(c.key);
        EXPECT_EQ(messages.saveModified(c.fileName), c.answer) << c.text;
    }
    // The find dialog edits the editor's data; Cancel leaves it as it was.
    FindDialogData data{"alt", 0};
    backend.pushCall([&] { EXPECT_TRUE(Shows(backend, "Text to find")) << Words(backend); });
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
        EXPECT_NE(p, kNowhere);
        EXPECT_LT(p.y, 8);
    });
    backend.pushKey(tui::kbEsc);
    EXPECT_EQ(messages.confirmReplace(low), Answer::Cancel);
    tui::Point high{5, 2};
    backend.pushCall([&] { EXPECT_GT(backend.find("Replace this occurence?").y, 14); });
    backend.pushKey(tui::kbEnter);
    EXPECT_EQ(messages.confirmReplace(high), Answer::Yes);
}

TEST_F(AuxiliaryCommands, FindAndReplaceDialogsHaveTheirLayout) {
    TestProgram program(backend);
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
        ASSERT_NE(title, kNowhere);
        Point label = backend.find("Text to find");
        Point ok = backend.find("OK");
        EXPECT_EQ(label.y, title.y + 2);
        EXPECT_EQ(ok.y, title.y + 9);
        EXPECT_NE(backend.find("[X] Whole words only"), kNowhere) << backend.dump();
    });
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
    backend.pushKey(tui::kbTab);
    backend.pushText("b");
    backend.pushKey(tui::kbEnter);
    EXPECT_EQ(RunDialogWithData(program, BuildReplaceDialog(), &rdata), tui::cmOK);
    EXPECT_EQ(rdata.find, "a");
    EXPECT_EQ(rdata.replace, "b");
}

TEST_F(AuxiliaryCommands, ViewingUsesUpAWindowNumberEvenWhenTheFileIsMissing) {
    TestProgram program(backend);
    AuxiliaryContext ctx = context(program);
    std::ofstream(dir_ + "/da.txt") << "Inhalt\n";
    backend.pushText("fehlt.txt");
    backend.pushKey(tui::kbEnter);
    backend.pushCall([&] {
        EXPECT_TRUE(Shows(backend, "Cannot open file " + dir_ + "/fehlt.txt.")) << Words(backend);
    });
    backend.pushKey(tui::kbEnter);
    ViewFile(ctx, "*.*");
    EXPECT_EQ(windowCounter, 1);
    EXPECT_TRUE(windows(program).empty());
    backend.pushText("da.txt");
    backend.pushKey(tui::kbEnter);
    ViewFile(ctx, "*.*");
    EXPECT_EQ(windowCounter, 2);
    ASSERT_EQ(windows(program).size(), 1u);
    auto* w = static_cast<tui::FileWindow*>(windows(program).front());
    EXPECT_EQ(w->number, 2);
    EXPECT_EQ(w->helpCtx, hcFileViewer);
    EXPECT_EQ(w->getBounds(), program.deskTop->getExtent());
    // Cancel in the prompt: nothing happens.
    backend.pushKey(tui::kbEsc);
    ViewFile(ctx, "*.*");
    EXPECT_EQ(windowCounter, 2);
}

TEST_F(AuxiliaryCommands, DocumentationWindowsAndTheMissingFile) {
    TestProgram program(backend);
    std::string doc = dir_ + "/ZOR.DOK";
    AuxiliaryContext ctx =
        context(program, [&](std::string_view n) { return dir_ + "/" + std::string(n); });
    backend.pushCall(
        [&] { EXPECT_TRUE(Shows(backend, "Kann die Programmdokumentation nicht laden.")); });
    backend.pushKey(tui::kbEnter);
    Documentation(ctx);
    EXPECT_EQ(windowCounter, 0) << "no number is used when the file is missing";
    std::ofstream(doc) << "Dokumentation\n";
    Documentation(ctx);
    Documentation(ctx);
    EXPECT_EQ(windowCounter, 2);
    auto ws = windows(program);
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_EQ(static_cast<tui::Window*>(ws.back())->number, 2);
    EXPECT_EQ(ws.back()->helpCtx, hcDocumentation);
}

TEST_F(AuxiliaryCommands, EditingANewFileOpensAnEmptyTitledEditor) {
    TestProgram program(backend);
    AuxiliaryContext ctx = context(program);
    backend.pushText("neu.txt");
    backend.pushKey(tui::kbEnter);
    EditFile(ctx, "*.*");
    ASSERT_EQ(windows(program).size(), 1u);
    auto* w = static_cast<tui::EditWindow*>(windows(program).front());
    EXPECT_EQ(w->helpCtx, hcEditor);
    EXPECT_EQ(w->number, tui::wnNoNumber);
    EXPECT_EQ(w->editor->fileName(), dir_ + "/neu.txt");
    EXPECT_EQ(w->editor->core.buffer.toBytes(), "");
    EXPECT_EQ(windowCounter, 0);
    auto* hidden = OpenEditorWindow(program, *messages_, dir_ + "/versteckt.txt", false);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->getState(tui::sfVisible));
}

TEST_F(AuxiliaryCommands, ColoursChangeOnlyOnOK) {
    TestProgram program(backend);
    AuxiliaryContext ctx = context(program);
    tui::AppPalette before = program.appPalette();
    // Group "Fläche", item "Farbe": foreground one step right, then Cancel.
    backend.pushKey(tui::kbTab);
    backend.pushKey(tui::kbTab);
    backend.pushKey(tui::kbRight);
    backend.pushKey(tui::kbEsc);
    ColorDialogCommand(ctx);
    EXPECT_EQ(program.appPalette(), before);
    backend.pushCall([&] { EXPECT_NE(backend.find("Fläche"), kNowhere) << backend.dump(); });
    backend.pushKey(tui::kbTab);
    backend.pushKey(tui::kbTab);
    backend.pushKey(tui::kbRight);
    backend.pushKey(tui::kbEnter);
    ColorDialogCommand(ctx);
    // The desktop's own entry changes, and nothing else: the inactive dialog frame (32)
    // stays as it was.
    tui::AppPalette expected = before;
    expected[0] = program.appPalette()[0];
    EXPECT_EQ(program.appPalette(), expected);
    EXPECT_NE(program.appPalette()[0], before[0]);
    EXPECT_EQ(program.appPalette()[0] & 0xF0, before[0] & 0xF0);
    program.flushScreen();
    EXPECT_EQ(backend.attr(40, 12), program.appPalette()[0]) << "desktop background redrawn";
}

TEST_F(AuxiliaryCommands, ColourGroupsNameTheirEntries) {
    auto groups = ColorGroups();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[3].name, "Textfenster  ");
    EXPECT_EQ(groups[2].items.size(), 21u);
    EXPECT_EQ(groups[2].items.back().index, 61);
    EXPECT_EQ(groups[1].items[1].name, "geschützt"_cp);
}

TEST_F(AuxiliaryCommands, MouseDialogStoresTheReverseFlagOnOK) {
    TestProgram program(backend);
    AuxiliaryContext ctx = context(program);
    program.mouseReverse = false;
    backend.pushKey(tui::AltKey('R'));
    backend.pushKey(tui::kbEnter);
    MouseDialogCommand(ctx);
    EXPECT_TRUE(program.mouseReverse);
    backend.pushKey(tui::AltKey('R'));
    backend.pushKey(tui::kbEsc);
    MouseDialogCommand(ctx);
    EXPECT_TRUE(program.mouseReverse);
}

TEST_F(AuxiliaryCommands, ShellSuspendsRunsComspecAndResumes) {
    TestProgram program(backend);
    AuxiliaryContext ctx = context(program);
    std::string script = dir_ + "/shell.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$#\" > '" << dir_ << "/ran'\n";
    ::chmod(script.c_str(), 0755);
    const char* old = std::getenv("COMSPEC");
    std::string saved = old ? old : "";
    ::setenv("COMSPEC", script.c_str(), 1);
    ShellToDos(ctx);
    old ? ::setenv("COMSPEC", saved.c_str(), 1) : ::unsetenv("COMSPEC");
    EXPECT_EQ(backend.suspends, 1);
    EXPECT_EQ(backend.resumes, 1);
    std::ifstream ran(dir_ + "/ran");
    std::string args;
    ran >> args;
    EXPECT_EQ(args, "0") << "the shell runs without arguments";
}

TEST_F(AuxiliaryCommands, HelpShowsTheContextAndFollowsAReference) {
    TestProgram program(backend);
    // Context 20 ("Close") refers to the editor topic.
    backend.pushCall([&] {
        EXPECT_NE(backend.find("schließt das aktive Fenster"), kNowhere) << backend.dump();
    });
    backend.pushKey(tui::kbEnter);
    backend.pushCall([&] { EXPECT_NE(backend.find("Strg+Y"), kNowhere) << backend.dump(); });
    backend.pushKey(tui::kbEsc);
    ShowHelpWindow(program, ZOR_SOURCE_DIR "/package/ZOR.HLP", 20);
    backend.pushCall(
        [&] { EXPECT_TRUE(Shows(backend, "Die Hilfedatei kann nicht geöffnet werden.")); });
    backend.pushKey(tui::kbEnter);
    ShowHelpWindow(program, dir_ + "/fehlt.hlp", 20);
    EXPECT_TRUE(backend.scriptDone());
}

} // namespace
} // namespace zor::app
