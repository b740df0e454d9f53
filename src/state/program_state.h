#pragma once
// Everything the program keeps for one run, gathered per subsystem, and the views of it that
// each subsystem's operations take. main creates one and passes it by reference; tests build
// a fresh one. No engine folder includes this: the engine sees only its contexts.
#include "data/data_table.h"
#include "expr/evaluator.h"
#include "fit/fit.h"
#include "fit/function_form.h"
#include "graph/graph_state.h"
#include "results/result_text.h"
#include "results/single_value.h"

namespace zor {

struct ProgramState {
    DataState data;    // dataTable, dataFormat, blockLength
    FormState form;    // enteredForm, workingForm, termCount
    FitState fit;      // fitResult, normalMatrix, fitAbandoned, progressLine
    OutputText output; // outputLines, lastOutputLine
    SingleValueInputs singleValueInputs;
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
    GraphContext graphContext(Ui& ui) {
        return {data.dataTable, form, fit.fitResult, VariableValues, formatEntered, graph, ui};
    }
    SingleValueContext singleValueContext(Ui& ui) {
        return {data.dataTable, form, fit.fitResult, VariableValues, singleValueInputs, output, ui};
    }
};

} // namespace zor
