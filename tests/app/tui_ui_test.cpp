// The engine's questions as the text interface shows them, and the block length dialog.
#include "app/tui_ui.h"
#include "data/ui/block_length_dialog.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/dialog_fixture.h"

namespace zor {
namespace {

// Plays scripted keys against modal dialogs and message boxes on a headless screen. Keys and
// checks are queued first, because the call that opens a dialog returns only once it is closed;
// scriptDone() at the end shows that nothing queued was left over.
class TuiUiTest : public tui::test::DialogFixture {};

TEST_F(TuiUiTest, BlockLengthDialogEditsTheText) {
    std::string block = "2";
    check([&] {
        tui::Point t = backend.find("Blocklänge");
        EXPECT_GE(t.x, 0);
        // The label follows the two-character line.
        EXPECT_GE(backend.find(" Blocklänge ").x, 0);
        EXPECT_GE(backend.find("Cancel").x, 0);
    });
    backend.pushText("12");
    keys({tui::kbEnter});
    EXPECT_TRUE(BlockLengthDialog(*app, block));
    EXPECT_EQ(block, "12");

    backend.pushText("1.");
    keys({tui::kbEnter}); // refused: the dialog stays
    // The refused Enter did not close the dialog, so this key is needed for the call to return;
    // the text stays "12".
    keys({tui::kbEsc});
    EXPECT_FALSE(BlockLengthDialog(*app, block));
    EXPECT_EQ(block, "12");

    keys({tui::AltKey('C')});
    EXPECT_FALSE(BlockLengthDialog(*app, block));

    // Longer texts are cut to what the line holds.
    block = "12345";
    keys({tui::kbEnter});
    EXPECT_TRUE(BlockLengthDialog(*app, block));
    // Enter alone, without typing, already hands back the cut text.
    EXPECT_EQ(block, "12");
    EXPECT_TRUE(backend.scriptDone());
}

TEST_F(TuiUiTest, ShowsMessagesAndOnlyYesIsYes) {
    TuiUi ui(*app);
    std::string title;
    // Looked up while the box is open and kept in title, as the box is gone once error() returns.
    check([&] { title = backend.find("Fehler").x >= 0 ? "Fehler" : ""; });
    keys({tui::kbEnter});
    ui.error("Kein Ergebnis berechnet");
    EXPECT_EQ(title, "Fehler");

    struct Case {
        tui::KeyCode key;
        Answer answer;
    };
    const Case cases[] = {{tui::kbEnter, Answer::Yes},
                          {tui::AltKey('N'), Answer::No},
                          {tui::AltKey('A'), Answer::Cancel},
                          {tui::kbEsc, Answer::Cancel}};
    for (const auto& c : cases) {
        keys({c.key});
        EXPECT_EQ(ui.ask(MessageKind::Warning, "Abbrechen ?"), c.answer);
    }
    std::string block = "3";
    backend.pushText("4");
    keys({tui::kbEnter});
    EXPECT_TRUE(ui.askBlockLength(block));
    // "4" and not "34": typing replaces the text the dialog opened with.
    EXPECT_EQ(block, "4");
    EXPECT_TRUE(backend.scriptDone());
}

} // namespace
} // namespace zor
