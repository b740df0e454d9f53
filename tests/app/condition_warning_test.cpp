// The warning of an ill-conditioned fit: an information box over the open result window.
#include "fit/ui/form_dialog.h"
#include "results/ui/text_window.h"
#include "support/state_helpers.h"
#include "workflow_fixture.h"

using namespace zor;
using namespace zor::tui;
using zor::test::Workflow;

namespace {

// Three terms of which the third is a combination of the others: the result is shown, and
// then the box says it cannot be trusted; OK leaves the result window open.
TEST_F(Workflow, AnIllConditionedFitWarnsOverItsResult) {
    start();
    test::SetData(app->state.data.dataTable, {{1, 2}, {2, 4}, {3, 5}, {4, 9}});
    app->state.form.enteredForm = test::Form({"X2", "1", "X1", "2*X1+1"});
    term.pushKey(kbF4);
    term.pushKey(kbEnter);
    check([&] {
        ASSERT_TRUE(app->state.fit.fitResult.computed);
        EXPECT_EQ(windowsOf<TextWindow>().size(), 1u) << "the result window is open first";
        EXPECT_NE(term.find("Information").y, -1) << term.dump();
        EXPECT_NE(term.find("Warnung: Das").y, -1) << term.dump();
        EXPECT_NE(term.find("unsicher.").y, -1) << term.dump();
        EXPECT_EQ(app->topView()->getState(sfModal), true);
    });
    term.pushKey(kbEnter);
    check([&] {
        EXPECT_EQ(term.find("Warnung: Das").y, -1) << term.dump();
        ASSERT_EQ(windowsOf<TextWindow>().size(), 1u);
        EXPECT_NE(term.find("2*X1+1").y, -1) << "the result as computed\n" << term.dump();
    });
    // A sound fit shows its result and nothing over it.
    check([&] { app->state.form.enteredForm = test::Form({"X2", "1", "X1"}); });
    term.pushKey(kbF4);
    term.pushKey(kbEnter);
    check([&] {
        EXPECT_EQ(app->state.form.termCount, 2);
        EXPECT_EQ(windowsOf<TextWindow>().size(), 2u);
        EXPECT_EQ(term.find("Warnung").y, -1) << term.dump();
        EXPECT_EQ(term.find("Information").y, -1) << term.dump();
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(term.scriptDone());
}

} // namespace
