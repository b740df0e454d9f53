#pragma once
// The least-squares computation: normal equations, their solution and the error statistics.
#include "common/types.h"
#include "common/ui.h"
#include "data/data_table.h"
#include "expr/evaluator.h"
#include "fit/function_form.h"

#include <array>

namespace zor {

struct FitResult {
    bool computed = false;
    std::array<Real, MaxTerms + 1> coefficients{}; // 1..termCount
    Real sumSquaredErrors = 0;
    Real sumErrors = 0;
    Real meanError = 0;
    Real standardDeviation = 0;
    Real variance = 0;
};

// Rows 1..20, columns 1..21 (row and column 0 unused); column n + 1 is the right-hand side.
using NormalMatrix = std::array<std::array<Real, MaxTerms + 2>, MaxTerms + 1>;

struct FitState {
    FitResult fitResult;
    NormalMatrix normalMatrix{};
    bool fitAbandoned = false;
    ProgressLines progressLine = {"", "   Berechnung der Koeffizienten:"};
};

// What a computation works on.
struct FitContext {
    DataTable& dataTable;
    FormState& form;
    FitState& fit;
    VariableArray& variables; // the evaluator's X1..X20
    bool& formatEntered;
    Ui& ui;
};

// The whole fit: data check, PrepareForm, evaluation of every term and the function value
// for every record, set-up, solution and statistics. Returns the first evaluation error or 0;
// fitAbandoned tells of every other failure. Every failure has shown its messages.
EvalError ComputeFit(const FitContext& context);

// Fills normalMatrix from the design values in the table's work cells for n terms and
// m records; false (with its message, fitAbandoned set) on a range error.
bool BuildNormalEquations(NormalMatrix& matrix, const DataTable& table, int n, Ui& ui,
                          bool& fitAbandoned);
// The same with a product check for every product; for testing the fast path against.
bool BuildNormalEquationsChecked(NormalMatrix& matrix, const DataTable& table, int n, Ui& ui,
                                 bool& fitAbandoned);

// Solves the n equations of the matrix in place by Gaussian elimination with complete
// pivoting; writes coefficients 1..n. False (with its message, fitAbandoned set) when there
// is no solution or a value leaves the range.
bool SolveNormalEquations(NormalMatrix& matrix, int n, std::array<Real, MaxTerms + 1>& coefficients,
                          Ui& ui, bool& fitAbandoned);

// The residual statistics of the coefficients; marks the result computed and clears
// formatEntered when all went well.
EvalError ComputeStatistics(const FitContext& context);

} // namespace zor
