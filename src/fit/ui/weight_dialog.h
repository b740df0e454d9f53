#pragma once
// The dialog "Gewichtung": the weight of each record as an expression in X1..X20.
#include "common/ui.h"
#include "fit/function_form.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/input_line.h"

#include <cstdint>

namespace zor {

inline constexpr std::uint16_t hcWeightDialog = 92;
inline constexpr std::uint16_t hcWeightLine = 96;

// " Gewichtung ": one input line of 50 characters with its label and a line of examples.
class WeightDialogView : public tui::Dialog {
  public:
    WeightDialogView();
    tui::InputLine* line = nullptr;
};

// Shows the dialog with the weight as it stands; on OK takes the typed text when it is empty
// (unweighted) or passes the expression check, else shows the check's messages with
// "Syntax Fehler: Gewicht" and opens the dialog again with the text as typed. Cancel leaves the
// weight as it was. The weight counts from the next fit on.
void WeightDialog(tui::Program& program, Ui& ui, FormState& form);

} // namespace zor
