/*
 * Runs dialogs with number lines, the block length dialog and the message boxes of TuiUi on a
 * headless backend, without a real keyboard or screen. Keys, typed text and checks are queued
 * first and take effect only once a dialog runs, in the order they were queued. So each test must
 * queue its input before the call that opens the dialog, and a check sees the dialog as the keys
 * before it left it. Results are then read from the closing command, the line or the edited
 * string.
 */
#include "app/tui_ui.h"
#include "common/cp437.h"
#include "data/ui/block_length_dialog.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"
#include "results/ui/number_input_line.h"

namespace zor {
namespace {

using namespace zor::literals;
using tui::Point;
using tui::Rect;

struct TextCase {
    const char* text;
    bool accepted;
};

class NumberLineTest : public tui::test::DialogFixture {
  protected:
    // Enter with the text in a line; true when the dialog closed with OK.
    template <class Line> bool closes(const std::string& text, int maxLength) {
        // The only key queued is Enter, which reaches OK as the default button. An accepted text
        // ends execView with cmOK, while a refused one leaves the dialog open with the script used
        // up.
        tui::Dialog d(Rect(0, 0, 40, 8), "Zahl");
        auto* line = new Line(Rect(2, 2, 24, 3), 1, maxLength);
        d.insert(line);
        d.insert(new tui::Button(Rect(26, 4, 36, 6), "~O~K", tui::cmOK, tui::bfDefault));
        line->setText(text);
        keys({tui::kbEnter});
        try {
            return app->deskTop->execView(&d) == tui::cmOK;
        } catch (const tui::ScriptEnded&) {
            return false; // refused: the dialog waited for more keys
        }
    }
};

TEST_F(NumberLineTest, NumberLineLetsDialogCloseOnlyOnNumbers) {
    // Point and comma both serve as decimal sign, and leading blanks pass while trailing ones do
    // not. "1E39" and "1E-70" are well formed, so it is their size that is refused.
    const TextCase cases[] = {{"1,5", true},    {"1.5", true},    {"-2", true},     {"3E4", true},
                              {"2.5e-3", true}, {"   7", true},   {"0", true},      {"", false},
                              {" ", false},     {"1.5.2", false}, {"1E", false},    {"3 4", false},
                              {"abc", false},   {"1E39", false},  {"1E-70", false}, {"1,5,", false},
                              {"7 ", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(closes<NumberInputLine>(c.text, 20), c.accepted) << '"' << c.text << '"';
    }
}

TEST_F(NumberLineTest, IntegerLineRefusesFractionsAndExponents) {
    // The written form counts, not the value: "2.0" is refused although it is whole.
    const TextCase cases[] = {{"12", true},   {"-3", true},   {"2.0", false}, {"1E1", false},
                              {"2,5", false}, {"1e1", false}, {"x", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(closes<IntegerInputLine>(c.text, 5), c.accepted) << '"' << c.text << '"';
    }
}

TEST_F(NumberLineTest, FirstRefusedLineGetsFocusWithTextSelected) {
    tui::Dialog d(Rect(0, 0, 40, 10), "Zahl");
    auto* ok = new tui::Button(Rect(26, 6, 36, 8), "~O~K", tui::cmOK, tui::bfDefault);
    d.insert(ok);
    auto* a = new NumberInputLine(Rect(2, 2, 24, 3), 1, 20);
    auto* b = new NumberInputLine(Rect(2, 3, 24, 4), 1, 20);
    auto* c = new NumberInputLine(Rect(2, 4, 24, 5), 1, 20);
    d.insert(a);
    d.insert(b);
    d.insert(c);
    a->setText("1");
    b->setText("zwei");
    c->setText("drei");
    // Starting on c, itself invalid, shows that the first refused line gets the focus and not the
    // one being edited.
    keys({tui::kbTab, tui::kbTab, tui::kbEnd}); // focus on c, its selection gone
    keys({tui::kbEnter});
    check([&] {
        EXPECT_EQ(d.current, b);
        EXPECT_EQ(b->editor().selStart(), 0);
        // 0 to 4 spans all of "zwei".
        EXPECT_EQ(b->editor().selEnd(), 4);
    });
    // Typing replaces the selection, so b becomes "2" and passes; the next Enter then stops at c.
    backend.pushText("2");
    keys({tui::kbEnter});
    check([&] { EXPECT_EQ(d.current, c); });
    // Cancelling is not held up by "drei", still invalid in c.
    keys({tui::kbEsc});
    EXPECT_EQ(run(&d), tui::cmCancel);
    EXPECT_EQ(b->text(), "2");
}

TEST_F(NumberLineTest, EmptyLinesDoNotFailTheConstructionCheck) {
    // An empty line keeps OK from closing the dialog, but must not make validView reject a dialog
    // just built.
    auto* d = new tui::Dialog(Rect(0, 0, 40, 8), "Zahl");
    d->insert(new NumberInputLine(Rect(2, 2, 24, 3), 1, 20));
    tui::View* checked = app->validView(d);
    EXPECT_EQ(checked, d);
    // Deletes what validView returned, so a null result after a failed check deletes nothing.
    delete checked;
}

TEST_F(NumberLineTest, BlockLengthDialogEditsTheText) {
    std::string block = "2";
    check([&] {
        Point t = backend.find("Blocklänge");
        EXPECT_GE(t.x, 0);
        // The label follows the two-character line.
        EXPECT_GE(backend.find(" Blocklänge ").x, 0);
        EXPECT_GE(backend.find("Cancel").x, 0);
    });
    // The result "12" and not "212" shows that typing replaces the old text.
    backend.pushText("12");
    keys({tui::kbEnter});
    EXPECT_TRUE(BlockLengthDialog(*app, block));
    EXPECT_EQ(block, "12");

    backend.pushText("1.");
    keys({tui::kbEnter}); // refused: the dialog stays
    // Leaving with Esc after the refusal must keep the caller's string at "12".
    keys({tui::kbEsc});
    EXPECT_FALSE(BlockLengthDialog(*app, block));
    EXPECT_EQ(block, "12");

    keys({tui::AltKey('C')});
    EXPECT_FALSE(BlockLengthDialog(*app, block));

    // Longer texts are cut to what the line holds.
    block = "12345";
    // Enter alone, with nothing typed, already writes the cut text back.
    keys({tui::kbEnter});
    EXPECT_TRUE(BlockLengthDialog(*app, block));
    EXPECT_EQ(block, "12");
    // Leftover input would mean that a dialog closed earlier than planned.
    EXPECT_TRUE(backend.scriptDone());
}

TEST_F(NumberLineTest, TuiUiShowsMessagesAndOnlyYesIsYes) {
    TuiUi ui(*app);
    std::string title;
    // Looks for the title while the box is open, as it can't be checked on screen once error() has
    // returned.
    check([&] { title = backend.find("Fehler").x >= 0 ? "Fehler" : ""; });
    keys({tui::kbEnter});
    ui.error("Kein Ergebnis berechnet");
    EXPECT_EQ(title, "Fehler");

    struct Case {
        tui::KeyCode key;
        Answer answer;
    };
    // Enter takes the default, Yes; Esc counts as Cancel and not as No.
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
    EXPECT_EQ(block, "4");
    EXPECT_TRUE(backend.scriptDone());
}

} // namespace
} // namespace zor
