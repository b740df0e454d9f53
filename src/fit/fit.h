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
#include <functional>
#include <vector>

namespace zor {

// A square matrix of the terms, rows and columns 1..20 (0 unused).
using TermMatrix = std::array<std::array<Real, MaxTerms + 1>, MaxTerms + 1>;

// Rows 1..20, columns 1..21 (row and column 0 unused); column n + 1 is the right-hand side.
using NormalMatrix = std::array<std::array<Real, MaxTerms + 2>, MaxTerms + 1>;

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
    // The normal equations estimate it from their elimination (EstimateCondition).
    Real condition = 0;
    // The inverse of the normal matrix (the covariance of the coefficients divided by the
    // residual variance), rows and columns 1..termCount, where normalInverseKnown; otherwise
    // NormalInverseOf forms it from normalMatrix, the matrix as it was set up, when the
    // statistics ask for it.
    // Both matrices are written only in the rows and columns of a fit, and read only there
    // and after it: left unset before, they cost an idle program no pages.
    bool normalInverseKnown = false;
    TermMatrix normalInverse;
    NormalMatrix normalMatrix;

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
    // Of the function values (weighted as the fit is): their sum, the sum of the weights,
    // and the sums of their squares about their mean and about 0 (for R² with and without a
    // constant term).
    Real sumValues = 0;
    Real sumWeights = 0;
    Real valueSquaresAboutMean = 0;
    Real valueSquares = 0;
};

// A hash of the table's counts and values: what a later read that changed them changes.
std::uint64_t DataFingerprint(const DataTable& table);

enum class FitSolver : std::uint8_t {
    NormalEquations, // Gaussian elimination with complete pivoting on the normal equations
    Qr,              // Householder QR of the column-scaled design values, for ill-conditioned fits
};

struct FitState {
    FitResult fitResult;
    NormalMatrix normalMatrix; // as fitResult's, set by each fit
    bool fitAbandoned = false;
    FitSolver solver = FitSolver::NormalEquations;
    // Asked for by what needs the records again after the fit: then design holds the design
    // values of a fit that evaluated all records at once (as EvaluateDesignColumns gives them),
    // else it stays empty.
    bool keepDesign = false;
    std::vector<std::vector<Real>> design;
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

// The normal equations summed record by record, for a table or for records that are not
// kept: each entry is the sum of its products over the records in their order, with plain
// extended additions, so the order of the entries' loops does not change a bit.
class NormalSums {
  public:
    explicit NormalSums(int n);
    // Adds a record's design values: terms t[0..n-1] and the function value y. Once a product
    // leaves the range the sums are of no use, and later records are not added.
    void add(const Real* t, Real y);
    // The same with the range check of every single product, for comparing add with.
    void addChecked(const Real* t, Real y);
    // Each product weighted (weight * x first, then times t_p), every product checked; a
    // record of weight 0 adds nothing.
    void addWeighted(const Real* t, Real y, Real weight);
    // Adds records 0..count-1 of columns: columns[f] holds term f + 1 (f < n) and columns[n]
    // the function value, record by record, as add() of each record in turn would. Four sums
    // of a row run side by side over the records, so that their additions overlap.
    void addColumns(const Real* const* columns, int count);
    bool rangeError() const { return rangeError_; }
    // Both triangles into rows and columns 1..n, the right-hand side into column n + 1.
    void store(NormalMatrix& matrix) const;

  private:
    int n_;
    bool rangeError_ = false;
    // Row p holds the sums of t_p with t_p..t_n and y (index n).
    std::array<std::array<Real, MaxTerms + 1>, MaxTerms> upper_{};
};

// The design values of record d of the table as the fit evaluates them: the terms 1..n into
// t[0..n-1], the function value into y; 0 or the first evaluation error. Without messages, for
// what needs the records again after a fit.
EvalError EvaluateDesign(const DataTable& table, const FormState& form, int d,
                         VariableArray& variables, Real* t, Real& y);

// The design values of all records through the column evaluator, bit for bit those of
// EvaluateDesign: columns[f] term f + 1 (f < n), columns[n] the function value, each with a
// value a record. Records 1..evaluated evaluated without an error; the rest are left 0.
void EvaluateDesignColumns(const DataTable& table, const FormState& form,
                           std::vector<std::vector<Real>>& columns, int& evaluated);

// Evaluates the terms 1..n into t[0..n-1] and the function value into y for a record of
// count values (X1..Xcount), as the fit does, with the evaluator's variables of the context.
// With record > 0 the progress of record and term is shown and a failed evaluation is
// reported with its record number, fileLine naming its line; 0 for quiet.
EvalError EvaluateRecord(const FitContext& context, const Real* values, int count, int record,
                         int fileLine, Real* t, Real& y);

// The steps of an elimination besides the upper triangle it leaves in the matrix: at step k
// the row exchanged with row k, the pivot all remaining rows were divided by, and the factors
// u (of rows k + 1..n) and w of the update; perm as the column exchanges left it.
struct EliminationSteps {
    int steps = 0;
    int row[MaxTerms + 1];
    Real pivot[MaxTerms + 1];
    Real w[MaxTerms + 1];
    Real u[MaxTerms + 1][MaxTerms + 1]; // [k][i]
    int perm[MaxTerms + 1];
};

// Solves the n equations of the matrix in place by Gaussian elimination with complete
// pivoting; writes coefficients 1..n and, if asked, the steps. False (with its message,
// fitAbandoned set) when there is no solution or a value leaves the range.
bool SolveNormalEquations(NormalMatrix& matrix, int n, std::array<Real, MaxTerms + 1>& coefficients,
                          Ui& ui, bool& fitAbandoned, EliminationSteps* steps = nullptr);

// The condition number of the normal matrix as set up (setUp), with the scaling of
// InvertNormalMatrix, estimated in O(n^2) from the elimination that solved it (the triangle
// it left and its steps) by Hager's method: a lower bound, as a rule the exact value or
// within a small factor of it. Infinite where it cannot be formed.
Real EstimateCondition(const NormalMatrix& setUp, const NormalMatrix& eliminated,
                       const EliminationSteps& steps, int n);

// The inverse of the normal matrix of a computed result, rows and columns 1..n.
TermMatrix NormalInverseOf(const FitResult& result, int n);

// The solvers' two failures: their message, and fitAbandoned set.
void ReportSolveRangeError(Ui& ui, bool& fitAbandoned); // a value left the range
void ReportNoSolution(Ui& ui, bool& fitAbandoned);      // no non-zero pivot

// The design values of m records column by column for the QR solver: a[j][d] term j
// (1..n; a[0] unused), b[d] the function value, d from 0.
struct DesignColumns {
    std::vector<std::vector<Real>> a;
    std::vector<Real> b;
};

// Solves the least-squares problem of the design values for n terms by Householder QR of the
// column-scaled values, in place; writes coefficients, condition and normalInverse of the
// result. False (with the normal solver's messages, fitAbandoned set) when a column is zero or
// a value leaves the range.
// With weights (one a record), each record's row is scaled by the square root of its weight.
bool SolveByQr(DesignColumns& design, int n, FitResult& result, Ui& ui, bool& fitAbandoned,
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

// The residual statistics of the coefficients, from the term and function values evaluated
// again for every record (they come out as the set-up saw them); marks the result computed
// and clears formatEntered when all went well.
EvalError ComputeStatistics(const FitContext& context);

// The highest Xk the prepared form names (terms and function value), 0 for none.
int HighestFormVariable(const FormState& form);

// A pass over records in their order: each record's values and their count to the visitor.
using RecordVisitor = std::function<void(const Real* values, int count)>;
using RecordPass = std::function<void(const RecordVisitor&)>;

// The residual statistics of the coefficients from a second pass over the m records the
// set-up saw, as ComputeStatistics computes them from the table.
EvalError FinishStatistics(const FitContext& context, int m, const RecordPass& pass);
struct ResidualSums;
// The end of the statistics from the residual sums of the records counted (m of them, or the
// fit's data changed meanwhile): the result's statistics stored and marked computed.
EvalError FinishResidualSums(const FitContext& context, int m, int records,
                             const ResidualSums& sums);

// The fit of records handed over one by one, for data that are read but not kept: the same
// evaluation, sums and solution as ComputeFit's of a table (unweighted, the normal equations),
// so the same bits. The form has been prepared (PrepareForm).
class StreamingFit {
  public:
    // onePass: for records that cannot be read again. Then the residual statistics come from
    // sums kept beside the normal equations, each with compensated (Neumaier) summation, and
    // the coefficients are those of the two-pass fit bit for bit. SSE = Σy² - 2 a'X'y + a'X'Xa
    // still cancels as the fit gets closer: about 2 log10(|y| / scatter) of the 19 digits go
    // (the fit tests measure it), so zorfit reads a file twice and a stream from its copy.
    explicit StreamingFit(const FitContext& context, bool onePass = false);
    // Adds record d (1, 2, ... in order; 1 again starts over) of count values; fileLine names
    // its line in a failure's messages.
    void add(const Real* values, int count, int d, int fileLine);
    // The records added are evaluated a block at a time: flush evaluates those kept so far.
    void flush();
    // The first failed evaluation of the records flushed, 0 for none; its messages have been
    // shown.
    EvalError error() const { return error_; }
    // After m records: the solution, then the statistics from a second pass of the same
    // records. Returns as ComputeFit does.
    EvalError finish(int m, const RecordPass& pass, Ui& ui);
    // After m records added with onePass: the solution and the statistics from the sums.
    EvalError finishOnePass(int m, Ui& ui);

    // A sum with the rounding of its additions kept apart.
    struct CompensatedSum {
        Real sum = 0, compensation = 0;
        void add(Real x);
        Real value() const { return sum + compensation; }
    };

  private:
    FitContext c_;
    NormalSums sums_;
    Real sumValues_ = 0;
    EvalError error_ = 0;
    bool onePass_ = false;
    // With onePass: Σy, Σy², Σt_f, and Σt_f t_g (g >= f) and Σy t_f row by row.
    CompensatedSum y_, yy_;
    std::array<CompensatedSum, MaxTerms> t_{};
    std::array<std::array<CompensatedSum, MaxTerms + 1>, MaxTerms> products_{};
    // The records not yet evaluated: from record first_ on, width_ values each, and their lines.
    std::vector<Real> pending_;
    std::vector<int> lines_;
    int first_ = 1, width_ = 0;
};

// The statistics of a result from the sums of a pass over the records in their order:
// residuals r = y - sum a_f t_f, and the function values y about sumValues / m.
struct ResidualSums {
    Real squares = 0; // of r
    Real sum = 0;     // of r
    Real valueSquaresAboutMean = 0;
    Real valueSquares = 0;
    Real weights = 0; // of the records that count
    void add(const FitResult& result, int n, const Real* t, Real y, Real mean, Real weight);
    // add() of records 0..count-1 of design columns (as NormalSums::addColumns takes them) in
    // turn, weight[i] for record i or 1 for all where weights is null. Four records' fitted
    // sums run side by side, each in its own order of terms.
    void addColumns(const FitResult& result, int n, const Real* const* columns, int count,
                    Real mean, const Real* weights);
};
// Writes the five statistics of m records into the result; false (with the range message,
// fitAbandoned set) when one is not finite.
bool StoreStatistics(FitResult& result, const ResidualSums& sums, int m, Ui& ui,
                     bool& fitAbandoned);

} // namespace zor
