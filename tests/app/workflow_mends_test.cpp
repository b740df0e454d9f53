// What the workflow does where memory runs short, where a dialog is cancelled, and while a
// fit reports an error.
#include "data/ui/data_format_dialog.h"
#include "failing_allocator.h"
#include "fit/ui/form_dialog.h"
#include "fit/ui/progress_window.h"
#include "results/ui/single_value_dialog.h"
#include "results/ui/text_window.h"
#include "support/state_helpers.h"
#include "workflow_fixture.h"

#include <functional>

using namespace zor;
using namespace zor::tui;
using namespace zor::literals;
using zor::test::Workflow;

namespace {

const char* const LowMemory = "Nicht genug Arbeitsspeicher.";

class WorkflowMends : public Workflow {
  protected:
    // Data and a computed fit of X2 by 1 and X1, as after F3 and F4.
    void fitted() { test::FitStraightLine(app->state, {{1, 3}, {2, 5}, {3, 8}, {4, 9}}); }
    // The k-th view built from now on fails the low-memory test.
    void failBuild(int k) {
        builds = 0;
        app->lowMemory = [this, k] { return ++builds == k; };
    }
    int builds = 0;
};

} // namespace

TEST_F(WorkflowMends, LowMemoryEndsEachBuildAndChangesNothing) {
    start();
    fitted();
    const ProgramState& s = app->state;
    const FunctionForm form = s.form.enteredForm;
    const Real a2 = s.fit.fitResult.coefficients[2];
    // The function form dialog itself.
    check([&] { failBuild(1); });
    term.pushKey(kbF4);
    box(LowMemory);
    check([&] {
        EXPECT_EQ(s.form.enteredForm, form);
        EXPECT_TRUE(s.fit.fitResult.computed);
    });
    // The progress window: the typed texts are kept, but the working form and the result
    // stay together, so the old result is not shown beside new terms.
    check([&] { failBuild(2); });
    term.pushKey(kbF4);
    term.pushKey(kbTab);
    term.pushKey(kbTab);
    term.pushText("X1^2");
    term.pushKey(kbEnter);
    box(LowMemory);
    check([&] {
        EXPECT_EQ(s.form.enteredForm[2], "X1^2");
        EXPECT_EQ(s.form.workingForm[2], "X1");
        EXPECT_TRUE(s.fit.fitResult.computed);
        EXPECT_EQ(s.fit.fitResult.coefficients[2], a2);
        EXPECT_TRUE(windowsOf<ProgressWindow>().empty());
    });
    // The result window after the fit: no number and no place used up.
    check([&] { failBuild(3); });
    term.pushKey(kbF4);
    term.pushKey(kbEnter);
    box(LowMemory);
    // The single-value dialog and window; the data format dialog.
    check([&] { failBuild(1); });
    term.pushKey(kbF9);
    box(LowMemory);
    check([&] { failBuild(2); });
    term.pushKey(kbF9);
    term.pushKey(kbEnter);
    box(LowMemory);
    check([&] { failBuild(1); });
    term.pushKey(AltKey('F'));
    term.pushText("F");
    box(LowMemory);
    check([&] {
        EXPECT_TRUE(windowsOf<TextWindow>().empty());
        EXPECT_EQ(app->shell.WindowCounter, 0);
        EXPECT_EQ(app->shell.ResultWindowOffset.x, 0);
        EXPECT_EQ(app->shell.ResultWindowOffset.y, 0);
        EXPECT_EQ(s.data.dataFormat, DataFormat::Automatic);
        app->lowMemory = nullptr;
    });
    // With memory again, the first window takes the first number and place.
    berechnen('e');
    EXPECT_FALSE(run());
    EXPECT_TRUE(term.scriptDone());
    auto windows = windowsOf<TextWindow>();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->number, 1);
    EXPECT_EQ(windows[0]->getBounds().a, (Point{1, 1}));
}

TEST_F(WorkflowMends, AFailedAllocationAnywhereInABuildIsReported) {
    start();
    OutputText output;
    output.lastOutputLine = 29;
    for (auto& line : output.outputLines)
        line = std::string(70, 'x');
    const ProgressLines lines = {"", "   Berechnung der Koeffizienten:", "", "x", "", "x", "x",
                                 "x"};
    const std::pair<const char*, std::function<View*()>> builds[] = {
        {"function form dialog", [] { return new FunctionFormDialogView(); }},
        {"progress window", [&] { return new ProgressWindow(lines); }},
        {"text window", [&] { return new TextWindow(Rect(1, 1, 66, 23), "T", 1, output); }},
        {"single-value dialog", [] { return new SingleValueDialogView(20); }},
        {"data format dialog", [] { return new DataFormatDialogView(); }},
    };
    int reports = 0;
    app->lowMemoryHandler = [&] { ++reports; };
    for (const auto& [name, make] : builds) {
        delete make(); // anything made once, first
        const long before = test::AllocationCount();
        delete make();
        const long count = test::AllocationCount() - before;
        ASSERT_GT(count, 1) << name;
        for (long k = 1; k <= count; ++k) {
            reports = 0;
            test::FailAllocation(k);
            View* v = app->buildView<View>(make);
            const bool failed = !test::AllocationFailurePending();
            test::FailAllocation(0);
            EXPECT_TRUE(failed) << name << ": allocation " << k << " was not made";
            EXPECT_EQ(v, nullptr) << name << ": allocation " << k;
            EXPECT_EQ(reports, 1) << name << ": allocation " << k;
            delete v;
        }
    }
}

TEST_F(WorkflowMends, CancelEscapeAndTheCloseIconRunNoCheck) {
    start();
    fitted();
    // The single-value dialog: a line that is no number keeps OK from closing it...
    term.pushKey(kbF9);
    term.pushText("abc");
    term.pushKey(kbEnter);
    check([&] {
        auto* d = modal<SingleValueDialogView>();
        ASSERT_NE(d, nullptr) << "refused: the dialog stays";
        EXPECT_EQ(d->current, d->lines[0]);
        EXPECT_EQ(d->lines[0]->editor().selEnd(), 3);
    });
    // ...but Escape, Cancel and the close icon end it without a word.
    term.pushKey(kbEsc);
    check([&] { EXPECT_EQ(app->topView(), app.get()); });
    term.pushKey(kbF9);
    term.pushText("abc");
    term.pushKey(AltKey('C'));
    check([&] { EXPECT_EQ(app->topView(), app.get()); });
    term.pushKey(kbF9);
    term.pushText("abc");
    // The dialog at desktop 3,0: its close icon at screen column 6, row 1.
    term.pushClick(Point{6, 1});
    check([&] { EXPECT_EQ(app->topView(), app.get()); });
    EXPECT_FALSE(run());
    EXPECT_TRUE(term.scriptDone());
    EXPECT_TRUE(windowsOf<TextWindow>().empty());
    EXPECT_EQ(app->shell.WindowCounter, 0);
}

TEST_F(WorkflowMends, TheProgressWindowStandsBehindTheMessagesOfAFailedFit) {
    start();
    std::vector<std::vector<Real>> rows;
    for (int d = 1; d <= 9; ++d)
        rows.push_back({d == 7 ? 0.0f : float(d), float(2 * d)});
    test::SetData(app->state.data.dataTable, rows);
    app->state.form.enteredForm = test::Form({"X2", "1", "LN(X1)"});
    term.pushKey(kbF4);
    term.pushKey(kbEnter);
    const auto progressRow = [this](int y) {
        auto windows = windowsOf<ProgressWindow>();
        return windows.size() == 1 ? windows[0]->view->row(y) : std::string("none");
    };
    check([&] {
        EXPECT_NE(term.find("ln(x): Argument kleiner Null").y, -1) << term.dump();
        EXPECT_NE(term.find("Berechnug").y, -1) << term.dump();
        EXPECT_EQ(progressRow(5), "        Datensatz   :    7            ");
        EXPECT_EQ(progressRow(6), "        Variable    :    2            ");
    });
    term.pushKey(kbEnter);
    box("Zeile:    7, Koeff.:   2");
    check([&] {
        EXPECT_NE(modal<FunctionFormDialogView>(), nullptr) << "the dialog opens again";
        EXPECT_TRUE(windowsOf<ProgressWindow>().empty());
        EXPECT_NE(term.find("LN(X1)").y, -1);
    });
    term.pushKey(kbEsc);
    EXPECT_FALSE(run());
    EXPECT_TRUE(term.scriptDone());
    EXPECT_FALSE(app->state.fit.fitResult.computed);
}
