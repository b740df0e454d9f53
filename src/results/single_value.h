#pragma once
// Single values of the fitted function for typed variable values.
#include "common/ui.h"
#include "results/program_state.h"

namespace zor {

// The number of input lines the single-value dialog shows (variableCount, at most 20).
int SingleValueInputCount(const ProgramState& state);

// Before the dialog: false (with "Kein Ergebnis berechnet") without a computed result;
// otherwise fills singleValueInputs from the first data record.
bool PrepareSingleValueInputs(ProgramState& state, Ui& ui);

// After the dialog's OK: converts the inputs into the variables, forms the fitted sum and
// writes the window text into outputLines. False, with its message, when an input does not
// convert or a term cannot be evaluated; no text is written then.
bool ComputeSingleValueText(ProgramState& state, Ui& ui);

} // namespace zor
