/*
 * Derives the inferential statistics of a fit from its sums of squares, coefficients and normal
 * matrix. The residual variance comes first and scales the inverse normal matrix into the
 * covariance, whose diagonal gives the standard errors and through them t, p and the confidence
 * limits. R² and F rest on the total sum of squares, chosen by whether the form has a constant
 * term. The interval computation later reuses the stored covariance, t quantile and residual
 * standard error, so it needs statistics and result of the same fit. Missing degrees of freedom
 * travel through all this as NaN instead of as an error.
 */
#include "fit/statistics.h"

#include "common/no_stream_initialiser.h"
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>
// After the Boost headers, before the first use of their functions.
#include "fit/no_boost_initialisers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zor {

namespace {

namespace bm = boost::math;
// Arguments outside a distribution's domain give NaN instead of an exception: a fit without
// degrees of freedom left has no p values, and says so by them.
using Policy = bm::policies::policy<bm::policies::domain_error<bm::policies::ignore_error>,
                                    bm::policies::overflow_error<bm::policies::ignore_error>,
                                    bm::policies::evaluation_error<bm::policies::ignore_error>,
                                    bm::policies::pole_error<bm::policies::ignore_error>>;

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// P(|T| >= |t|) for T with dof degrees of freedom.
Real TwoSidedP(Real t, int dof) {
    if (dof < 1 || std::isnan(t)) return NaN;
    const bm::students_t_distribution<Real, Policy> distribution(dof);
    // The complement asks for the upper tail directly, since 1 - cdf would lose a tiny p to
    // cancellation; doubling it relies on the symmetry of t.
    return 2 * bm::cdf(bm::complement(distribution, std::fabs(t)));
}

Real TQuantile975(int dof) {
    if (dof < 1) return NaN;
    const bm::students_t_distribution<Real, Policy> distribution(dof);
    // An upper tail of 0.025 leaves 2.5 % on either side, hence 95 % between -q and q.
    return bm::quantile(bm::complement(distribution, Real(0.025)));
}

Real UpperTailF(Real f, int dof1, int dof2) {
    if (dof1 < 1 || dof2 < 1 || std::isnan(f)) return NaN;
    // F is infinite when the errors sum to 0 but the total does not, and nothing lies beyond it.
    if (std::isinf(f)) return 0;
    const bm::fisher_f_distribution<Real, Policy> distribution(dof1, dof2);
    return bm::cdf(bm::complement(distribution, f));
}

} // namespace

bool IsConstantTerm(const Text& termText) {
    // X counts as a variable only with a digit right after it, so the X of EXP(1) does not, while
    // X1 does. The bound i + 1 < size keeps the look ahead inside the text, and an empty text
    // passes as constant.
    for (std::size_t i = 0; i + 1 < termText.size(); ++i)
        if (termText[i] == 'X' && termText[i + 1] >= '0' && termText[i + 1] <= '9') return false;
    return true;
}

FitStatistics ComputeFitStatistics(int records, const FormState& form, const FitResult& result) {
    FitStatistics s;
    // A weighted fit leaves the records of weight 0 out of every count and sum.
    const bool weighted = !result.weights.empty();
    const int m = weighted ? result.usedRecords : records;
    const int n = form.termCount;
    s.records = m;
    s.terms = n;
    s.degreesOfFreedom = m - n;
    s.condition = result.condition;
    if (weighted) {
        s.weightText = result.weightText;
        s.zeroWeights = result.zeroWeights;
    }
    for (int f = 1; f <= n; ++f)
        s.constantTerm = s.constantTerm || IsConstantTerm(form.workingForm[std::size_t(f)]);

    const int dof = s.degreesOfFreedom;
    const Real sse = result.sumSquaredErrors;
    // With m = n = 3 there is no degree of freedom, and this NaN reaches the covariance, standard
    // errors, t, p and limits without further tests.
    const Real residualVariance = dof > 0 ? sse / dof : NaN;
    s.residualStandardError = std::sqrt(residualVariance);
    s.tQuantile = TQuantile975(dof);
    s.normalInverse = NormalInverseOf(result, n);
    const TermMatrix& inverse = s.normalInverse;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            s.covariance[std::size_t(i)][std::size_t(j)] =
                residualVariance * inverse[std::size_t(i)][std::size_t(j)];
    for (int i = 1; i <= n; ++i) {
        CoefficientStatistics& c = s.coefficients[std::size_t(i)];
        const Real a = result.coefficients[std::size_t(i)];
        c.value = a;
        c.standardError = std::sqrt(s.covariance[std::size_t(i)][std::size_t(i)]);
        // A standard error of 0 makes t infinite for a non-zero coefficient and NaN for a zero
        // one.
        c.t = a / c.standardError;
        c.p = TwoSidedP(c.t, dof);
        c.low = a - s.tQuantile * c.standardError;
        c.high = a + s.tQuantile * c.standardError;
    }

    // The function values about their (weighted) mean with a constant term, about 0 without.
    const Real sst = s.constantTerm ? result.valueSquaresAboutMean : result.valueSquares;
    // The mean uses up one degree of freedom, so c is taken off both m and n below and must match
    // the choice of sst.
    const int c = s.constantTerm ? 1 : 0;
    s.rSquared = 1 - sse / sst;
    // For m = 10, n = 3, c = 1, sst = 100 and sse = 20, R² is 0.8 and this gives 1 - 0.2 * 9 / 7,
    // about 0.743.
    s.adjustedRSquared = dof > 0 ? 1 - (1 - s.rSquared) * Real(m - c) / Real(dof) : NaN;
    s.fNumeratorDegrees = n - c;
    // The same numbers give (80 / 2) / (20 / 7) = 14. A form of a single constant term has no
    // numerator degrees, so F and its p value are NaN.
    s.f = s.fNumeratorDegrees > 0 && dof > 0
              ? ((sst - sse) / s.fNumeratorDegrees) / residualVariance
              : NaN;
    s.fP = UpperTailF(s.f, s.fNumeratorDegrees, dof);
    return s;
}

ValueIntervals IntervalsAt(const FitStatistics& statistics, const FitResult& result,
                           const std::array<Real, MaxTerms + 1>& t) {
    ValueIntervals v;
    const int n = statistics.terms;
    // The sum in the order the single-value computation forms it.
    for (int i = 1; i <= n; ++i)
        v.value = v.value + result.coefficients[std::size_t(i)] * t[std::size_t(i)];
    Real variance = 0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            variance += t[std::size_t(i)] * statistics.covariance[std::size_t(i)][std::size_t(j)] *
                        t[std::size_t(j)];
    // The order of the arguments matters: std::max returns its first when the comparison fails, so
    // a NaN variance stays NaN and does not become 0.
    variance = std::max(variance, Real(0)); // rounding must not make it negative
    const Real residualVariance =
        statistics.residualStandardError * statistics.residualStandardError;
    const Real confidence = statistics.tQuantile * std::sqrt(variance);
    // A new observation scatters about the fitted value as well, so the residual variance is added
    // under the root. With variance 9, residual variance 16 and a quantile of 2, the half widths
    // are 6 for confidence and 10 for prediction.
    const Real prediction = statistics.tQuantile * std::sqrt(variance + residualVariance);
    v.confidenceLow = v.value - confidence;
    v.confidenceHigh = v.value + confidence;
    v.predictionLow = v.value - prediction;
    v.predictionHigh = v.value + prediction;
    return v;
}

} // namespace zor
