/*
 * Runs the single-value command from the dialog to the result window. The typed texts go from the
 * context into the input lines and back, are then turned into variables and a result text, and the
 * 95 % intervals are laid over the end of that text before the window opens. The context's inputs,
 * variables and output are shared by these steps, so their order matters.
 */
#include "results/ui/single_value_dialog.h"

#include "common/cp437.h"
#include "fit/fit.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"
#include "results/statistics_report.h"

#include <cstdio>
#include <memory>

namespace zor {

using namespace zor::literals;
using tui::Rect;

namespace {

// The 95 % intervals below the window text, from line v + 4 on (the text's last, empty line);
// the output holds them for 20 variables too. Without the fit's records no interval is told.
void AppendIntervals(const SingleValueContext& c) {
    OutputText& out = c.output;
    std::vector<Text> lines;
    if (DataFingerprint(c.dataTable) != c.fitResult.dataFingerprint) {
        lines = {"    Intervalle: die Daten wurden nach der", "    Berechnung neu gelesen"};
    } else {
        std::array<Real, MaxTerms + 1> t{};
        for (int i = 1; i <= c.form.termCount; ++i) {
            // The terms evaluated for the window's sum before; they evaluate again.
            EvalError error = 0;
            // The variables still hold the typed values that ComputeSingleValueText put there, so
            // this has to run after it.
            t[std::size_t(i)] =
                EvaluateExpression(c.form.workingForm[std::size_t(i)], c.variables, error);
        }
        // The solver given here has no influence, because SingleValueIntervalLines does not read
        // it.
        const StatisticsContext statistics{c.dataTable, c.form, c.fitResult,
                                           FitSolver::NormalEquations, c.ui};
        lines = SingleValueIntervalLines(statistics, t);
    }
    // lastOutputLine is the index of the last line in use, and writing starts on that line itself.
    // If it is 12, seven interval lines fill 12 to 18 and it becomes 18.
    int at = out.lastOutputLine;
    for (const Text& line : lines) {
        if (at >= OutputLineCount) break;
        out.outputLines[std::size_t(at++)] = line;
    }
    out.lastOutputLine = std::int16_t(at - 1);
}

} // namespace

Rect SingleValueDialogBounds(int v) {
    // Input i stands in row i + 1, so more than five variables need a box that grows with them: 8
    // give a bottom of 11, 20 one of 23.
    return Rect(3, 0, 50, v <= 5 ? 10 : v + 3);
}

SingleValueDialogView::SingleValueDialogView(int v)
    : Dialog(SingleValueDialogBounds(v), "Einzelwertberechnung") {
    helpCtx = hcSingleValueDialog;
    insert(new tui::StaticText(Rect(7, 1, 22, 2), "Eingabewerte:"));
    lines.reserve(std::size_t(v));
    for (int i = 1; i <= v; ++i) {
        auto* line =
            new tui::NumberInputLine(Rect(7, i + 1, 22, i + 2), 1, int(SingleValueInputLength));
        insert(line);
        // Kept in the order X1 to Xv, by which load and store match line i with inputs[i].
        lines.push_back(line);
        char name[16];
        std::snprintf(name, sizeof name, "X%2d = ", i);
        insert(new tui::StaticText(Rect(2, i + 1, 6, i + 2), name));
    }
    insert(new tui::Button(Rect(30, 3, 40, 5), "~C~ancel", tui::cmCancel, tui::bfNormal));
    insert(new tui::Button(Rect(30, 6, 40, 8), "~O~K", tui::cmOK, tui::bfDefault));
}

void SingleValueDialogView::load(const SingleValueInputs& inputs) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i]->setText(inputs[i]);
}

void SingleValueDialogView::store(SingleValueInputs& inputs) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
        inputs[i] = lines[i]->text();
}

void ComputeSingleValue(const TextWindowPlace& place, const SingleValueContext& c) {
    if (!PrepareSingleValueInputs(c)) return;
    const int v = SingleValueInputCount(c.dataTable);
    tui::Program& program = place.program;
    std::unique_ptr<SingleValueDialogView> dialog(
        program.buildView<SingleValueDialogView>([v] { return new SingleValueDialogView(v); }));
    if (!dialog) return;
    dialog->load(c.inputs);
    // Any other way of closing leaves the inputs as they were prepared, with nothing computed.
    if (program.execView(dialog.get()) != tui::cmOK) return;
    // The texts live in the dialog's lines and must be fetched before reset destroys them.
    dialog->store(c.inputs);
    dialog.reset();
    if (!ComputeSingleValueText(c)) return;
    AppendIntervals(c);
    OpenTextWindow(place, c.output, " Einzelwert ", 45, hcSingleValueWindow);
}

} // namespace zor
