// The fitting workflow through the whole program: the commands' wiring, the window places,
// one scenario from a data file to saved files compared with zorfit, and the mends.
#include "fit/ui/form_dialog.h"
#include "fit/ui/progress_window.h"
#include "results/ui/single_value_dialog.h"
#include "results/ui/text_window.h"
#include "support/state_helpers.h"
#include "workflow_fixture.h"

using namespace zor;
using namespace zor::tui;
using namespace zor::literals;
using zor::test::Chars;
using zor::test::Lines;
using zor::test::ReadFile;
using zor::test::Workflow;
using zor::test::Zorfit;

TEST(TextWindows, StaggeringAndClipping) {
    struct Step {
        int width;
        int lastOutputLine;
        Rect bounds;
    };
    // Result windows of one term (lines 0..10) one after another, then a single value and a
    // result of 20 terms.
    std::vector<Step> steps;
    for (int k = 1; k <= 15; ++k)
        steps.push_back({65, 10, Rect(k, k, k + 65, std::min(k + 12, 23))});
    const Step rest[] = {
        {65, 10, Rect(2, 16, 66, 23)}, // the 16th wraps back to column 2, still 64 wide
        {65, 10, Rect(3, 17, 68, 23)}, {65, 10, Rect(4, 18, 69, 23)},
        {65, 10, Rect(5, 2, 70, 14)}, // the 19th restarts at row 2
        {45, 6, Rect(6, 3, 51, 11)},  // a single value: 45 wide, lines 0..6
        {65, 29, Rect(7, 4, 72, 23)}, // 20 terms: cut at row 23
    };
    steps.insert(steps.end(), std::begin(rest), std::end(rest));
    std::int16_t x = 0, y = 0;
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        EXPECT_EQ(NextTextWindowBounds(x, y, s.width, s.lastOutputLine), s.bounds)
            << "window " << n;
    }
    // A single value that passes column 80 also goes to column 2 and ends at 66.
    x = 35;
    y = 5;
    EXPECT_EQ(NextTextWindowBounds(x, y, 45, 6), Rect(2, 6, 66, 14));
    EXPECT_EQ(x, 2);
}

TEST_F(Workflow, TextWindowsShareNumberingAndPlacesWithTheViewer) {
    start();
    test::SetData(app->state.data.dataTable, {{1, 3}, {2, 5}, {3, 8}});
    app->state.form.enteredForm = test::Form({"X2", "1", "X1"});
    // A viewer window takes number 1; the first result window is number 2, still at 1,1.
    term.pushKey(kbAltA);
    prompt("Dateiname", file("DICHTE"));
    term.pushKey(kbF4);
    term.pushKey(kbEnter);
    check([&] {
        auto results = windowsOf<TextWindow>();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]->number, 2);
        EXPECT_EQ(results[0]->getBounds(), Rect(1, 1, 66, 14));
        EXPECT_NE(term.find("Ergebnis Ausgabe  ════════════════2").y, -1) << term.dump();
    });
    // Closing it changes neither the number nor the place of the next one.
    term.pushKey(kbAltF3);
    term.pushKey(kbF9);
    term.pushKey(kbEnter);
    check([&] {
        auto windows = windowsOf<TextWindow>();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0]->number, 3);
        // The text of two variables and the six lines of the intervals below it.
        EXPECT_EQ(windows[0]->getBounds(), Rect(2, 2, 47, 16));
        EXPECT_EQ(windows[0]->helpCtx, 63);
        EXPECT_NE(term.find("═  Einzelwert  ═").y, -1) << term.dump();
    });
    // Clear desktop: number 1 at column 1, row 1 again.
    term.pushKey(kbCtrlF3);
    berechnen('e');
    check([&] {
        auto windows = windowsOf<TextWindow>();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0]->number, 1);
        EXPECT_EQ(windows[0]->getBounds().a, (Point{1, 1}));
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(term.scriptDone());
}

TEST_F(Workflow, EntriesStayEnabledAndRefuseThemselves) {
    start();
    term.pushKey(AltKey('B'));
    check([&] {
        for (const char* entry :
             {"Form der Funktion", "Speichern (Form der Funktion)", "Laden     (Form der Funktion)",
              "Ergebnis  (anzeigen)", "Ergebnis  (speichern)", "Einzelwerte berechnen"}) {
            Point p = term.find(entry);
            ASSERT_NE(p.y, -1) << entry;
            EXPECT_NE(term.attr(p.x + 1, p.y), 0x78) << entry << " is grey";
        }
    });
    term.pushKey(kbEsc);
    term.pushKey(kbEsc);
    term.pushKey(AltKey('F'));
    check([&] {
        for (const char* entry : {"Daten lesen", "Daten Format"}) {
            Point p = term.find(entry);
            ASSERT_NE(p.y, -1) << entry;
            EXPECT_NE(term.attr(p.x + 1, p.y), 0x78) << entry << " is grey";
        }
    });
    term.pushKey(kbEsc);
    term.pushKey(kbEsc);
    // Without data: OK says so, then that there is no result, and the dialog stays closed.
    term.pushKey(kbF4);
    term.pushText("x3");
    term.pushKey(kbEnter);
    box("Es sind noch keine Daten vorhanden");
    box("Kein Ergebnis berechnet");
    check([&] {
        EXPECT_EQ(app->topView(), app.get()) << "the dialog does not reopen";
        EXPECT_EQ(app->state.form.enteredForm[0], "x3");
        EXPECT_EQ(app->state.form.workingForm[0], "x3");
        EXPECT_FALSE(app->state.fit.fitResult.computed);
    });
    berechnen('e');
    box("Kein Ergebnis berechnet");
    berechnen('g');
    box("Kein Ergebnis berechnet"); // and no file prompt before it
    term.pushKey(kbF9);
    box("Kein Ergebnis berechnet");
    check([&] { EXPECT_EQ(app->topView(), app.get()); });
    EXPECT_FALSE(run());
    EXPECT_TRUE(windowsOf<TextWindow>().empty());
    EXPECT_TRUE(term.scriptDone());
}

// From a data file to the saved files, with a failing form on the way, each number and byte
// compared with zorfit on the same files.
TEST_F(Workflow, ScenarioFromDataFileToSavedFilesMatchesZorfit) {
    const std::string data = file("DICHTE");
    const std::vector<std::string> reference =
        Lines(Zorfit("'" + data + "' '" + file("DICHTE.ZOR") + "'"));
    ASSERT_EQ(reference.size(), 14u) << "zorfit at " ZOR_BINARY_DIR;
    start();

    // F3 reads the table.
    term.pushKey(kbF3);
    prompt("Dateiname", data);
    box("  21: Zeilen");
    // Loading the form: typed without extension, the shipped DICHTE.ZOR is found.
    berechnen('l');
    prompt("Einlesen der Form der Funktion", data);
    check([&] {
        ASSERT_NE(modal<FunctionFormDialogView>(), nullptr) << term.dump();
        EXPECT_EQ(term.text(3, 16, 15), " a 5 *   X1^4  ");
    });
    term.pushKey(kbEnter);
    check([&] {
        auto windows = windowsOf<TextWindow>();
        ASSERT_EQ(windows.size(), 1u);
        // Lines 0 to 13 inside the frame, as zorfit prints them.
        for (int i = 0; i < 14; ++i) {
            const std::string& want = reference[std::size_t(i)];
            EXPECT_EQ(term.text(2, 3 + i, Chars(want) + 1), want + " ") << "line " << i;
        }
    });
    // The result file: byte for byte what zorfit -o writes.
    berechnen('g');
    prompt("Ergebnis Speichern", file("ergebnis"));
    check([&] {
        Zorfit("-o '" + file("zorfit.erg") + "' '" + data + "' '" + file("DICHTE.ZOR") + "'");
        const std::string want = ReadFile(file("zorfit.erg"));
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(ReadFile(file("ergebnis.erg")), want);
    });
    // A write error: the message, no file, the result as it was.
    berechnen('g');
    prompt("Ergebnis Speichern", file("fehlt/ergebnis"));
    box("Fehler beim Schreiben der Datei");
    check([&] {
        EXPECT_FALSE(std::filesystem::exists(file("fehlt")));
        EXPECT_TRUE(app->state.fit.fitResult.computed);
    });
    // F9 with the values of the first record, compared with zorfit --single.
    std::string x1, x2;
    term.pushKey(kbF9);
    check([&] {
        auto* d = modal<SingleValueDialogView>();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->lines.size(), 2u);
        x1 = d->lines[0]->text();
        x2 = d->lines[1]->text();
    });
    term.pushKey(kbEnter);
    check([&] {
        const auto single = Lines(Zorfit("--single X1=" + x1 + ",X2=" + x2 + " '" + data + "' '" +
                                         file("DICHTE.ZOR") + "'"));
        ASSERT_EQ(single.size(), 14u + 7u);
        auto windows = windowsOf<TextWindow>();
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(windows[1]->number, 2);
        EXPECT_EQ(windows[1]->getBounds(), Rect(2, 2, 47, 16));
        for (int i = 0; i < 7; ++i) {
            const std::string& want = single[std::size_t(14 + i)];
            EXPECT_EQ(term.text(3, 4 + i, Chars(want)), want) << "line " << i;
        }
        // Below it the intervals as zorfit --interval computes them, each bound on a line.
        const auto interval = Lines(Zorfit("--single X1=" + x1 + ",X2=" + x2 + " --interval '" +
                                           data + "' '" + file("DICHTE.ZOR") + "'"));
        ASSERT_EQ(interval.size(), 14u + 7u + 5u);
        EXPECT_EQ(term.text(3, 10, 40), "    Konfidenzintervall (95 %) von f(xi):");
        EXPECT_EQ(term.text(3, 13, 43), "    Prognoseintervall (95 %), neue Messung:");
        for (const auto& [row, line, from] :
             {std::tuple{11, 22, 9}, {12, 22, 38}, {14, 24, 9}, {15, 24, 38}}) {
            const std::string bound = interval[std::size_t(line)].substr(std::size_t(from), 23);
            EXPECT_EQ(term.text(13, row, 23), bound) << row;
        }
    });
    // A form that fails: the messages, then the dialog again with the texts as typed.
    term.pushKey(kbF4);
    term.pushText(" x2 ");
    term.pushKey(kbTab);
    term.pushKey(kbTab);
    term.pushKey(kbDel); // term 2 empty
    term.pushKey(kbTab);
    term.pushText("x1 ^ 2");
    term.pushKey(kbTab);
    term.pushKey(kbTab);
    term.pushText("x1^4 +");
    term.pushKey(kbEnter);
    // The form is checked and closed up: "x1^4 +" is term 4 now, and fails in record 1.
    box("Zahl konnte nicht interpretiert");
    box("Zeile:    1, Koeff.:   4");
    const FunctionForm typed = test::Form({" x2 ", "1", "", "x1 ^ 2", "X1^3", "x1^4 +"});
    check([&] {
        auto* d = modal<FunctionFormDialogView>();
        ASSERT_NE(d, nullptr) << "the dialog opens again\n" << term.dump();
        FunctionForm shown;
        d->store(shown);
        EXPECT_EQ(shown, typed);
        EXPECT_EQ(term.text(3, 16, 15), " a 5 *   x1^4 +");
    });
    term.pushKey(kbEsc);
    // Saving and loading the form keeps case, blanks and the empty term.
    berechnen('s');
    prompt("Speichern der Form der Funktion", file("getippt"));
    check([&] {
        std::string want = " x2 \r\n1\r\n\r\nx1 ^ 2\r\nX1^3\r\nx1^4 +\r\n";
        for (int i = 0; i < 15; ++i)
            want += "\r\n";
        EXPECT_EQ(ReadFile(file("getippt.zor")), want);
        app->state.form.enteredForm = StartForm();
    });
    berechnen('l');
    prompt("Einlesen der Form der Funktion", file("getippt"));
    check([&] {
        auto* d = modal<FunctionFormDialogView>();
        ASSERT_NE(d, nullptr);
        FunctionForm shown;
        d->store(shown);
        EXPECT_EQ(shown, typed);
    });
    term.pushKey(kbEsc); // cancelled: the loaded form stays, nothing is computed
    check([&] {
        EXPECT_EQ(app->state.form.enteredForm, typed);
        EXPECT_FALSE(app->state.fit.fitResult.computed);
    });
    berechnen('e');
    box("Kein Ergebnis berechnet");
    // The windows keep what they showed.
    check([&] {
        auto windows = windowsOf<TextWindow>();
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(Cp437ToUtf8(windows[0]->text->lines()[1]), reference[1]);
    });
    // Lines format: the block-length dialog comes before the file is read.
    term.pushKey(AltKey('F'));
    term.pushText("F");
    term.pushText("z");
    term.pushKey(kbEnter);
    term.pushKey(kbF3);
    prompt("Dateiname", file("Murks2"));
    check([&] { EXPECT_NE(term.find("Blocklänge").y, -1) << term.dump(); });
    term.pushKey(kbEnter);
    box(": Spalten");
    EXPECT_FALSE(run());
    EXPECT_TRUE(term.scriptDone());
    EXPECT_TRUE(app->state.data.dataTable.dataValid);
    EXPECT_EQ(app->state.data.dataTable.variableCount, 2);
}
