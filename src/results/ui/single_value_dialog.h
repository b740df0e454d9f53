#pragma once
// The single-value dialog and window.
#include "platform/tui/frame/dialog.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/number_input_line.h"
#include "results/single_value.h"
#include "results/ui/text_window.h"

#include <vector>

namespace zor {

inline constexpr std::uint16_t hcSingleValueDialog = 56;

// "Einzelwertberechnung" with one number line per variable (v of them, at most 20).
class SingleValueDialogView : public tui::Dialog {
  public:
    explicit SingleValueDialogView(int variables);
    void load(const SingleValueInputs& inputs);
    void store(SingleValueInputs& inputs) const;

    std::vector<tui::NumberInputLine*> lines; // X1..Xv
};

// The dialog's bounds on the desktop: 3,0,50,10 up to 5 variables, else 3,0,50,v + 3.
tui::Rect SingleValueDialogBounds(int variables);

// The command: the dialog with the values of the first record, then on OK the fitted
// function for the typed values in a new " Einzelwert " window.
void ComputeSingleValue(const TextWindowPlace& place, const SingleValueContext& context);

} // namespace zor
