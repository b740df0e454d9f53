#pragma once
// Everything the program keeps for one run, gathered per subsystem. main creates one and
// passes it by reference; tests build a fresh one.
#include "data/data_table.h"
#include "expr/evaluator.h"
#include "fit/fit.h"
#include "fit/function_form.h"
#include "graph/graph_state.h"
#include "results/result_text.h"

#include <array>

namespace zor {

inline constexpr std::size_t SingleValueInputLength = 20;

struct ProgramState {
    DataState data;    // dataTable, dataFormat, blockLength
    FormState form;    // enteredForm, workingForm, termCount
    FitState fit;      // fitResult, normalMatrix, fitAbandoned, progressLine
    OutputText output; // outputLines, lastOutputLine
    // Entry i - 1 is the text typed for Xi in the single-value dialog.
    std::array<Text, MaxValues> singleValueInputs;
    // The values of X1..X20 the evaluator reads for this program.
    VariableArray VariableValues = [] {
        VariableArray v;
        ClearVariables(v);
        return v;
    }();
    // The graph format was confirmed since the last data read and fit.
    bool formatEntered = false;
    GraphState graph; // graphFormat, plotMode, outputTarget

    FitContext fitContext(Ui& ui) {
        return {data.dataTable, form, fit, VariableValues, formatEntered, ui};
    }
};

} // namespace zor
