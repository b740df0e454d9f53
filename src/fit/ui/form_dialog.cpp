/*
 * Lets the user edit the function form and runs the fit from it, round after round, until one
 * succeeds or the dialog is left. The texts go from enteredForm through load() into the input
 * lines, back through store() on OK, and on into workingForm just before the computation. Each
 * round builds a new dialog, so enteredForm is what carries the typing over to the next one.
 */
#include "fit/ui/form_dialog.h"

#include "common/cp437.h"
#include "fit/ui/progress_window.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"

#include <cstdio>
#include <memory>

namespace zor {

using namespace zor::literals;
using tui::Rect;

Text TermLabel(int i) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d", i);
    Text label = " a" + Text(number) + " *";
    // Six characters and 27 blanks put the "+" at offset 33, which is where the input line ends:
    // at column 35 for a label that starts at 2, at 72 for one that starts at 39.
    if (i < MaxTerms) label += Text(27, ' ') + "+";
    return label;
}

FunctionFormDialogView::FunctionFormDialogView()
    : Dialog(Rect(1, 5, 79, 22), " Form der Funktion ") {
    helpCtx = hcFunctionFormDialog;
    const auto addLine = [this](int i, const Rect& r) {
        lines[std::size_t(i)] = new tui::InputLine(r, int(ExpressionLength));
        insert(lines[std::size_t(i)]);
    };
    addLine(0, Rect(10, 4, 35, 5));
    insert(new tui::Label(Rect(1, 4, 9, 5), "f(xi) ≈"_cp, nullptr));
    for (int i = 1; i <= MaxTerms; ++i) {
        // The label goes first: its input line covers its blanks and leaves the "+".
        if (i <= 10) {
            insert(new tui::Label(Rect(2, i + 5, 38, i + 6), TermLabel(i), nullptr));
            addLine(i, Rect(10, i + 5, 35, i + 6));
        } else {
            // Terms 11 to 20 begin again at row 6: i = 11 gives 11 - 5, level with term 1 at 1 +
            // 5.
            insert(new tui::Label(Rect(39, i - 5, 75, i - 4), TermLabel(i), nullptr));
            addLine(i, Rect(47, i - 5, 72, i - 4));
        }
    }
    insert(new tui::Button(Rect(45, 2, 55, 4), "~C~ancel", tui::cmCancel, tui::bfNormal));
    insert(new tui::Button(Rect(30, 2, 40, 4), "~O~K", tui::cmOK, tui::bfDefault));
}

void FunctionFormDialogView::load(const FunctionForm& form) {
    for (std::size_t i = 0; i < form.size(); ++i)
        lines[i]->setText(form[i]);
}

void FunctionFormDialogView::store(FunctionForm& form) const {
    for (std::size_t i = 0; i < form.size(); ++i)
        form[i] = lines[i]->text();
}

void FunctionFormDialog(const FormDialogContext& c) {
    tui::Program& program = c.program;
    FormState& form = c.state.form;
    FitState& fit = c.state.fit;
    for (;;) {
        // A flag left over from an abandoned round would send a later successful fit back to the
        // dialog.
        fit.fitAbandoned = false;
        std::unique_ptr<FunctionFormDialogView> dialog(
            program.buildView<FunctionFormDialogView>([] { return new FunctionFormDialogView(); }));
        if (!dialog) return;
        dialog->load(form.enteredForm);
        if (program.execView(dialog.get()) != tui::cmOK) return;
        dialog->store(form.enteredForm);

        std::unique_ptr<ProgressWindow> progress(program.buildView<ProgressWindow>(
            [&] { return new ProgressWindow(fit.progressLine); }));
        if (!progress) return;
        // Only now: had the window failed, the earlier result would have stayed paired with
        // the new texts.
        form.workingForm = form.enteredForm;
        if (program.deskTop) program.deskTop->insert(progress.get());
        ProgressUi ui(c.ui, *progress);
        const EvalError error = ComputeFit(c.state.fitContext(ui));
        // ui keeps a reference to the window, so messages after this point go through c.ui.
        progress.reset(); // off the desktop

        if (fit.fitAbandoned || error != 0) continue; // reopens with the texts as typed
        c.showResult();
        // Over the open result, which stands as computed: how far its digits can be trusted.
        if (const Text warning = ConditionWarning(fit.fitResult); !warning.empty())
            c.ui.info(warning);
        return;
    }
}

} // namespace zor
