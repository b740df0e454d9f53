/*
 * Turns the engine's messages and questions into boxes and dialogs on one program, held by
 * reference, which must outlive this object; kinds become box flags, and the closing command
 * becomes an Answer.
 */
#include "app/tui_ui.h"

#include "app/file_prompt.h"
#include "data/ui/block_length_dialog.h"
#include "platform/tui/dialogs/msgbox.h"
#include "platform/tui/frame/program.h"

namespace zor {

namespace {
std::uint16_t KindFlag(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error:
        return tui::mfError;
    case MessageKind::Information:
        return tui::mfInformation;
    case MessageKind::Confirmation:
        return tui::mfConfirmation;
    case MessageKind::Warning:
        break;
    }
    // Also reached by a value outside the enumerators, which thus shows as a warning.
    return tui::mfWarning;
}
} // namespace

void TuiUi::message(MessageKind kind, std::string_view text) {
    // With OK as the only button, the returned command decides nothing and is dropped.
    tui::MessageBox(program_, text, KindFlag(kind) | tui::mfOKButton);
}

Answer TuiUi::ask(MessageKind kind, std::string_view text) {
    // Only Yes counts as yes; Escape and closing the box answer Cancel.
    switch (tui::MessageBox(program_, text, KindFlag(kind) | tui::mfYesNoCancel)) {
    case tui::cmYes:
        return Answer::Yes;
    case tui::cmNo:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool TuiUi::askBlockLength(std::string& blockLength) {
    return BlockLengthDialog(program_, blockLength);
}

// The result may hold no name, so callers must test it before use.
std::optional<std::string> TuiUi::askFileName(std::string_view pattern, std::string_view title) {
    return app::AskFileName(program_, pattern, title);
}

} // namespace zor
