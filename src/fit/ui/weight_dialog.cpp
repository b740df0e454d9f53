/*
 * Lets the user edit the weight expression in a modal dialog, repeated until the text is accepted
 * or the dialog is left. Each pass builds a new dialog, fills it with the last typed text and
 * checks what comes back. The form is written only after the check has passed, so the other ways
 * out leave it unchanged.
 */
#include "fit/ui/weight_dialog.h"

#include "common/cp437.h"
#include "common/text.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"

#include <memory>

namespace zor {

using namespace zor::literals;
using tui::Rect;

WeightDialogView::WeightDialogView() : Dialog(Rect(8, 6, 72, 17), " Gewichtung ") {
    helpCtx = hcWeightDialog;
    line = new tui::InputLine(Rect(14, 2, 61, 3), int(ExpressionLength));
    line->helpCtx = hcWeightLine;
    insert(line);
    insert(new tui::Label(Rect(2, 2, 13, 3), "~G~ewicht w"_cp, line));
    insert(new tui::StaticText(Rect(2, 4, 62, 6),
                               "Ein Ausdruck in X1..X20, z. B. 1/X3^2 oder X4;\n"
                               "leer: ohne Gewichte. w = 0 lässt den Datensatz aus."_cp));
    insert(new tui::Button(Rect(18, 7, 28, 9), "~O~K", tui::cmOK, tui::bfDefault));
    insert(new tui::Button(Rect(34, 7, 44, 9), "~C~ancel", tui::cmCancel, tui::bfNormal));
}

void WeightDialog(tui::Program& program, Ui& ui, FormState& form) {
    // Lives outside the loop so that a refused text reappears in the next dialog.
    Text typed = form.weightText;
    for (;;) {
        std::unique_ptr<WeightDialogView> dialog(
            program.buildView<WeightDialogView>([] { return new WeightDialogView(); }));
        if (!dialog) return;
        dialog->line->setText(typed);
        if (program.execView(dialog.get()) != tui::cmOK) return;
        typed = dialog->line->text();
        // The text has been taken out first; the dialog is gone before an error message opens.
        dialog.reset();
        // Refused as the fit would refuse it, before any record is read.
        const Text message = WeightSyntaxMessage(typed);
        if (message.empty()) {
            form.weightText = IsBlank(typed) ? Text() : typed;
            return;
        }
        ui.error(message);
        ui.error(Text(WeightSyntaxError));
    }
}

} // namespace zor
