#pragma once
// The graph operations' view of the program state.
#include "graph/graph_state.h"
#include "results/program_state.h"

namespace zor {

inline GraphContext GraphContextOf(ProgramState& state, Ui& ui) {
    return {state.data.dataTable,
            state.form,
            state.fit.fitResult,
            state.VariableValues,
            state.formatEntered,
            state.graph,
            ui};
}

} // namespace zor
