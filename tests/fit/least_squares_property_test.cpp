// The defining property of a least-squares solution, for every solver and data storage: the
// residual is orthogonal to the columns of the design, A^T (b - A x) = 0 within rounding.
// And the solvers' entry checks on the number of terms.
#include "fit/fit.h"
#include "state/program_state.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace zor {
namespace {

using test::RecordingUi;

struct Problem {
    FunctionForm form;
    int n = 0;                              // terms
    std::vector<std::vector<Real>> columns; // the design values the test expects, per term
    std::vector<Real> b;                    // the function values
};

// A well-posed problem from a seed: the constant, independent variables of different scales
// and one product of two of them as terms, noisy function values, two to three times as many
// records as terms. Every value goes into the table as the storage keeps it, and the test's
// own design is formed from what the table holds.
Problem MakeProblem(unsigned seed, DataTable& table) {
    static constexpr int kTerms[] = {1, 2, 3, 4, 6, 9, 13, 20};
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(-1, 1);
    Problem p;
    p.n = kTerms[seed % std::size(kTerms)];
    const int m = 2 * p.n + 3 + int(random() % unsigned(p.n + 1));
    // X1..X(n-1) are the variables of the terms (at least one, for a valid table), the last
    // variable the function value.
    const int variables = std::max(p.n, 2);
    p.form[0] = "X" + std::to_string(variables);
    p.form[1] = "1";
    for (int f = 2; f <= p.n; ++f)
        p.form[std::size_t(f)] = "X" + std::to_string(f - 1);
    const bool product = p.n >= 4;
    if (product) p.form[std::size_t(p.n)] = "X1*X2";

    std::vector<Real> scale(static_cast<std::size_t>(variables));
    for (Real& s : scale)
        s = std::ldexp(Real(1), int(random() % 9) - 4) * Real(1 + uniform(random) / 2);
    std::vector<Real> truth(static_cast<std::size_t>(p.n));
    for (Real& t : truth)
        t = Real(uniform(random)) * 10;
    std::vector<std::vector<Real>> records;
    p.columns.resize(std::size_t(p.n));
    for (int d = 1; d <= m; ++d) {
        std::vector<Real> values(static_cast<std::size_t>(variables));
        for (int v = 0; v < variables - 1; ++v)
            EXPECT_TRUE(StoreDataValue(table.storage,
                                       scale[std::size_t(v)] * Real(1.5 + uniform(random)),
                                       values[std::size_t(v)]));
        std::vector<Real> row(static_cast<std::size_t>(p.n));
        row[0] = 1;
        for (int f = 2; f <= p.n; ++f)
            row[std::size_t(f - 1)] = values[std::size_t(f - 2)];
        if (product) row[std::size_t(p.n - 1)] = values[0] * values[1];
        Real y = Real(uniform(random)) / 10;
        for (int f = 0; f < p.n; ++f)
            y += truth[std::size_t(f)] * row[std::size_t(f)];
        EXPECT_TRUE(StoreDataValue(table.storage, y, values.back()));
        p.b.push_back(values.back());
        for (int f = 0; f < p.n; ++f)
            p.columns[std::size_t(f)].push_back(row[std::size_t(f)]);
        records.push_back(values);
    }
    test::SetData(table, records);
    return p;
}

Real Dot(const std::vector<Real>& u, const std::vector<Real>& v) {
    Real s = 0;
    for (std::size_t i = 0; i < u.size(); ++i)
        s += u[i] * v[i];
    return s;
}

using Variant = std::tuple<FitSolver, DataStorage, unsigned>;

class ResidualOrthogonality : public ::testing::TestWithParam<Variant> {};

TEST_P(ResidualOrthogonality, ResidualIsOrthogonalToEveryColumn) {
    const auto [solver, storage, seed] = GetParam();
    ProgramState state;
    RecordingUi ui;
    state.data.dataTable.storage = storage;
    const Problem p = MakeProblem(seed, state.data.dataTable);
    state.fit.solver = solver;
    state.form.enteredForm = p.form;
    state.form.workingForm = p.form;
    ASSERT_EQ(ComputeFit(state.fitContext(ui)), 0);
    ASSERT_TRUE(state.fit.fitResult.computed) << (ui.messages.empty() ? "" : ui.messages[0].text);
    EXPECT_TRUE(ui.messages.empty());

    const auto& a = state.fit.fitResult.coefficients;
    std::vector<Real> residual = p.b;
    for (std::size_t d = 0; d < residual.size(); ++d)
        for (int f = 0; f < p.n; ++f)
            residual[d] -= p.columns[std::size_t(f)][d] * a[std::size_t(f + 1)];
    Real orthogonal = 0, rightHandSide = 0;
    for (int f = 0; f < p.n; ++f) {
        orthogonal += std::pow(Dot(p.columns[std::size_t(f)], residual), 2);
        rightHandSide += std::pow(Dot(p.columns[std::size_t(f)], p.b), 2);
    }
    // Noise keeps the residual itself well away from zero, so only its direction can pass.
    ASSERT_GT(Dot(residual, residual), 1e-10L * Dot(p.b, p.b) / Real(p.b.size()));
    // Extended arithmetic stays below 1e-18 on these problems; the same coefficients rounded
    // to double mostly do not reach 1e-17.
    EXPECT_LT(std::sqrt(orthogonal), 1e-17L * std::sqrt(rightHandSide))
        << "terms " << p.n << ", records " << p.b.size();
}

INSTANTIATE_TEST_SUITE_P(
    SolversStoragesAndSeeds, ResidualOrthogonality,
    ::testing::Combine(::testing::Values(FitSolver::NormalEquations, FitSolver::Qr),
                       ::testing::Values(DataStorage::Extended, DataStorage::Single),
                       ::testing::Range(1u, 17u)),
    [](const ::testing::TestParamInfo<Variant>& info) {
        return std::string(std::get<0>(info.param) == FitSolver::Qr ? "Qr" : "Normal") +
               (std::get<1>(info.param) == DataStorage::Single ? "Float" : "Extended") + "Seed" +
               std::to_string(std::get<2>(info.param));
    });

// A number of terms outside 1..MaxTerms is the caller's fault: every solver's entry stops a
// debug build at it instead of reading beyond its matrices.
TEST(LeastSquaresDeathTest, TermCountOutsideOneToMaxTermsStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    NormalMatrix matrix{};
    DesignColumns design;
    FitResult result;
    RecordingUi ui;
    bool abandoned = false;
    for (int n : {0, -1, MaxTerms + 1}) {
        SCOPED_TRACE(n);
        EXPECT_DEATH(NormalSums{n}, "check failed: 1 <= n && n <= MaxTerms");
        EXPECT_DEATH(SolveNormalEquations(matrix, n, result.coefficients, ui, abandoned),
                     "check failed: 1 <= n && n <= MaxTerms");
        EXPECT_DEATH(SolveByQr(design, n, result, ui, abandoned),
                     "check failed: 1 <= n && n <= MaxTerms");
    }
#endif
}

} // namespace
} // namespace zor
