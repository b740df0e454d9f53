// The dialogs and windows of the fitting workflow on the headless screen: each as its table
// of rows, with the attributes that tell controls apart, and its Tab order.
#include "data/ui/data_format_dialog.h"
#include "fit/ui/form_dialog.h"
#include "fit/ui/progress_window.h"
#include "platform/tui/widgets/button.h"
#include "results/ui/single_value_dialog.h"
#include "results/ui/text_window.h"
#include "workflow_fixture.h"

using namespace zor;
using namespace zor::tui;
using namespace zor::literals;
using zor::test::FitStraightLine;
using zor::test::Workflow;

namespace {

// Compares the workflow's dialogs and windows with the screen cell by cell, and follows the focus
// through them. Most tests queue keys and checks that take effect only when run() plays them, so
// what the checks capture by reference must live until then. The window tests also draw directly
// and flush the screen before comparing. Desktop coordinates lie one row above screen rows, and
// the right and bottom edges of a Rect are exclusive: Rect(1, 5, 79, 22) covers screen columns 1
// to 78 and rows 6 to 22.
struct RowCase {
    int y;            // screen row
    int x;            // first screen column compared
    const char* text; // UTF-8
};

// The width compared is the number of characters, not bytes: "▄" has three bytes but fills one
// cell. Blanks at the end of a text count too, so they prove that those cells are empty. RowCase
// names the row first, while text() and attr() take the column first.
void ExpectRows(const HeadlessBackend& term, std::initializer_list<RowCase> rows) {
    for (const RowCase& r : rows)
        EXPECT_EQ(term.text(r.x, r.y, test::Chars(r.text)), r.text) << "row " << r.y << "\n"
                                                                    << term.dump();
}

} // namespace

TEST_F(Workflow, FunctionFormDialogLayoutAndTabOrder) {
    start();
    // Entry 0 is the function value, 1 to 20 are the terms. Terms stand in two columns of ten from
    // row 12 on, so term 7 is in row 12 + 6 = 18 on the left and term 20 in row 21 on the right.
    app->state.form.enteredForm[7] = "SIN(X1)";
    app->state.form.enteredForm[20] = "x1*x1";
    term.pushKey(kbF4);
    check([&] {
        // Desktop 1,5,79,22: screen rows 6 to 22, columns 1 to 78.
        EXPECT_EQ(term.text(1, 6, 1), "╔");
        EXPECT_EQ(term.text(78, 22, 1), "╝");
        EXPECT_NE(row(6).find("═  Form der Funktion  ═"), std::string::npos) << row(6);
        ExpectRows(term, {
                             {8, 31, "   OK    ▄      Cancel  ▄"},
                             {10, 2, "f(xi) ≈   x2 "},
                             {12, 3, " a 1 *   1 "},
                             {18, 3, " a 7 *   SIN(X1) "},
                             {21, 3, " a10 *  "},
                             {12, 40, " a11 *   "},
                             {21, 40, " a20 *   x1*x1 "},
                         });
        // Each "+" right after its input line: screen columns 36 and 73; a20 has none.
        for (int y = 12; y <= 21; ++y) {
            // Two cells are read, the blank and the sign, so the "+" itself is in column 36; the
            // right half lies 37 columns further, at 73.
            EXPECT_EQ(term.text(35, y, 2), " +") << "row " << y;
            EXPECT_EQ(term.text(72, y, 2), y < 21 ? " +" : "  ") << "row " << y;
            EXPECT_EQ(term.attr(36, y), 0x70); // label text on the dialog's grey
        }
        EXPECT_EQ(term.attr(11, 12), 0x1F); // an input line
        EXPECT_EQ(term.attr(12, 10), 0x2F); // the focused one: the function value
        EXPECT_EQ(term.attr(5, 12), 0x70);  // a label, not highlighted (no link)
        auto* d = modal<FunctionFormDialogView>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->helpCtx, 57);
        EXPECT_EQ(d->getBounds(), Rect(1, 5, 79, 22));
        EXPECT_EQ(d->current, d->lines[0]);
    });
    // Tab: the function value, terms 1 to 20, Cancel, OK, and round again.
    std::vector<View*> order;
    // 23 steps are one full round: 20 terms, Cancel, OK and the function value. The focus starts
    // on lines[0], so the first Tab reaches lines[1] and order[i - 1] belongs to term i.
    for (int i = 0; i < 23; ++i) {
        term.pushKey(kbTab);
        // One check after each Tab, since the focus has to be noted before the next key moves it.
        check([&] { order.push_back(modal<FunctionFormDialogView>()->current); });
    }
    // The size is tested inside a check because the vector is still empty until run() has played
    // the Tabs.
    check([&] {
        auto* d = modal<FunctionFormDialogView>();
        ASSERT_EQ(order.size(), 23u);
        for (int i = 1; i <= 20; ++i)
            EXPECT_EQ(order[std::size_t(i - 1)], d->lines[std::size_t(i)]) << "term " << i;
        EXPECT_EQ(dynamic_cast<Button*>(order[20])->command, cmCancel);
        EXPECT_EQ(dynamic_cast<Button*>(order[21])->command, cmOK);
        EXPECT_EQ(order[22], d->lines[0]);
    });
    term.pushKey(kbEsc);
    // False because the script ends without Alt-X; the program was not left.
    EXPECT_FALSE(run());
    EXPECT_TRUE(term.scriptDone());
}

TEST_F(Workflow, DataFormatDialogLayoutAndChoice) {
    start();
    // Set before opening, so that the mark on the second row shows that the dialog takes its
    // choice from the state.
    app->state.data.dataFormat = DataFormat::Table;
    term.pushKey(AltKey('F'));
    term.pushText("F"); // "Daten ~F~ormat"
    check([&] {
        // Desktop 1,2,59,15: screen rows 3 to 15.
        EXPECT_NE(row(3).find("═ Daten Formate ═"), std::string::npos) << row(3);
        EXPECT_EQ(term.text(58, 15, 1), "╝");
        ExpectRows(term, {
                             {5, 3, " ( ) automatische Erkennung "},
                             {6, 3, " (•) Tabellen Format "},
                             {7, 3, " ( ) Zeilen (Werte stehen zeilenweise untereinander)"},
                             {8, 3, " ( ) CSV (Export einer Tabellenkalkulation)"},
                             {10, 3, " [ ] Leere Zellen: Zeile übergehen (CSV)"},
                             {13, 6, " Cancel  ▄        OK    ▄"},
                         });
        auto* d = modal<DataFormatDialogView>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->helpCtx, 7);
        EXPECT_EQ(d->current, d->choice) << "opens on the choice";
        // The dialog's own context is 7; with the focus on the choice the one in force is 8.
        EXPECT_EQ(d->getHelpCtx(), 8);
    });
    // Moves the mark in the dialog only. The state takes the new format on Enter, so after Escape
    // it is still Table.
    term.pushText("z"); // the hot key of "Zeilen"
    term.pushKey(kbEsc);
    check([&] { EXPECT_EQ(app->state.data.dataFormat, DataFormat::Table) << "cancelled"; });
    term.pushKey(AltKey('F'));
    term.pushText("F");
    term.pushText("z");
    term.pushKey(kbEnter);
    check([&] { EXPECT_EQ(app->state.data.dataFormat, DataFormat::Lines); });
    term.pushKey(AltKey('F'));
    term.pushText("F");
    check([&] { EXPECT_NE(term.find("(•) Zeilen").y, -1) << "shows the current format"; });
    // Lines is the third entry, so two steps up lead over Table to Automatic.
    term.pushKey(kbUp);
    term.pushKey(kbUp);
    term.pushKey(kbEnter);
    check([&] { EXPECT_EQ(app->state.data.dataFormat, DataFormat::Automatic); });
    // CSV by its hot key, and the check box by its own; both stay for the next opening.
    term.pushKey(AltKey('F'));
    term.pushText("F");
    term.pushText("c");
    // Tab goes from the choice to the check box and the blank switches it. It was off when first
    // opened, as row 10 showed, so it is on now.
    term.pushKey(kbTab);
    term.pushText(" ");
    term.pushKey(kbEnter);
    check([&] {
        EXPECT_EQ(app->state.data.dataFormat, DataFormat::Csv);
        EXPECT_TRUE(app->state.data.skipEmpty);
    });
    term.pushKey(AltKey('F'));
    term.pushText("F");
    check([&] {
        EXPECT_NE(term.find("(•) CSV").y, -1);
        EXPECT_NE(term.find("[X] Leere Zellen").y, -1);
        EXPECT_EQ(modal<DataFormatDialogView>()->skipEmpty->helpCtx, 66);
    });
    term.pushKey(kbEsc);
    EXPECT_FALSE(run());
}

TEST(SingleValueDialog, BoundsFollowTheVariables) {
    // Up to five variables the bottom stays at 10, and from six on it is the number of variables
    // plus 3: 6 gives 9, 12 gives 15. Six variables therefore make a lower dialog than five.
    const std::pair<int, int> bottoms[] = {{0, 10}, {3, 10}, {5, 10}, {6, 9}, {12, 15}, {20, 23}};
    for (auto [v, bottom] : bottoms)
        EXPECT_EQ(SingleValueDialogBounds(v), Rect(3, 0, 50, bottom)) << v << " variables";
}

TEST_F(Workflow, SingleValueDialogLayout) {
    start();
    std::vector<std::vector<Real>> rows;
    for (int r = 0; r < 3; ++r) {
        rows.push_back({});
        // The first record is 0.5 throughout except X2 = 1234567, which is too long for its field
        // and appears rounded as 1.2346E+0006. The dialog opens with this record; the later ones,
        // 1 to 12 and 2 to 24, only give the fit enough data.
        for (int v = 0; v < 12; ++v)
            rows.back().push_back(float(r == 0 ? (v == 1 ? 1234567 : 0.5) : r * (v + 1)));
    }
    FitStraightLine(app->state, rows);
    term.pushKey(kbF9);
    check([&] {
        // Desktop 3,0,50,15 for 12 variables: screen rows 1 to 15.
        EXPECT_NE(row(1).find("═ Einzelwertberechnung ═"), std::string::npos) << row(1);
        EXPECT_EQ(term.text(3, 1, 1), "╔");
        EXPECT_EQ(term.text(49, 15, 1), "╝");
        ExpectRows(term, {
                             {2, 4, "      Eingabewerte:  "},
                             {3, 4, " X 1   0.5 "},
                             {4, 4, " X 2   1.2346E+0006"},
                             {4, 34, "Cancel"},
                             {7, 33, "   OK    ▄"},
                             {14, 4, " X12   0.5 "},
                         });
        EXPECT_EQ(term.attr(11, 3), 0x2F); // X1 has the focus
        EXPECT_EQ(term.attr(11, 4), 0x1F);
        auto* d = modal<SingleValueDialogView>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->helpCtx, 56);
        ASSERT_EQ(d->lines.size(), 12u);
        EXPECT_EQ(d->current, d->lines[0]);
        EXPECT_EQ(d->lines[0]->maxLength(), 20);
    });
    // Tab: X1 to X12, Cancel, OK.
    for (int i = 0; i < 12; ++i)
        term.pushKey(kbTab);
    // Eleven Tabs lead from X1 to X12 and the twelfth to Cancel.
    check([&] {
        auto* b = dynamic_cast<Button*>(modal<SingleValueDialogView>()->current);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->command, cmCancel);
    });
    term.pushKey(kbTab);
    check([&] {
        auto* b = dynamic_cast<Button*>(modal<SingleValueDialogView>()->current);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->command, cmOK);
    });
    term.pushKey(kbEsc);
    EXPECT_FALSE(run());
    // Escape must compute nothing, so no result window may have opened.
    EXPECT_TRUE(windowsOf<TextWindow>().empty());
}

TEST_F(Workflow, ProgressWindowDrawsInFullAndUpdatesInPlace) {
    start();
    // Line i stands in screen row 5 + i, so "alt" at index 6 is in row 11. It is there to be
    // partly overwritten below.
    ProgressLines lines = {"", "   Berechnung der Koeffizienten:", "",   "",
                           "", "      Datensatz   :   12",         "alt"};
    auto* w = new ProgressWindow(lines);
    app->deskTop->insert(w);
    // Draws at once, without run(), so the rows can be compared directly.
    app->flushScreen();
    // Desktop 20,3,60,14: screen rows 4 to 14; the view inside from column 21, row 5.
    EXPECT_NE(row(4).find("═ Berechnug ═"), std::string::npos) << row(4);
    EXPECT_EQ(row(4).find("[■]"), std::string::npos) << "no icons";
    EXPECT_EQ(term.text(20, 4, 1), "╔");
    EXPECT_EQ(term.text(59, 14, 1), "╝");
    ExpectRows(term, {
                         {6, 21, "    Berechnung der Koeffizienten:     "},
                         {10, 21, "       Datensatz   :   12            "},
                         {11, 21, " alt    "},
                     });
    EXPECT_EQ(term.attr(25, 6), 0x1E); // the window's normal text
    // Updates write lines 3, 5, 6, 7 one column further right, over what was there.
    lines[3] = " Gleichungssystem aufstellen";
    lines[5] = "      Datensatz   :    7";
    // The update starts at column 23 while "alt" stands in columns 22 to 24. Its blanks cover "lt"
    // and the "a" stays, as row 11 expects.
    lines[6] = "      Variable    :    2";
    lines[7] = std::string(17, ' ');
    w->show(lines, false);
    // Needed here, as an update, unlike a full redraw, may wait before it reaches the terminal.
    app->flushScreen();
    ExpectRows(term, {
                         {6, 21, "    Berechnung der Koeffizienten:     "},
                         {8, 21, "   Gleichungssystem aufstellen        "},
                         {10, 21, "        Datensatz   :    7           "},
                         {11, 21, " a      Variable    :    2           "},
                         {12, 21, "                                      "},
                     });
    // A full redraw starts afresh at column 1.
    w->show(lines, true);
    // The "a" left in row 11 is gone and the text starts one column further left again.
    ExpectRows(term, {
                         {8, 21, "  Gleichungssystem aufstellen         "},
                         {11, 21, "       Variable    :    2            "},
                     });
}

TEST_F(Workflow, ProgressReachesTheTerminalAtRedrawsAndEvery50ms) {
    start();
    ProgressLines lines = {"", "   Berechnung der Koeffizienten:"};
    auto* w = new ProgressWindow(lines);
    app->deskTop->insert(w);
    std::uint64_t now = 0;
    // Time moves only when the window reads the clock, which makes the number of flushes exact and
    // independent of the machine's speed.
    w->clock = [&] { return now += 1; }; // each step takes a millisecond
    // Opening the program has already shown the screen, so only the difference counts.
    const int before = term.shows;
    w->show(lines, true);
    EXPECT_EQ(term.shows, before + 1) << "a full redraw is shown at once";
    for (int i = 1; i <= 5000; ++i) {
        lines[5] = "      Datensatz   :" + std::to_string(i);
        w->show(lines, false);
    }
    // The full redraw flushes at 1 ms, then the steps at 51, 101 and so on up to 5001, which is 1
    // + 100 flushes.
    EXPECT_EQ(w->flushes, 1 + 5000 / 50);
    EXPECT_EQ(term.shows, before + w->flushes);
    w->show(lines, true);
    EXPECT_EQ(w->flushes, 2 + 5000 / 50);
    // What the terminal shows last is what the view holds.
    app->flushScreen();
    EXPECT_NE(term.find("Datensatz   :5000").y, -1) << term.dump();
    // The fit asks before it writes a step: due 50 ms after the last flush, not before.
    std::uint64_t fixed = 1000;
    // A clock that stands still, since with the ticking one each question to due() could itself
    // move the time.
    w->clock = [&] { return fixed; };
    w->show(lines, true);
    EXPECT_FALSE(w->due());
    // 49 ms after the flush at 1000 nothing is due; at exactly 50 ms it is, so the limit is
    // inclusive.
    fixed += ProgressWindow::FlushIntervalMs - 1;
    EXPECT_FALSE(w->due());
    ++fixed;
    EXPECT_TRUE(w->due());
}

TEST_F(Workflow, ResultWindowRowsScrollingAndLimits) {
    start();
    // The points lie exactly on 1 + 2 * X1, so the coefficients print as plain 1 and 2.
    FitStraightLine(app->state, {{1, 3}, {2, 5}, {3, 7}});
    // Changed after the fit, so only the text of the f(x) line grows and the coefficients stay.
    // With 30 characters before it the line is 80 long, more than the window's 63 columns.
    app->state.form.enteredForm[0] = app->state.form.workingForm[0] = std::string(50, 'Y');
    app->dispatch(cmShowResult);
    app->flushScreen();
    // Two terms: lines 0 to 11, so the first window is at desktop 1,1,66,14 (screen rows 2 to
    // 14, columns 1 to 65) and shows lines 0 to 10 inside its frame.
    auto windows = windowsOf<TextWindow>();
    ASSERT_EQ(windows.size(), 1u);
    TextWindow* w = windows[0];
    // Less the frame this leaves 63 columns and 11 lines, one line fewer than the text has.
    EXPECT_EQ(w->getBounds(), Rect(1, 1, 66, 14));
    EXPECT_EQ(w->number, 1);
    EXPECT_EQ(w->helpCtx, 62);
    EXPECT_NE(row(2).find("═  Ergebnis Ausgabe  ═"), std::string::npos) << row(2);
    EXPECT_EQ(term.text(65, 14, 1), "┘");
    ExpectRows(term, {
                         {3, 2, "             ai               Ausdruck   "},
                         {4, 2, "     1.00000000000000E+0000 * 1 "},
                         {5, 2, "     2.00000000000000E+0000 * X1 "},
                         {7, 2, "    f(x) = Σ ai * Ausdruck  ≈ YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY▒"},
                         {13, 2, "    Varianz            :  Va      =  "},
                     });
    EXPECT_EQ(term.attr(2, 3), 0x1E);
    EXPECT_EQ(w->text->lines().size(), 12u);
    EXPECT_EQ(w->text->limit, (Point{100, 12}));
    EXPECT_EQ(w->text->growMode, gfGrowHiX | gfGrowHiY);
    EXPECT_TRUE(w->text->options & ofFramed);
    // The empty last line is reached by scrolling, the end of the long line to the right.
    term.pushKey(kbDown);
    // Three keys, but 12 lines in a window of 11 allow a single step, so delta.y has to stop at 1.
    term.pushKey(kbDown);
    term.pushKey(kbDown);
    check([&] {
        EXPECT_EQ(w->text->delta.y, 1);
        EXPECT_EQ(term.text(2, 12, 30), "    Varianz            :  Va  ");
        EXPECT_EQ(term.text(2, 13, 30), std::string(30, ' '));
    });
    for (int i = 0; i < 60; ++i)
        term.pushKey(kbRight);
    check([&] {
        // 60 keys are more than the 37 columns there are to scroll. The line of 80 characters then
        // shows its last 80 - 37 = 43, all of them Y, in row 6 because the text has also moved up
        // by one.
        EXPECT_EQ(w->text->delta.x, 100 - 63) << "the limit of 100 columns";
        EXPECT_EQ(term.text(2, 6, 43), "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY");
    });
    EXPECT_FALSE(run());
}
