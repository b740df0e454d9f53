/*
 * Runs the modal file dialog and hands back the chosen name, with a failure to build the dialog
 * and a cancelled one both reported as no value.
 */
#include "app/file_prompt.h"

#include "platform/tui/dialogs/file_dialog.h"
#include "platform/tui/frame/program.h"

#include <memory>

namespace zor::app {

std::optional<std::string> AskFileName(tui::Program& program, std::string_view pattern,
                                       std::string_view title) {
    auto* dialog = program.buildView<tui::FileDialog>([&] {
        return new tui::FileDialog(std::string(pattern), std::string(title), "~N~ame",
                                   tui::fdOpenButton, kFileNameHistory);
    });
    if (!dialog) return std::nullopt;
    // Owns the dialog from here, so each return below deletes it; the result is made before that.
    std::unique_ptr<tui::FileDialog> owned(dialog);
    dialog->helpCtx = hcFileName;
    if (program.execView(dialog) == tui::cmCancel) return std::nullopt;
    return dialog->fileName();
}

} // namespace zor::app
