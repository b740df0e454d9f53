/*
 * Runs a modal dialog in which the user edits the block length as text. The widgets are built
 * first, then the caller's text goes into the input line, and after the dialog ends the edited
 * text is copied back unless it was cancelled.
 */
#include "data/ui/block_length_dialog.h"

#include "common/cp437.h"
#include "platform/tui/dialogs/msgbox.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/number_input_line.h"
#include "platform/tui/widgets/static_text.h"

#include <memory>
#include <new>

namespace zor {

using namespace zor::literals;

bool BlockLengthDialog(tui::Program& program, std::string& blockLength) {
    if (!program.deskTop) return false;
    std::unique_ptr<tui::Dialog> d;
    tui::IntegerInputLine* line = nullptr;
    try {
        d = std::make_unique<tui::Dialog>(tui::Rect(15, 5, 55, 14), "Blocklänge"_cp);
        d->helpCtx = 9;
        d->insert(
            new tui::Button(tui::Rect(5, 5, 15, 7), "~C~ancel", tui::cmCancel, tui::bfNormal));
        d->insert(new tui::Button(tui::Rect(20, 5, 30, 7), "~O~K", tui::cmOK, tui::bfDefault));
        line = new tui::IntegerInputLine(tui::Rect(2, 2, 6, 3), 1, 2);
        line->helpCtx = 9;
        d->insert(line);
        d->insert(new tui::Label(tui::Rect(8, 2, 30, 3), " ~B~locklänge "_cp, line));
    } catch (const std::bad_alloc&) {
        // An allocation can fail after some widgets are in place; d then releases the dialog and
        // blockLength keeps its text.
        tui::ReportLowMemory(program);
        return false;
    }
    line->setText(blockLength);
    tui::Command c = program.deskTop->execView(d.get());
    if (c == tui::cmCancel) return false;
    // line belongs to the dialog's contents, so its text is taken while d still exists.
    blockLength = line->text();
    return true;
}

} // namespace zor
