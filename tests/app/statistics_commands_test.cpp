// The statistics, residual and weight commands of the Berechnen menu as a user meets them.
#include "common/cp437.h"
#include "fit/ui/weight_dialog.h"
#include "results/statistics_report.h"
#include "results/ui/text_window.h"
#include "support/temp_dir.h"
#include "workflow_fixture.h"

namespace zor {
namespace {

using namespace tui;
using test::Workflow;

const std::string NoResult = "Kein Ergebnis berechnet";
const std::vector<std::vector<Real>> Rows = {{1, 2.1L}, {2, 3.9L},  {3, 6.2L},
                                             {4, 7.8L}, {5, 10.1L}, {6, 12.2L}};

class StatisticsCommands : public Workflow {
  protected:
    StatisticsContext context() {
        ProgramState& s = app->state;
        return {s.data.dataTable, s.form, s.fit.fitResult, s.fit.solver, quiet};
    }
    test::RecordingUi quiet;
};

TEST_F(StatisticsCommands, WithoutAResultEachSaysSo) {
    start();
    for (char entry : {'t', 'k', 'R'}) {
        berechnen(entry);
        box(NoResult);
    }
    check([&] { EXPECT_TRUE(windowsOf<TextWindow>().empty()); });
    term.pushKey(kbAltX);
    EXPECT_TRUE(run());
}

TEST_F(StatisticsCommands, WindowsSaveAndStaleData) {
    start();
    test::FitStraightLine(app->state, Rows);
    // Each window with its help and the text its engine function gives, one after the other.
    const struct {
        char entry;
        std::uint16_t help;
        std::vector<Text> (*lines)(const StatisticsContext&);
        const char* shown;
    } windows[] = {
        {'t', hcStatisticsWindow, StatisticsLines, "Freiheitsgrade"},
        {'R', hcResidualWindow, ResidualLines, "Residuum"},
    };
    for (std::size_t i = 0; i < std::size(windows); ++i) {
        berechnen(windows[i].entry);
        check([&, i] {
            const auto open = windowsOf<TextWindow>();
            ASSERT_EQ(open.size(), i + 1);
            EXPECT_EQ(open[i]->helpCtx, windows[i].help);
            EXPECT_EQ(open[i]->text->lines(), windows[i].lines(context()));
            EXPECT_NE(term.find(windows[i].shown).y, -1) << term.dump();
        });
    }
    // Saved as the window shows it, CP437 with CR LF; a name without a point gets ".sta".
    berechnen('k');
    prompt("Statistik speichern", file("stat"));
    check([&] {
        std::string expected;
        for (const Text& line : StatisticsLines(context()))
            expected += line + "\r\n";
        EXPECT_EQ(test::ReadFile(file("stat.sta")), expected);
    });
    // A directory that cannot be written (here a file where it should be, which stops root
    // too): the message, no file. The box wraps the long file name wherever its length puts
    // it, so the reason, which starts a line of its own, is what is looked for.
    berechnen('k');
    prompt("Statistik speichern", file("stat.sta/stat"));
    box("Das Verzeichnis gibt es nicht.");
    check([&] { EXPECT_TRUE(std::filesystem::is_regular_file(file("stat.sta"))); });
    // Data read after the fit: the records are not those of the result any more.
    check([&] { app->state.data.dataTable.setValue(2, 2, 4); });
    for (char entry : {'t', 'k', 'R'}) {
        berechnen(entry);
        box("Die Daten wurden nach der");
    }
    check([&] { EXPECT_EQ(windowsOf<TextWindow>().size(), 2u); });
    term.pushKey(kbAltX);
    EXPECT_TRUE(run());
}

TEST_F(StatisticsCommands, TheWeightDialogChecksAndKeepsTheExpression) {
    start();
    test::FitStraightLine(app->state, Rows);
    berechnen('w');
    check([&] {
        auto* dialog = modal<WeightDialogView>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->helpCtx, hcWeightDialog);
        EXPECT_EQ(dialog->line->text(), "");
        EXPECT_NE(term.find("Gewichtung").y, -1) << term.dump();
    });
    term.pushText("1/(X1^2");
    term.pushKey(kbEnter);
    box("Syntax Error in Klammerebenen");
    box("Syntax Fehler: Gewicht");
    check([&] {
        auto* dialog = modal<WeightDialogView>();
        ASSERT_NE(dialog, nullptr);
        dialog->line->setText("");
    });
    term.pushText("1/X1^$");
    term.pushKey(kbEnter);
    box("$ ist nicht auswertbar");
    box("Syntax Fehler: Gewicht");
    // Again with the text as typed; Escape keeps the weight as it was.
    check([&] {
        auto* dialog = modal<WeightDialogView>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->line->text(), "1/X1^$");
    });
    term.pushKey(kbEsc);
    check([&] { EXPECT_EQ(app->state.form.weightText, ""); });
    berechnen('w');
    term.pushText("1/x1");
    term.pushKey(kbEnter);
    check([&] { EXPECT_EQ(app->state.form.weightText, "1/x1"); });
    // The next fit is weighted, and its result window says so.
    term.pushKey(kbF4);
    term.pushKey(kbEnter);
    check([&] {
        const auto windows = windowsOf<TextWindow>();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0]->text->lines()[5], "    Gewichte           :  w       =  1/X1");
    });
    term.pushKey(kbAltX);
    EXPECT_TRUE(run());
}

} // namespace
} // namespace zor
