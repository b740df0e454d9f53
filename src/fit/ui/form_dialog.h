#pragma once
// The function form dialog: where the form is edited and the fit started.
#include "fit/fit.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/input_line.h"
#include "state/program_state.h"

#include <array>
#include <functional>

namespace zor {

inline constexpr std::uint16_t hcFunctionFormDialog = 57;

// " Form der Funktion ": the function value and the 20 terms, each with its label, in two
// columns; the "+" of each term label stays visible right after its input line.
class FunctionFormDialogView : public tui::Dialog {
  public:
    FunctionFormDialogView();
    void load(const FunctionForm& form);
    void store(FunctionForm& form) const;

    // Index 0 the function value, 1..20 the terms.
    std::array<tui::InputLine*, MaxTerms + 1> lines{};
};

// The label of term i: " a" + i in 2 columns + " *", then for i < 20 blanks up to the "+".
Text TermLabel(int i);

struct FormDialogContext {
    tui::Program& program;
    ProgramState& state;
    Ui& ui;                           // the program's message boxes
    std::function<void()> showResult; // the result window of a successful fit
};

// Runs the dialog until it is cancelled or a fit succeeds: OK stores the texts in
// enteredForm, computes with them in the progress window and shows the result; after a
// failed fit the dialog opens again with the texts as typed.
void FunctionFormDialog(const FormDialogContext& context);

} // namespace zor
