// The result commands in the dispatcher's table.
#include "app/command_table.h"
#include "app/workflow_contexts.h"
#include "results/form_result_files.h"
#include "results/statistics_report.h"
#include "results/ui/single_value_dialog.h"

namespace zor {

// The handlers stay in the table after this function returns, so they keep no reference to its
// locals; what they work on comes from the context of each call.
void RegisterResultsCommands(CommandTable& table) {
    table.add(cmShowResult, [](CommandContext& c) { ShowResultOf(c.app); });
    table.add(cmSaveForm,
              [](CommandContext& c) { SaveFunctionForm(c.app.state.form, c.app.ui(), c.pattern); });
    // A failed load ends the command without opening the form dialog.
    table.add(cmLoadForm, [](CommandContext& c) {
        // The loaded form is shown at once, ready to be computed with OK.
        if (LoadFunctionForm(c.app.state.form, c.app.ui(), c.pattern))
            FunctionFormDialog(FormDialogContextOf(c.app));
    });
    table.add(cmSaveResult, [](CommandContext& c) {
        ProgramState& s = c.app.state;
        SaveResult(s.form, s.fit.fitResult, s.output, c.app.ui(), c.pattern);
    });
    // Statistics and residuals from the records of the last fit, computed when asked.
    const auto statistics = [](CommandContext& c) {
        ProgramState& s = c.app.state;
        // Built from the current state at each call; the design is passed as a pointer into that
        // state, so a context is used within its command and not kept.
        return StatisticsContext{s.data.dataTable, s.form,     s.fit.fitResult,
                                 s.fit.solver,     c.app.ui(), &s.fit.design};
    };
    // The helper is captured by copy, since a reference to it would dangle once registration is
    // over.
    table.add(cmShowStatistics, [statistics](CommandContext& c) {
        const StatisticsContext context = statistics(c);
        // Tested before StatisticsLines, so that no lines are computed and no window opens when
        // there is nothing to show.
        if (StatisticsAvailable(context))
            OpenTextWindow(TextWindowPlaceOf(c.app), StatisticsLines(context), " Statistik ", 120,
                           hcStatisticsWindow);
    });
    table.add(cmSaveStatistics,
              [statistics](CommandContext& c) { SaveStatistics(statistics(c), c.pattern); });
    table.add(cmShowResiduals, [statistics](CommandContext& c) {
        const StatisticsContext context = statistics(c);
        if (StatisticsAvailable(context))
            OpenTextWindow(TextWindowPlaceOf(c.app), ResidualLines(context), " Residuen ", 120,
                           hcResidualWindow);
    });
    table.add(cmSingleValues, [](CommandContext& c) {
        ComputeSingleValue(TextWindowPlaceOf(c.app), c.app.state.singleValueContext(c.app.ui()));
    });
}

} // namespace zor
