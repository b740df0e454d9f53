/*
 * Shows the three data formats as radio buttons and stores the chosen one, unless the dialog could
 * not be built or ended with Cancel.
 */
#include "data/ui/data_format_dialog.h"

#include "platform/tui/widgets/button.h"

#include <memory>

namespace zor {

using tui::Rect;

DataFormatDialogView::DataFormatDialogView() : Dialog(Rect(1, 2, 59, 12), "Daten Formate") {
    helpCtx = hcDataFormatDialog;
    insert(new tui::Button(Rect(5, 7, 15, 9), "~C~ancel", tui::cmCancel, tui::bfNormal));
    insert(new tui::Button(Rect(20, 7, 30, 9), "~O~K", tui::cmOK, tui::bfDefault));
    // The labels must stay in the order of DataFormat's values 0, 1 and 2, because
    // DataFormatDialog converts between button value and format by a plain cast.
    choice = new tui::RadioButtons(Rect(2, 2, 55, 5),
                                   {"~a~utomatische Erkennung", "~T~abellen Format",
                                    "~Z~eilen (Werte stehen zeilenweise untereinander)"});
    choice->helpCtx = hcDataFormatChoice;
    insert(choice);
}

void DataFormatDialog(tui::Program& program, DataFormat& format) {
    std::unique_ptr<DataFormatDialogView> dialog(
        program.buildView<DataFormatDialogView>([] { return new DataFormatDialogView(); }));
    if (!dialog) return;
    dialog->choice->setValue(int(format));
    if (program.execView(dialog.get()) == tui::cmCancel) return;
    format = DataFormat(dialog->choice->value);
}

} // namespace zor
