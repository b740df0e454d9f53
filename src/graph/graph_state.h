#pragma once
// The graphics subsystem's program-wide settings and what its operations work on.
#include "common/ui.h"
#include "data/data_table.h"
#include "expr/evaluator.h"
#include "fit/fit.h"
#include "fit/function_form.h"
#include "graph/graph_format.h"

#include <cstdint>

namespace zor {

struct GraphState {
    GraphFormat graphFormat;
    std::uint16_t plotMode = PlotCurveAndPoints;
    std::uint16_t outputTarget = OutputScreen;
    std::uint16_t plotStyle = PlotStyleClassic;
};

// The program state a graph operation reads and writes.
struct GraphContext {
    const DataTable& dataTable;
    const FormState& form;
    const FitResult& fitResult;
    VariableArray& variables; // the evaluator's X1..X20
    bool& formatEntered;
    GraphState& graph;
    Ui& ui;
};

} // namespace zor
