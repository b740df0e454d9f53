// The condition estimate and its warning, the QR solver beside the normal equations, and the
// statistics against the closed forms of a straight line.
#include "fit/fit.h"
#include "fit/statistics.h"
#include "state/program_state.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace zor {
namespace {

using test::Form;
using test::RecordingUi;
using test::SetData;

// Compared as a whole with the recorded messages, so a change of wording in the program has to be
// repeated here.
const std::string NoSolution =
    "Keine Lösung für das Gleichungssystem (evtl. 0 = 0: triviale Lösung)";

struct Fixture {
    ProgramState state;
    RecordingUi ui;
    bool fit(const FunctionForm& form, FitSolver solver = FitSolver::NormalEquations) {
        state.fit.solver = solver;
        state.form.enteredForm = form;
        state.form.workingForm = form;
        return ComputeFit(state.fitContext(ui)) == 0 && state.fit.fitResult.computed;
    }
    FitStatistics statistics() const {
        return ComputeFitStatistics(state.data.dataTable.recordCount, state.form,
                                    state.fit.fitResult);
    }
};

// The result is filled by hand, without a fit: the warning is tested on the condition and the
// computed flag alone.
TEST(ConditionWarning, TextAndThreshold) {
    FitResult r;
    r.computed = true;
    r.condition = Real(5.218e20L);
    EXPECT_EQ(ConditionWarning(r), "Warnung: Das Gleichungssystem ist schlecht konditioniert "
                                   "(Konditionszahl 5.2180E+0020); die Koeffizienten sind "
                                   "unsicher.");
    // Six digits need the condition times the precision (2^-63) at most 1e-6.
    r.condition = Real(9.0e12L);
    // 2^-63 is about 1.084e-19. 9.0e12 times that is 9.76e-7, just within 1e-6; the 1.0e13 below
    // gives 1.08e-6, just beyond it. The two values enclose the threshold closely.
    EXPECT_EQ(ConditionWarning(r), "");
    EXPECT_GT(TrustedDigits(r), 6);
    r.condition = Real(1.0e13L);
    EXPECT_NE(ConditionWarning(r), "");
    r.condition = std::numeric_limits<Real>::infinity();
    EXPECT_EQ(ConditionWarning(r), "Warnung: Das Gleichungssystem ist schlecht konditioniert "
                                   "(Konditionszahl unendlich); die Koeffizienten sind unsicher.");
    // The condition is still infinite here, so it is the flag alone that silences the warning.
    r.computed = false;
    EXPECT_EQ(ConditionWarning(r), "");
}

TEST(InvertNormalMatrix, InverseAndScaledCondition) {
    // A normal matrix of terms of very different sizes: the scaling makes its condition that
    // of the terms' correlation, not of their units.
    std::mt19937_64 random(3);
    // The library may turn the generator's numbers into other values elsewhere, so the checks
    // below use tolerances and wide bounds instead of pinned numbers.
    std::uniform_real_distribution<double> u(0.5, 2);
    const int n = 5, m = 30;
    Real t[m][n + 1];
    // Column j is scaled by 10^(4j-10), from 10^-6 for the first to 10^10 for the fifth. Index 0
    // stays unused, as terms count from 1.
    for (auto& row : t)
        for (int j = 1; j <= n; ++j)
            row[j] = Real(u(random)) * std::pow(Real(10), Real(4 * j - 10));
    // The braces zero the matrix, which the sums below rely on. Both triangles are filled.
    NormalMatrix N{};
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            for (const auto& row : t)
                N[std::size_t(i)][std::size_t(j)] += row[i] * row[j];
    TermMatrix inverse{};
    Real condition = 0;
    InvertNormalMatrix(N, n, inverse, condition);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            // N N^-1 = I to the rounding of its sums.
            Real s = 0, size = 0;
            // An element of the product has the size of unit i over unit j, up to 10^16 for i = 5,
            // j = 1, even where its terms cancel to 0. The tolerance therefore grows with the sum
            // of the magnitudes; a fixed one would fail on rounding alone.
            for (int k = 1; k <= n; ++k) {
                const Real p =
                    N[std::size_t(i)][std::size_t(k)] * inverse[std::size_t(k)][std::size_t(j)];
                s += p;
                size += std::fabs(p);
            }
            EXPECT_NEAR(double(s), i == j ? 1.0 : 0.0, 1e-15 * double(size)) << i << "," << j;
        }
        // The two triangles must agree exactly, not just within rounding.
        for (int j = 1; j <= n; ++j)
            EXPECT_EQ(inverse[std::size_t(i)][std::size_t(j)],
                      inverse[std::size_t(j)][std::size_t(i)]);
    }
    // Without the scaling the diagonal elements alone, some 10^32 apart, would push the condition
    // far above this bound.
    EXPECT_GT(condition, 1);
    EXPECT_LT(condition, 1e4);

    // Singular: infinite, and no numbers.
    NormalMatrix singular{};
    // Two equal rows: the determinant is 4*4 - 4*4 = 0. The inverse and condition of the regular
    // matrix are passed in again, so this also shows that old finite numbers are replaced.
    singular[1][1] = singular[1][2] = singular[2][1] = singular[2][2] = 4;
    InvertNormalMatrix(singular, 2, inverse, condition);
    EXPECT_TRUE(std::isinf(condition));
    EXPECT_TRUE(std::isnan(inverse[1][1]));
}

// Gauss-Jordan elimination written out row by row as it is meant, on the matrix scaled by
// ldexp as InvertNormalMatrix scales it: the same bits of the inverse and the condition, for
// every position of the pivots among the rows (the rows are updated in pairs around the
// pivot's), for terms of very different sizes and for scales near the ends of the range.
TEST(InvertNormalMatrix, SameBitsAsTheWrittenOutGaussJordan) {
    const auto reference = [](const NormalMatrix& N, int n, TermMatrix& inverse, Real& condition) {
        int shift[MaxTerms + 1];
        for (int i = 1; i <= n; ++i) {
            const Real d = N[std::size_t(i)][std::size_t(i)];
            shift[i] = d > 0 && std::isfinite(d) ? -std::ilogb(d) / 2 : 0;
        }
        TermMatrix a{};
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                a[std::size_t(i)][std::size_t(j)] =
                    std::ldexp(N[std::size_t(i)][std::size_t(j)], shift[i] + shift[j]);
        // The largest column sum of magnitudes, the columns summed side by side.
        const auto oneNorm = [&] {
            Real sums[MaxTerms + 1] = {};
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j)
                    sums[j] += std::fabs(a[std::size_t(i)][std::size_t(j)]);
            return *std::max_element(sums + 1, sums + n + 1);
        };
        const Real norm = oneNorm();
        int rowOf[MaxTerms + 1], columnOf[MaxTerms + 1];
        bool used[MaxTerms + 1] = {};
        for (int step = 1; step <= n; ++step) {
            Real largest = -1;
            int pr = 0, pc = 0;
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j)
                    if (!used[i] && !used[j] &&
                        std::fabs(a[std::size_t(i)][std::size_t(j)]) > largest) {
                        largest = std::fabs(a[std::size_t(i)][std::size_t(j)]);
                        pr = i;
                        pc = j;
                    }
            ASSERT_GT(largest, 0);
            used[pc] = true;
            std::swap(a[std::size_t(pr)], a[std::size_t(pc)]);
            rowOf[step] = pr;
            columnOf[step] = pc;
            const Real pivot = a[std::size_t(pc)][std::size_t(pc)];
            a[std::size_t(pc)][std::size_t(pc)] = 1;
            for (int j = 1; j <= n; ++j)
                a[std::size_t(pc)][std::size_t(j)] /= pivot;
            for (int i = 1; i <= n; ++i) {
                if (i == pc) continue;
                const Real factor = a[std::size_t(i)][std::size_t(pc)];
                a[std::size_t(i)][std::size_t(pc)] = 0;
                for (int j = 1; j <= n; ++j)
                    a[std::size_t(i)][std::size_t(j)] -=
                        a[std::size_t(pc)][std::size_t(j)] * factor;
            }
        }
        for (int step = n; step >= 1; --step)
            for (int i = 1; i <= n; ++i)
                std::swap(a[std::size_t(i)][std::size_t(rowOf[step])],
                          a[std::size_t(i)][std::size_t(columnOf[step])]);
        condition = norm * oneNorm();
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                inverse[std::size_t(i)][std::size_t(j)] =
                    std::ldexp((a[std::size_t(std::max(i, j))][std::size_t(std::min(i, j))] +
                                a[std::size_t(std::min(i, j))][std::size_t(std::max(i, j))]) /
                                   2,
                               shift[i] + shift[j]);
    };
    const auto same = [](Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; };
    std::mt19937_64 random(5);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + round % MaxTerms;
        // Sizes of the terms: 1, very different, near the top and the bottom of the range.
        const int kind = round / MaxTerms % 4;
        Real size[MaxTerms + 1];
        for (int i = 1; i <= n; ++i)
            size[i] = kind == 0   ? 1
                      : kind == 1 ? std::ldexp(Real(1), int(random() % 200) - 100)
                      : kind == 2 ? std::ldexp(Real(1), 8000 + int(random() % 150))
                                  : std::ldexp(Real(1), -7900 - int(random() % 150));
        // A random symmetric matrix, diagonally heavy so that the pivots move around.
        NormalMatrix N{};
        for (int i = 1; i <= n; ++i)
            for (int j = i; j <= n; ++j) {
                const Real v = (Real(std::int64_t(random() % 2001) - 1000) / 997 +
                                (i == j ? Real(random() % 5) : 0)) *
                               size[i] * size[j];
                N[std::size_t(i)][std::size_t(j)] = N[std::size_t(j)][std::size_t(i)] = v;
            }
        TermMatrix inverse{}, expected{};
        Real condition = 0, expectedCondition = 0;
        reference(N, n, expected, expectedCondition);
        InvertNormalMatrix(N, n, inverse, condition);
        EXPECT_TRUE(same(condition, expectedCondition)) << round;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                EXPECT_TRUE(same(inverse[std::size_t(i)][std::size_t(j)],
                                 expected[std::size_t(i)][std::size_t(j)]))
                    << round << ": " << i << "," << j;
    }
}

// The condition a fit reports is estimated from its elimination; against the one of the full
// inverse it is a lower bound and close to it, wherever both are accurate (an inverse of a
// condition near 1/eps has no correct digits to compare with).
TEST(EstimateCondition, CloseBelowTheConditionOfTheInverse) {
    const std::vector<FunctionForm> forms = {
        Form({"X2", "1", "X1"}),
        Form({"X2", "1", "X1", "X1^2", "X1^3"}),
        Form({"X2", "1", "X1", "X1^2", "X1^3", "X1^4", "X1^5", "X1^6"}),
        Form({"X2", "SIN(X1)", "COS(X1)", "EXP(X1)", "X1*LN(X1+2)", "1/(X1+2)"}),
        Form({"X2", "X1", "X1^7"}),
    };
    std::vector<std::vector<Real>> rows;
    for (int i = 0; i < 40; ++i) {
        const Real x = Real(i) / 8 - 1;
        rows.push_back({x, 1 + x / 2 + std::cos(Real(5 * i))});
    }
    for (const FunctionForm& form : forms) {
        Fixture f;
        SetData(f.state.data.dataTable, rows);
        ASSERT_TRUE(f.fit(form)) << form[1];
        const FitResult& r = f.state.fit.fitResult;
        TermMatrix inverse{};
        Real exact = 0;
        InvertNormalMatrix(r.normalMatrix, f.state.form.termCount, inverse, exact);
        ASSERT_LT(exact, 1e12) << form[1];
        EXPECT_LE(r.condition, exact * (1 + 1e-9L)) << form[1];
        EXPECT_GE(r.condition, exact / 3) << form[1];
    }
}

// The same fit by both solvers on tame data: the same coefficients within rounding, the same
// result text statistics, and a condition that is about the square root of the other's.
TEST(QrSolver, AgreesWithTheNormalEquations) {
    std::vector<std::vector<Real>> rows;
    for (int i = 0; i < 25; ++i) {
        const Real x = Real(i) / 4;
        rows.push_back({x, 3 - 2 * x + Real(0.5) * x * x + Real(0.01) * std::sin(Real(7 * i))});
    }
    Fixture normal, qr;
    SetData(normal.state.data.dataTable, rows);
    SetData(qr.state.data.dataTable, rows);
    ASSERT_TRUE(normal.fit(Form({"X2", "1", "X1", "X1^2"})));
    ASSERT_TRUE(qr.fit(Form({"X2", "1", "X1", "X1^2"}), FitSolver::Qr));
    EXPECT_TRUE(qr.ui.messages.empty());
    const FitResult &a = normal.state.fit.fitResult, &b = qr.state.fit.fitResult;
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(double(a.coefficients[std::size_t(i)]), double(b.coefficients[std::size_t(i)]),
                    1e-15);
    EXPECT_NEAR(double(a.sumSquaredErrors), double(b.sumSquaredErrors), 1e-18);
    const TermMatrix inverseA = NormalInverseOf(a, 3), inverseB = NormalInverseOf(b, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(double(inverseA[std::size_t(i)][std::size_t(j)]),
                        double(inverseB[std::size_t(i)][std::size_t(j)]),
                        1e-12 * std::fabs(double(inverseA[std::size_t(i)][std::size_t(j)])));
    EXPECT_GT(b.condition, 1);
    EXPECT_LT(b.condition, a.condition);
    EXPECT_EQ(ConditionWarning(a), "");
    EXPECT_EQ(ConditionWarning(b), "");
}

// The term 0*X1 gives a column of zeros, for which no coefficient is determined. The QR solver
// must report this with the same message and mark the fit as abandoned.
TEST(QrSolver, RefusesAZeroColumnAsTheNormalEquationsDo) {
    Fixture f;
    SetData(f.state.data.dataTable, {{1, 2}, {2, 4}, {3, 7}, {4, 8}});
    EXPECT_FALSE(f.fit(Form({"X2", "1", "0*X1", "X1"}), FitSolver::Qr));
    EXPECT_TRUE(f.state.fit.fitAbandoned);
    EXPECT_EQ(f.ui.texts(), std::vector<std::string>{NoSolution});
    // One term that is 0 everywhere.
    f.ui.messages.clear();
    // The messages were cleared before this fit because the whole list is compared; the first
    // refusal would otherwise still be in it.
    EXPECT_FALSE(f.fit(Form({"X2", "0*X1"}), FitSolver::Qr));
    EXPECT_EQ(f.ui.texts(), std::vector<std::string>{NoSolution});
}

// A straight line through six points: every statistic has its closed form.
TEST(FitStatistics, StraightLineAsInTheTextbook) {
    // By hand: the mean of y is 7.05 and the line is y = 2.02 x - 0.02, with a sum of squares of
    // 0.128. Sigma is then sqrt(0.128 / 4), about 0.179.
    const Real x[] = {1, 2, 3, 4, 5, 6};
    const Real y[] = {2.1L, 3.9L, 6.2L, 7.8L, 10.1L, 12.2L};
    std::vector<std::vector<Real>> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back({x[i], y[i]});
    for (const FitSolver solver : {FitSolver::NormalEquations, FitSolver::Qr}) {
        SCOPED_TRACE(solver == FitSolver::Qr ? "qr" : "normal");
        Fixture f;
        SetData(f.state.data.dataTable, rows);
        ASSERT_TRUE(f.fit(Form({"X2", "1", "X1"}), solver));
        const FitResult& r = f.state.fit.fitResult;
        const FitStatistics s = f.statistics();
        // Six records, the mean of x, and the sum of its squared deviations: 2 * (2.5² + 1.5² +
        // 0.5²) = 17.5.
        const Real m = 6, xm = 3.5L, sxx = 17.5L;
        Real ym = 0, syy = 0;
        for (Real v : y)
            ym += v / m;
        for (Real v : y)
            syy += (v - ym) * (v - ym);
        // Taken from the fit itself, so the checks below test the statistics derived from it and
        // not the sum again. The divisor 4 is six records less two terms.
        const Real sse = r.sumSquaredErrors;
        const Real sigma = std::sqrt(sse / 4);
        // The 97.5 % point of Student's t with 4 degrees of freedom, for two-sided 95 % intervals.
        // The closed form p4 confirms it further down.
        const Real t975 = 2.7764451051977943036L;
        EXPECT_EQ(s.degreesOfFreedom, 4);
        EXPECT_TRUE(s.constantTerm);
        EXPECT_NEAR(double(s.residualStandardError), double(sigma), 1e-15);
        EXPECT_NEAR(double(s.tQuantile), double(t975), 1e-15);
        const Real seSlope = sigma / std::sqrt(sxx);
        const Real seIntercept = sigma * std::sqrt(1 / m + xm * xm / sxx);
        // The indices follow the form: 1 is the constant term, hence the intercept, and 2 is the
        // slope.
        const CoefficientStatistics &a = s.coefficients[1], &b = s.coefficients[2];
        EXPECT_NEAR(double(a.standardError / seIntercept), 1, 1e-14);
        EXPECT_NEAR(double(b.standardError / seSlope), 1, 1e-14);
        EXPECT_NEAR(double(b.t), double(r.coefficients[2] / seSlope), 1e-10);
        EXPECT_NEAR(double(b.low), double(r.coefficients[2] - t975 * seSlope), 1e-14);
        EXPECT_NEAR(double(b.high), double(r.coefficients[2] + t975 * seSlope), 1e-14);
        EXPECT_NEAR(double(s.covariance[1][2]), double(-xm * sigma * sigma / sxx), 1e-15);
        EXPECT_NEAR(double(s.rSquared), double(1 - sse / syy), 1e-15);
        EXPECT_NEAR(double(s.adjustedRSquared), double(1 - (sse / 4) / (syy / 5)), 1e-15);
        // One regressor: F is the slope's t squared and has the slope's p value.
        EXPECT_EQ(s.fNumeratorDegrees, 1);
        EXPECT_NEAR(double(s.f / (b.t * b.t)), 1, 1e-14);
        EXPECT_NEAR(double(s.fP / b.p), 1, 1e-9);
        // Student's t with 4 degrees of freedom in closed form.
        const auto p4 = [](Real t) {
            // The slope's t is about 47 and its p value tiny, so that one is compared as a ratio;
            // an absolute tolerance would let almost anything pass. The intercept's t is about
            // -0.12 and its p value about 0.9, where an absolute tolerance serves.
            const Real q = 1 + t * t / 4;
            const Real cdf = Real(0.5) + Real(0.375) * (t / std::sqrt(q)) * (1 - t * t / (12 * q));
            return 2 * (1 - cdf);
        };
        EXPECT_NEAR(double(b.p / p4(std::fabs(b.t))), 1, 1e-9);
        EXPECT_NEAR(double(a.p), double(p4(std::fabs(a.t))), 1e-15);
        EXPECT_NEAR(double(p4(t975)), 0.05, 1e-15);

        // The intervals at x0 = 10.
        std::array<Real, MaxTerms + 1> t{};
        // The values of the terms at x0, not x0 itself: 1 for the constant term and 10 for X1.
        t[1] = 1;
        t[2] = 10;
        const ValueIntervals v = IntervalsAt(s, r, t);
        const Real fit = r.coefficients[1] + r.coefficients[2] * 10;
        // Under the root stands 1/6 + 6.5²/17.5, about 2.58; the prediction adds 1 for the scatter
        // of a single new value. Around 20.18 this gives about 0.80 to each side for the
        // confidence interval and 0.94 for the prediction.
        const Real ci = t975 * sigma * std::sqrt(1 / m + (10 - xm) * (10 - xm) / sxx);
        const Real pi = t975 * sigma * std::sqrt(1 + 1 / m + (10 - xm) * (10 - xm) / sxx);
        EXPECT_NEAR(double(v.value), double(fit), 1e-14);
        EXPECT_NEAR(double(v.confidenceLow), double(fit - ci), 1e-13);
        EXPECT_NEAR(double(v.confidenceHigh), double(fit + ci), 1e-13);
        EXPECT_NEAR(double(v.predictionLow), double(fit - pi), 1e-13);
        EXPECT_NEAR(double(v.predictionHigh), double(fit + pi), 1e-13);
    }
}

TEST(FitStatistics, WithoutAConstantTermOrDegreesOfFreedom) {
    Fixture f;
    SetData(f.state.data.dataTable, {{1, 2.1L}, {2, 3.9L}, {3, 6.2L}});
    ASSERT_TRUE(f.fit(Form({"X2", "X1"})));
    FitStatistics s = f.statistics();
    EXPECT_FALSE(s.constantTerm);
    Real syy = 0;
    // Squares of y itself, without subtracting the mean: with no constant term, R² is measured
    // from 0.
    for (Real v : {2.1L, 3.9L, 6.2L})
        syy += v * v;
    // About 0, as for a fit through the origin.
    EXPECT_NEAR(double(s.rSquared), double(1 - f.state.fit.fitResult.sumSquaredErrors / syy),
                1e-15);
    EXPECT_EQ(s.fNumeratorDegrees, 1);
    EXPECT_EQ(s.degreesOfFreedom, 2);

    // As many terms as records: nothing is left to estimate the scatter.
    ASSERT_TRUE(f.fit(Form({"X2", "1", "X1", "X1^2"})));
    s = f.statistics();
    // Three terms pass through three records, so the residual variance would be 0 over 0. What
    // depends on it must be NaN, not a number that looks like a perfect result.
    EXPECT_EQ(s.degreesOfFreedom, 0);
    EXPECT_TRUE(std::isnan(s.residualStandardError));
    EXPECT_TRUE(std::isnan(s.coefficients[1].p));
    EXPECT_TRUE(std::isnan(s.f));
    EXPECT_TRUE(std::isnan(s.fP));

    // Only a constant term: no F.
    ASSERT_TRUE(f.fit(Form({"X2", "1"})));
    s = f.statistics();
    // The constant fits the mean, so the residual sum equals the total sum about the mean and R²
    // is 0. No regressor is left for F to test, though 2 degrees of freedom remain.
    EXPECT_EQ(s.fNumeratorDegrees, 0);
    EXPECT_TRUE(std::isnan(s.f));
    EXPECT_NEAR(double(s.rSquared), 0, 1e-15);
}

TEST(FitStatistics, ConstantTermsNameNoVariable) {
    // Letters alone do not make a variable: the X in EXP and the constants PI and E must not count
    // as one.
    for (const char* t : {"1", "2.5", "PI", "EXP(1)", "SQR(E)"})
        EXPECT_TRUE(IsConstantTerm(t)) << t;
    // X1^0 is 1 in value but names X1. The decision rests on the text of the term, not on what it
    // evaluates to.
    for (const char* t : {"X1", "EXP(X1)", "2*X10", "X1^0"})
        EXPECT_FALSE(IsConstantTerm(t)) << t;
}

} // namespace
} // namespace zor
