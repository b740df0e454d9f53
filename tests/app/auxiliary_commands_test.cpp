/*
 * Runs the file viewer, documentation, editor, colour, mouse, shell and help commands against a
 * headless screen and checks what each leaves behind. The commands run their dialogs to the end
 * before returning, so a test queues keys and checks in the backend first, then makes the call,
 * and afterwards looks at the desktop, the window counter, the palette or the disk. A check queued
 * between two keys sees the screen as it stands between them. The fixture gives every test an
 * empty working directory, and its teardown fails the test if part of the script was never
 * reached.
 */
#include "app/auxiliary_commands.h"

#include "app/file_prompt.h"
#include "app/screen_words.h"
#include "common/cp437.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/dialog_fixture.h"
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

using tui::test::TestProgram;
using zor::test::kNowhere;
using zor::test::Shows;
using zor::test::Words;

// The backend is a member and each test's program a local, so the program is gone before the
// teardown examines the script and before the backend is destroyed.
class AuxiliaryCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir_ = ::testing::TempDir() + "aux_commands_" + std::to_string(::getpid());
        ::mkdir(dir_.c_str(), 0755);
        oldCwd_ = zor::CurrentDirectory();
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        // Read back after the change, so that dir_ has the spelling the system reports, links
        // resolved; the tests compare it with full paths the commands build.
        dir_ = zor::CurrentDirectory();
    }
    void TearDown() override {
        zor::test::ExpectScriptReached(backend);
        // Back to the old directory before the temporary one is removed, so the process never
        // stands in a deleted directory.
        EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::vector<tui::View*> windows(TestProgram& p) { return p.deskTop->windows(); }
    // What the shell hands the commands, on the program p.
    AuxiliaryContext context(TestProgram& p,
                             std::function<std::string(std::string_view)> beside = nullptr) {
        // Each call destroys the previous EditorMessage, so a test asks for one context and keeps
        // using it.
        messages_ = std::make_unique<EditorMessage>(p);
        return {p, *messages_, windowCounter, std::move(beside)};
    }
    std::unique_ptr<EditorMessage> messages_;
    std::string dir_, oldCwd_;
    tui::HeadlessBackend backend{80, 25};
    std::int16_t windowCounter = 0;
};

// The number is taken before the file is opened: the failed attempt uses 1, the window that opens
// gets 2, and a cancelled prompt leaves the counter at 2.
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

// Unlike viewing, a missing file costs no number here: the counter stays 0, and the two windows
// opened later get 1 and 2.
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
    // Nothing is queued for these two calls, as a file that is found opens its window without a
    // dialog.
    Documentation(ctx);
    Documentation(ctx);
    EXPECT_EQ(windowCounter, 2);
    auto ws = windows(program);
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_EQ(static_cast<tui::Window*>(ws.back())->number, 2);
    EXPECT_EQ(ws.back()->helpCtx, hcDocumentation);
}

// Editor windows carry no number and leave the shared counter alone.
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
    // With false as the last argument the window is built and returned but stays invisible.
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
    // Entry 0 is taken from the result, so the comparison covers all the other entries; the two
    // checks after it deal with entry 0 itself.
    expected[0] = program.appPalette()[0];
    EXPECT_EQ(program.appPalette(), expected);
    EXPECT_NE(program.appPalette()[0], before[0]);
    // The high four bits are the background: 0x71 and 0x72 both give 0x70, so only the foreground
    // may differ.
    EXPECT_EQ(program.appPalette()[0] & 0xF0, before[0] & 0xF0);
    // Brings the redrawn desktop to the backend, whose cells the next check reads.
    program.flushScreen();
    EXPECT_EQ(backend.attr(40, 12), program.appPalette()[0]) << "desktop background redrawn";
}

TEST_F(AuxiliaryCommands, ColourGroupsNameTheirEntries) {
    auto groups = ColorGroups();
    ASSERT_EQ(groups.size(), 4u);
    // The trailing blanks are part of the name.
    EXPECT_EQ(groups[3].name, "Textfenster  ");
    EXPECT_EQ(groups[2].items.size(), 21u);
    EXPECT_EQ(groups[2].items.back().index, 61);
    EXPECT_EQ(groups[1].items[1].name, "geschützt"_cp);
}

TEST_F(AuxiliaryCommands, MouseDialogStoresTheReverseFlagOnOK) {
    TestProgram program(backend);
    AuxiliaryContext ctx = context(program);
    // A known start, since Alt-R toggles: the first round turns the flag on, the second would turn
    // it off but is cancelled.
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
    // The script writes its argument count to a file; if it never ran, args stays empty and the
    // comparison with "0" fails.
    std::ofstream(script) << "#!/bin/sh\necho \"$#\" > '" << dir_ << "/ran'\n";
    ::chmod(script.c_str(), 0755);
    const char* old = std::getenv("COMSPEC");
    // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells
    // whether the variable was set at all.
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
    // Uses the help file from the source tree, so changing the text of topic 20 or its reference
    // there can break this test.
    ShowHelpWindow(program, ZOR_SOURCE_DIR "/package/ZOR.HLP", 20);
    backend.pushCall(
        [&] { EXPECT_TRUE(Shows(backend, "Die Hilfedatei kann nicht geöffnet werden.")); });
    backend.pushKey(tui::kbEnter);
    ShowHelpWindow(program, dir_ + "/fehlt.hlp", 20);
    EXPECT_TRUE(backend.scriptDone());
}

} // namespace
} // namespace zor::app
