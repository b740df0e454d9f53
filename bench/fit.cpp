// One complete fit (evaluation, set-up, solution, statistics) through the engine against a
// hand-written long double program that computes the same design values directly and solves
// with the same elimination; ratios at the end.
#include "fit/fit.h"
#include "fit/statistics.h"
#include "state/program_state.h"

#include <benchmark/benchmark.h>

#include "fit_data.h"
#include "ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

using zor::Real;
using zor::bench::FillData;
using zor::bench::FormOf;
using zor::bench::NullUi;
using zor::bench::Records;
using zor::bench::Term20;

Real HandTerm20(int k, const Real* v) {
    if (k == 1) return 1;
    const Real x = v[k - 2];
    switch (k % 4) {
    case 0:
        return x;
    case 1:
        return x * x;
    case 2:
        return std::sin(x);
    default:
        return std::log(x);
    }
}

struct Subject {
    const char* name;
    int terms;
};
const Subject subjects[] = {{"250x20", 20}, {"250x4", 4}};

// The fit, with the solver given, and with the statistics of zorfit --stats after it.
template <zor::FitSolver Solver, bool Statistics>
void Engine(benchmark::State& bs, const Subject* s) {
    zor::ProgramState state;
    FillData(state.data.dataTable);
    state.fit.solver = Solver;
    NullUi ui;
    const zor::FunctionForm form = FormOf(s->terms);
    for (auto _ : bs) {
        state.form.workingForm = form;
        const zor::EvalError error = zor::ComputeFit(state.fitContext(ui));
        if (error != 0 || !state.fit.fitResult.computed) bs.SkipWithError("fit failed");
        benchmark::DoNotOptimize(state.fit.fitResult.variance);
        if constexpr (Statistics) {
            const zor::FitStatistics statistics =
                zor::ComputeFitStatistics(state.data.dataTable, state.form, state.fit.fitResult);
            benchmark::DoNotOptimize(statistics.fP);
        }
    }
}

// The same fit written out: design values, symmetric set-up, complete pivoting with the
// scaling of all rows and the negated elimination, back substitution, residuals.
struct Hand {
    Real t[Records + 1][zor::MaxTerms + 1];
    Real y[Records + 1];
    Real N[zor::MaxTerms + 1][zor::MaxTerms + 2];
    Real a[zor::MaxTerms + 1];
    Real variance;

    bool run(const zor::DataTable& table, int n) {
        const int m = Records;
        for (int d = 1; d <= m; ++d) {
            const Real* v = table.record(d).values.data();
            if (n == 4) {
                const Real x = v[0];
                t[d][1] = 1;
                t[d][2] = x;
                t[d][3] = x * x;
                t[d][4] = x * x * x;
                y[d] = v[1];
            } else {
                for (int k = 1; k <= n; ++k)
                    t[d][k] = HandTerm20(k, v);
                y[d] = v[19];
            }
        }
        for (int p = 1; p <= n; ++p) {
            for (int r = 1; r <= n; ++r) {
                Real sum = 0;
                for (int d = 1; d <= m; ++d)
                    sum += t[d][r] * t[d][p];
                N[p][r] = sum;
            }
            Real sum = 0;
            for (int d = 1; d <= m; ++d)
                sum += y[d] * t[d][p];
            N[p][n + 1] = sum;
        }
        int perm[zor::MaxTerms + 1];
        for (int i = 1; i <= n; ++i)
            perm[i] = i;
        for (int k = 1; k < n; ++k) {
            Real max = 0;
            int pr = k, pc = k;
            for (int i = k; i <= n; ++i)
                for (int j = k; j <= n; ++j)
                    if (std::fabs(N[i][j]) > std::fabs(max)) max = N[i][j], pr = i, pc = j;
            if (max == 0) return false;
            for (int j = 1; j <= n + 1; ++j)
                std::swap(N[k][j], N[pr][j]);
            std::swap(perm[k], perm[pc]);
            for (int i = 1; i <= n; ++i)
                std::swap(N[i][k], N[i][pc]);
            for (int i = k; i <= n; ++i)
                for (int j = k; j <= n + 1; ++j)
                    N[i][j] /= max;
            for (int i = k + 1; i <= n; ++i) {
                const Real u = N[i][k], w = N[k][k];
                for (int j = 1; j <= n + 1; ++j)
                    N[i][j] = N[k][j] * u - N[i][j] * w;
            }
        }
        if (N[n][n] == 0) return false;
        Real x[zor::MaxTerms + 1];
        x[n] = N[n][n + 1] / N[n][n];
        x[n - 1] = (N[n - 1][n + 1] - x[n] * N[n - 1][n]) / N[n - 1][n - 1];
        for (int i = n - 2; i >= 1; --i) {
            Real s = 0;
            for (int j = i + 1; j <= n - 1; ++j)
                s += N[i][j] * x[j];
            x[i] = ((N[i][n + 1] - s) - x[n] * N[i][n]) / N[i][i];
        }
        for (int i = 1; i <= n; ++i)
            a[perm[i]] = x[i];
        Real squares = 0;
        for (int d = 1; d <= m; ++d) {
            Real s = 0;
            for (int f = 1; f <= n; ++f)
                s += t[d][f] * a[f];
            const Real residual = y[d] - s;
            squares += residual * residual;
        }
        variance = squares / (m - 1);
        return true;
    }
};

void HandFit(benchmark::State& bs, const Subject* s) {
    zor::DataTable table;
    FillData(table);
    static Hand hand;
    for (auto _ : bs) {
        if (!hand.run(table, s->terms)) bs.SkipWithError("no solution");
        benchmark::DoNotOptimize(hand.variance);
    }
}

// The set-up alone, with the range check decided once and with a check for every product.
template <bool Fast> void SetUp(benchmark::State& bs, const Subject* s) {
    zor::ProgramState state;
    FillData(state.data.dataTable);
    NullUi ui;
    state.form.workingForm = FormOf(s->terms);
    zor::ComputeFit(state.fitContext(ui));
    for (auto _ : bs) {
        bool abandoned = false;
        const bool ok =
            Fast ? zor::BuildNormalEquations(state.fit.normalMatrix, state.data.dataTable, s->terms,
                                             ui, abandoned)
                 : zor::BuildNormalEquationsChecked(state.fit.normalMatrix, state.data.dataTable,
                                                    s->terms, ui, abandoned);
        benchmark::DoNotOptimize(ok);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const Subject& s : subjects) {
        using zor::FitSolver;
        benchmark::RegisterBenchmark((std::string("zor/") + s.name).c_str(),
                                     Engine<FitSolver::NormalEquations, false>, &s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("stats/") + s.name).c_str(),
                                     Engine<FitSolver::NormalEquations, true>, &s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("qr/") + s.name).c_str(),
                                     Engine<FitSolver::Qr, false>, &s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("hand/") + s.name).c_str(), HandFit, &s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("setup-once/") + s.name).c_str(), SetUp<true>, &s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("setup-each/") + s.name).c_str(), SetUp<false>,
                                     &s)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-8s %10s %14s %26s %18s %12s\n", "fit", "zor/hand", "zor us",
                "set-up checked each/once", "with --stats/plain", "qr/normal");
    for (const Subject& s : subjects) {
        const auto get = [&](const char* kind) {
            const auto it = reporter.nanoseconds.find(std::string(kind) + "/" + s.name);
            return it == reporter.nanoseconds.end() ? 0.0 : it->second;
        };
        const double zor = get("zor"), hand = get("hand"), once = get("setup-once"),
                     each = get("setup-each"), stats = get("stats"), qr = get("qr");
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("%-8s %10.2f %14.1f %26.2f %18.3f %12.2f\n", s.name, ratio(zor, hand),
                    zor / 1000, ratio(each, once), ratio(stats, zor), ratio(qr, zor));
    }
    benchmark::Shutdown();
    return 0;
}
