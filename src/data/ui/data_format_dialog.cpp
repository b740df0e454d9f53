/*
 * Lets the user choose the data format and the treatment of lines with empty cells. The view's
 * constructor builds the controls and keeps pointers to the two that carry values;
 * DataFormatDialog fills them from the DataState, runs the view and writes both settings back
 * together.
 */
#include "data/ui/data_format_dialog.h"

#include "common/cp437.h"
#include "platform/tui/widgets/button.h"

#include <memory>

namespace zor {

using namespace zor::literals;
using tui::Rect;

DataFormatDialogView::DataFormatDialogView() : Dialog(Rect(1, 2, 59, 15), "Daten Formate") {
    helpCtx = hcDataFormatDialog;
    insert(new tui::Button(Rect(5, 10, 15, 12), "~C~ancel", tui::cmCancel, tui::bfNormal));
    insert(new tui::Button(Rect(20, 10, 30, 12), "~O~K", tui::cmOK, tui::bfDefault));
    choice = new tui::RadioButtons(Rect(2, 2, 55, 6),
                                   {"~a~utomatische Erkennung", "~T~abellen Format",
                                    "~Z~eilen (Werte stehen zeilenweise untereinander)",
                                    "~C~SV (Export einer Tabellenkalkulation)"});
    choice->helpCtx = hcDataFormatChoice;
    insert(choice);
    skipEmpty =
        new tui::CheckBoxes(Rect(2, 7, 55, 8), {"~L~eere Zellen: Zeile übergehen (CSV)"_cp});
    skipEmpty->helpCtx = hcSkipEmptyCells;
    insert(skipEmpty);
}

void DataFormatDialog(tui::Program& program, DataState& data) {
    std::unique_ptr<DataFormatDialogView> dialog(
        program.buildView<DataFormatDialogView>([] { return new DataFormatDialogView(); }));
    // Without a view the settings stay as they are.
    if (!dialog) return;
    dialog->choice->setValue(int(data.dataFormat));
    dialog->skipEmpty->value = data.skipEmpty ? 1 : 0;
    if (program.execView(dialog.get()) == tui::cmCancel) return;
    // The button's index is the DataFormat value, here and when loading, so the labels in the
    // constructor must stay in the enumeration's order.
    data.dataFormat = DataFormat(dialog->choice->value);
    data.skipEmpty = (dialog->skipEmpty->value & 1U) != 0;
}

} // namespace zor
