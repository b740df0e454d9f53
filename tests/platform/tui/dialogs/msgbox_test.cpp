/*
 * Shows message boxes on an 80 by 25 headless screen and compares the drawn rows and the returned
 * commands. A box exists only while MessageBox runs, so each screen check is queued before the key
 * that closes the box and leaves its findings in a local variable. The layout test at the end
 * builds dialogs without running them and looks only at their size and place.
 */
#include "common/cp437.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/dialogs/msgbox.h"

namespace zor::tui::test {
namespace {

using namespace zor::literals;

class MessageBoxTest : public DialogFixture {
  protected:
    // The box's rows as text, found by its title.
    std::vector<std::string> boxRows(const std::string& title) {
        // A missing title fails the test and gives an empty list, so callers must check the number
        // of rows before they index it.
        Point t = backend.find(title);
        EXPECT_GE(t.x, 0) << backend.dump();
        std::vector<std::string> rows;
        if (t.x < 0) return rows;
        // The frame's left edge is on the title row, the box is 40 wide and centred.
        int left = (80 - kMessageBoxWidth) / 2;
        // Rows are collected down to the one that starts with the lower left corner; without such
        // a row the loop stops at the screen's last line.
        for (int y = t.y; y < 25; ++y) {
            std::string r = backend.text(left, y, kMessageBoxWidth);
            rows.push_back(r);
            if (y > t.y && r.find("╚") == 0) break;
        }
        return rows;
    }
};

TEST_F(MessageBoxTest, ErrorBoxWithOkAndLineBreaks) {
    std::vector<std::string> rows;
    // The rows are copied while the box is up; by the time MessageBox returns there is nothing
    // left to read.
    check([&] { rows = boxRows("Fehler"); });
    keys({kbEnter});
    EXPECT_EQ(MessageBox(*app,
                         "   Die Datei existiert nicht!\r\rBitte einen anderen Namen wählen"_cp,
                         mfError | mfOKButton),
              cmOK);
    // Three text lines and six rows of frame, spacing and button make nine. The text's three
    // leading spaces stay behind the two-column margin, and the double \r gives the empty row.
    ASSERT_EQ(rows.size(), 9U);
    EXPECT_EQ(rows[2], "║     Die Datei existiert nicht!       ║");
    EXPECT_EQ(rows[3], "║                                      ║");
    EXPECT_EQ(rows[4], "║  Bitte einen anderen Namen wählen    ║");
    EXPECT_NE(rows[6].find(" OK "), std::string::npos);
}

TEST_F(MessageBoxTest, LongTextWrapsAndCentringMarkCentres) {
    std::vector<std::string> rows;
    check([&] { rows = boxRows("Information"); });
    // Escape yields cmCancel even though the box has only an OK button.
    keys({kbEsc});
    EXPECT_EQ(MessageBox(*app,
                         "\x03"
                         "Mitte\rEs sind mehr als 10 Fehler aufgetreten. Daher wird die "
                         "Aktion abgebrochen.",
                         mfInformation | mfOKButton),
              cmCancel);
    // The mark \x03 centres just the line up to the next \r: "Mitte" leaves 34 - 5 = 29 columns,
    // 14 before and 15 after. Row 4 fills all 34 columns, so a line may be exactly as wide as the
    // area; row 3 breaks early because the next word would need 39.
    ASSERT_GE(rows.size(), 6U);
    // The text area is 34 columns from column 3 of the box.
    EXPECT_EQ(rows[2], "║  " + std::string(14, ' ') + "Mitte" + std::string(15, ' ') + "  ║");
    EXPECT_EQ(rows[3], "║  Es sind mehr als 10 Fehler          ║");
    EXPECT_EQ(rows[4], "║  aufgetreten. Daher wird die Aktion  ║");
    EXPECT_EQ(rows[5], "║  abgebrochen.                        ║");
}

TEST_F(MessageBoxTest, QuestionButtonsAndTheirCommands) {
    struct Case {
        std::vector<KeyCode> keys;
        Command expected;
    };
    // Enter takes the first button, letters work with or without Alt, and Tab moves on by one
    // button, which Enter or Space then presses.
    const Case cases[] = {{{kbEnter}, cmYes},
                          {{AltKey('N')}, cmNo},
                          {{'n'}, cmNo},
                          {{'a'}, cmCancel},
                          {{kbEsc}, cmCancel},
                          {{kbTab, kbEnter}, cmNo},
                          {{kbTab, kbTab, kbSpace}, cmCancel}};
    for (const Case& c : cases) {
        for (KeyCode k : c.keys)
            backend.pushKey(k);
        EXPECT_EQ(MessageBox(*app, "Abbrechen ?", mfConfirmation | mfYesNoCancel), c.expected)
            << KeyName(c.keys.front());
        // A key left in the queue would answer the next case's box, so the script has to be empty
        // after each round.
        EXPECT_TRUE(backend.scriptDone());
    }
}

TEST_F(MessageBoxTest, QuestionBoxShowsGermanButtons) {
    std::string buttons;
    check([&] {
        auto rows = boxRows("Warnung");
        // A failed ASSERT leaves only this lambda; buttons then stays empty and the checks after
        // the box fail as well.
        ASSERT_GE(rows.size(), 7U);
        // The buttons stand on the third row from the bottom, whatever the height of the text.
        buttons = rows[rows.size() - 3];
    });
    keys({kbEsc});
    MessageBox(*app, "      Datei existiert bereits \r           überschreiben"_cp,
               mfWarning | mfYesNoCancel);
    EXPECT_NE(buttons.find("Ja"), std::string::npos) << buttons;
    EXPECT_NE(buttons.find("Nein"), std::string::npos) << buttons;
    EXPECT_NE(buttons.find("Abbrechen"), std::string::npos) << buttons;
    EXPECT_LT(buttons.find("Ja"), buttons.find("Nein"));
}

TEST_F(MessageBoxTest, LowMemoryReport) {
    std::string row;
    check([&] {
        Point p = backend.find("Nicht genug Arbeitsspeicher.");
        EXPECT_GE(p.x, 0);
        EXPECT_GE(backend.find("Fehler").x, 0);
    });
    // The report is a box that waits for an answer, so its closing key must be queued before the
    // call.
    keys({kbEnter});
    ReportLowMemory(*app);
    EXPECT_TRUE(backend.scriptDone());
}

TEST(MessageBoxLayoutTest, HeightFollowsTextAndStaysOnScreen) {
    HeadlessBackend be(80, 25);
    struct Case {
        std::string text;
        int height;
    };
    // Height is the number of text lines plus six: one line gives 7, three give 9. Twenty breaks
    // and an "x" would need 27 and are cut to the 23 rows available, and breaks at the end of the
    // text add nothing.
    const Case cases[] = {
        {"kurz", 7}, {"a\rb\rc", 9}, {std::string(20, '\r') + "x", 23}, {"a\r\r", 7}};
    for (const auto& c : cases) {
        // MakeMessageBox hands over a dialog that nobody has inserted or run, so the test owns it
        // and frees it here.
        std::unique_ptr<Dialog> d(MakeMessageBox(c.text, mfError | mfOKButton, {80, 23}));
        EXPECT_EQ(d->size.y, c.height) << c.text.size();
        EXPECT_GE(d->origin.y, 0);
        EXPECT_LE(d->origin.y + d->size.y, 23);
        EXPECT_EQ(d->size.x, kMessageBoxWidth);
    }
}

} // namespace
} // namespace zor::tui::test
