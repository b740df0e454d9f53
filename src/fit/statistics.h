#pragma once
// The statistics a peer reports for a least-squares fit: standard errors, t and p values and
// confidence intervals of the coefficients, residual standard error, R², F, the covariance,
// and the intervals of a fitted value. Student's t and F distributions with m - n degrees of
// freedom, where the result's own "Standardabweichung" divides by m - 1.
#include "data/data_table.h"
#include "fit/fit.h"
#include "fit/function_form.h"

#include <array>

namespace zor {

struct CoefficientStatistics {
    Real value = 0; // the coefficient itself
    Real standardError = 0;
    Real t = 0;
    Real p = 0;             // two-sided
    Real low = 0, high = 0; // the 95 % confidence interval
};

// Quantities without a value (no degrees of freedom left, a perfect fit's t) are NaN or
// infinite; the callers show them as such.
struct FitStatistics {
    int records = 0;           // m
    int terms = 0;             // n
    int degreesOfFreedom = 0;  // m - n
    bool constantTerm = false; // some term mentions no variable
    std::array<CoefficientStatistics, MaxTerms + 1> coefficients{}; // 1..n
    Real residualStandardError = 0;                                 // sqrt(SSE / (m - n))
    // 1 - SSE / SST, SST the sum of squares of y about its mean with a constant term and
    // about 0 without one (the uncentred R² of a fit through the origin).
    Real rSquared = 0;
    Real adjustedRSquared = 0;
    Real f = 0; // ((SST - SSE) / (n - c)) / (SSE / (m - n)), c = 1 with a constant term
    int fNumeratorDegrees = 0; // n - c
    Real fP = 0;               // upper tail of F(n - c, m - n)
    Real tQuantile = 0;        // the 97.5 % quantile of t with m - n degrees of freedom
    TermMatrix covariance{};
    // The inverse of the normal matrix the covariance was formed from (NormalInverseOf), for
    // the leverages of the same fit.
    TermMatrix normalInverse{};
    Real condition = 0;
    // A weighted fit: every quantity above is the weighted one, m counts only the records
    // of weight above 0. An empty text for an unweighted fit.
    Text weightText;
    int zeroWeights = 0;
};

// True when the normalised term names no variable (1, 2.5, PI, EXP(1)).
bool IsConstantTerm(const Text& termText);

// The statistics of the computed result of the table's records.
FitStatistics ComputeFitStatistics(int records, const FormState& form, const FitResult& result);

struct ValueIntervals {
    Real value = 0;
    Real confidenceLow = 0, confidenceHigh = 0; // of the fitted value, 95 %
    Real predictionLow = 0, predictionHigh = 0; // of a new observation there, 95 %
};

// The fitted value at a point given by its term values t[1..n], with its intervals.
ValueIntervals IntervalsAt(const FitStatistics& statistics, const FitResult& result,
                           const std::array<Real, MaxTerms + 1>& termValues);

} // namespace zor
