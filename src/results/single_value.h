#pragma once
// Single values of the fitted function for typed variable values.
#include "common/ui.h"
#include "data/data_table.h"
#include "fit/fit.h"
#include "fit/function_form.h"
#include "results/result_text.h"

#include <array>

namespace zor {

inline constexpr std::size_t SingleValueInputLength = 20;

// Entry i - 1 is the text typed for Xi in the single-value dialog.
using SingleValueInputs = std::array<Text, MaxValues>;

struct SingleValueContext {
    const DataTable& dataTable;
    const FormState& form;
    const FitResult& fitResult;
    VariableArray& variables; // the evaluator's X1..X20
    SingleValueInputs& inputs;
    OutputText& output;
    Ui& ui;
};

// The number of input lines the single-value dialog shows (variableCount, at most 20).
int SingleValueInputCount(const DataTable& table);

// Before the dialog: false (with "Kein Ergebnis berechnet") without a computed result;
// otherwise fills the inputs from the first data record.
bool PrepareSingleValueInputs(const SingleValueContext& c);

// After the dialog's OK: converts the inputs into the variables, forms the fitted sum and
// writes the window text into outputLines. False, with its message, when an input does not
// convert or a term cannot be evaluated; no text is written then.
bool ComputeSingleValueText(const SingleValueContext& c);

} // namespace zor
