// The statistics window against the result window of the same fit, 250 records and 20 terms
// (M20), each from its command to the screen drawn, on a headless screen. The statistics
// window computes its statistics and its proven digits when it opens; the result window of a
// new fit comes after the fit, which is what its user waits for, so the goal compares with
// fit and window. The result window shown again from the stored result is told beside it.
#include "app/fit_application.h"
#include "platform/tui/backends/headless_backend.h"
#include "results/ui/text_window.h"

#include "fit_data.h"
#include "quiet_application.h"
#include "ratio_reporter.h"

#include <cstdio>

using namespace zor;
using bench::Quiet;

int main() {
    tui::HeadlessBackend term(80, 25);
    FitApplication app(term, Quiet());
    bench::FillData(app.state.data.dataTable);
    app.state.form.enteredForm = app.state.form.workingForm = bench::FormOf(bench::Model::M20);
    bench::NullUi ui;
    ComputeFit(app.state.fitContext(ui));
    if (!app.state.fit.fitResult.computed) {
        std::fprintf(stderr, "the fit failed\n");
        return 1;
    }
    app.flushScreen();
    // A window opened by its command and drawn, then closed; closing costs both the same.
    const auto open = [&app](tui::Command command) {
        return [&app, command] {
            app.dispatch(command);
            app.flushScreen();
            for (tui::View* w : app.deskTop->windows())
                app.deskTop->destroy(w);
            app.shell.WindowCounter = app.shell.ResultWindowOffset.x =
                app.shell.ResultWindowOffset.y = 0;
        };
    };
    auto statistics = open(cmShowStatistics);
    auto result = open(cmShowResult);
    auto fitAndResult = [&] {
        ComputeFit(app.state.fitContext(ui));
        result();
    };
    const double ratio = PairedRatio(statistics, fitAndResult);
    const double again = PairedRatio(statistics, result);
    std::printf("statistics window / result window shown again: %.1f (its text has 40 times "
                "the numbers)\n",
                again);
    PrintGoal("statistics window / fit and result window", ratio, 2.0);
    return 0;
}
