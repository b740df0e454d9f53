#pragma once
// The least-squares computation: normal equations, their solution and the error statistics.
#include "common/debug_check.h"
#include "common/types.h"
#include "common/ui.h"
#include "data/data_table.h"
#include "expr/evaluator.h"
#include "fit/function_form.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zor {

// A square matrix of the terms, rows and columns 1..20 (0 unused).
using TermMatrix = std::array<std::array<Real, MaxTerms + 1>, MaxTerms + 1>;

struct FitResult {
    bool computed = false;
    std::array<Real, MaxTerms + 1> coefficients{}; // 1..termCount
    Real sumSquaredErrors = 0;
    Real sumErrors = 0;
    Real meanError = 0;
    Real standardDeviation = 0;
    Real variance = 0;
    // The condition number (1-norm, columns scaled) of the system the solver solved: the
    // normal matrix, or R of the QR factorisation. Its product with the precision tells how
    // many digits of the coefficients can be trusted; infinite when it could not be inverted.
    Real condition = 0;
    // The inverse of the normal matrix (the covariance of the coefficients divided by the
    // residual variance), rows and columns 1..termCount.
    TermMatrix normalInverse{};

    // A weighted fit: the weight expression as it was evaluated (normalised), one weight a
    // record (index d - 1), and how many records weighed 0 and were left out. An unweighted
    // fit has an empty text and no weights.
    Text weightText;
    std::vector<Real> weights;
    int zeroWeights = 0;
    // The records the fit used: m, less those of weight 0.
    int usedRecords = 0;
    // The data the fit was computed from (DataFingerprint), so that what needs the records
    // again can tell a later read.
    std::uint64_t dataFingerprint = 0;
};

// A hash of the table's counts and values: what a later read that changed them changes.
std::uint64_t DataFingerprint(const DataTable& table);

enum class FitSolver : std::uint8_t {
    NormalEquations, // Gaussian elimination with complete pivoting on the normal equations
    Qr,              // Householder QR of the column-scaled design values, for ill-conditioned fits
};

// Rows 1..20, columns 1..21 (row and column 0 unused); column n + 1 is the right-hand side.
using NormalMatrix = std::array<std::array<Real, MaxTerms + 2>, MaxTerms + 1>;

struct FitState {
    FitResult fitResult;
    NormalMatrix normalMatrix{};
    bool fitAbandoned = false;
    FitSolver solver = FitSolver::NormalEquations;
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

// Fills normalMatrix with the sums of weight * product, every product checked; as
// BuildNormalEquations otherwise. weights has one entry a record.
bool BuildWeightedNormalEquations(NormalMatrix& matrix, const DataTable& table, int n,
                                  const std::vector<Real>& weights, Ui& ui, bool& fitAbandoned);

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

// The solvers' two failures: their message, and fitAbandoned set.
void ReportSolveRangeError(Ui& ui, bool& fitAbandoned); // a value left the range
void ReportNoSolution(Ui& ui, bool& fitAbandoned);      // no non-zero pivot

// Solves the least-squares problem of the table's design values (termValues, functionValue)
// for n terms and m records by Householder QR of the column-scaled values; writes
// coefficients, condition and normalInverse of the result. False (with the normal solver's
// messages, fitAbandoned set) when a column is zero or a value leaves the range.
// With weights (one a record), each record's row is scaled by the square root of its weight.
bool SolveByQr(const DataTable& table, int n, FitResult& result, Ui& ui, bool& fitAbandoned,
               const std::vector<Real>* weights = nullptr);

// The inverse of the normal matrix (rows and columns 1..n, the right-hand side ignored) and its
// condition number, both through the symmetric scaling by powers of two that makes the
// diagonal about 1. An exactly singular matrix gives an infinite condition and NaNs.
void InvertNormalMatrix(const NormalMatrix& matrix, int n, TermMatrix& inverse, Real& condition);

// The number of significant digits of the coefficients that the condition leaves trustworthy.
Real TrustedDigits(const FitResult& result);

// The warning of a fit whose coefficients keep fewer than 6 trustworthy digits, empty for any
// other (CP437). The result text stays as it is; zor shows this in an information box,
// zorfit on stderr.
Text ConditionWarning(const FitResult& result);

// The residual statistics of the coefficients, from the term and function values the
// evaluation stored in the records; marks the result computed and clears formatEntered when
// all went well.
EvalError ComputeStatistics(const FitContext& context);

} // namespace zor
