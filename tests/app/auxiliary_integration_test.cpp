// The auxiliary commands inside the whole application: keys, status line, help contexts.
#include "app_fixture.h"
#include "support/temp_dir.h"

#include <filesystem>

using namespace zor;
using namespace zor::tui;
using zor::test::AppTest;

namespace {

constexpr Point kNowhere{-1, -1}; // what find() gives for a text not on the screen

} // namespace

// The whole session is queued before run() starts it, and each check() looks at the state reached
// at its place in the queue.
TEST_F(AppTest, EditorThroughTheMenuKeysWithHelpAndSaving) {
    std::filesystem::copy_file(ZOR_SOURCE_DIR "/package/ZOR.HLP", dir / "ZOR.HLP");
    std::string file = (dir / "notiz.txt").string();
    start();
    term.pushKey(kbAltE); // "Datei ~e~ditieren" comes first in menu order
    check([&] { EXPECT_NE(term.find("Dateiname"), kNowhere) << term.dump(); });
    // F1 here explains the file dialog; pressed later in the editor it brings up the editor topic.
    term.pushKey(kbF1);
    check([&] { EXPECT_NE(term.find("In diesem Dialog wählen Sie eine Datei"), kNowhere); });
    term.pushKey(kbEsc);
    term.pushText(file);
    term.pushKey(kbEnter);
    term.pushText("Messwerte");
    term.pushKey(kbF1);
    check([&] { EXPECT_NE(term.find("Strg+Y"), kNowhere) << term.dump(); });
    term.pushKey(kbEsc);
    term.pushKey(kbF2);
    // The window already has a file name, so F2 writes without asking, whereas Shift+F2 asks for
    // one.
    check([&] { EXPECT_EQ(test::ReadFile(file), "Messwerte"); });
    term.pushKey(kbShiftF2);
    check([&] { EXPECT_NE(term.find("Save file as"), kNowhere) << term.dump(); });
    term.pushKey(kbEsc);
    // Modifies the text again after the save; otherwise Alt+X would have nothing to ask about.
    term.pushText("!");
    term.pushKey(kbAltX);
    check([&] { EXPECT_NE(term.find("has been modified. Save?"), kNowhere) << term.dump(); });
    term.pushKey(kbEnter); // Yes
    EXPECT_TRUE(run()) << "Alt+X ends the program after the save";
    EXPECT_EQ(test::ReadFile(file), "Messwerte!");
    // The second save keeps the content of the first as the backup.
    EXPECT_EQ(test::ReadFile(dir / "notiz.BAK"), "Messwerte");
}

TEST_F(AppTest, F2OutsideTheEditorIsNotASave) {
    start();
    std::vector<Command> shown;
    // Records the call instead of drawing a graph.
    app->commands.add(cmShowGraph, [&](CommandContext&) { shown.push_back(cmShowGraph); });
    app->updateCommandStates();
    term.pushKey(kbAltA);
    term.pushText((dir / "fehlt").string());
    term.pushKey(kbEnter);
    term.pushKey(kbEnter); // "Cannot open file ..."
    term.pushKey(kbF2);
    check([&] {
        // The missing file has used up a number without leaving a window, so F2 reaches the graph
        // command.
        EXPECT_EQ(app->shell.WindowCounter, 1);
        EXPECT_TRUE(app->deskTop->windows().empty());
    });
    // No key ends the program, so run() gives false.
    EXPECT_FALSE(run());
    EXPECT_EQ(shown, std::vector<Command>{cmShowGraph});
}
