// One complete fit (evaluation, set-up, solution, statistics) through the engine against a
// hand-written long double program that computes the same design values with the C library
// and solves with the same elimination; ratios at the end, with the goals of P20 (the powers
// X1^0..X1^19) and M20 (20 mixed terms).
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
using zor::bench::NullUi;
using zor::bench::Records;

struct Subject {
    const char* name;
    int terms;
    // The form of 20 terms, or the start form for 4.
    zor::bench::Model model;
};
const Subject subjects[] = {{"P20", 20, zor::bench::Model::P20},
                            {"M20", 20, zor::bench::Model::M20},
                            {"250x4", 4, zor::bench::Model::P20}};

zor::FunctionForm FormOf(const Subject* s) {
    return s->terms == 4 ? zor::bench::FormOf(4) : zor::bench::FormOf(s->model);
}

// The fit, with the solver given, and with the statistics of zorfit --stats after it.
template <zor::FitSolver Solver, bool Statistics>
void Engine(benchmark::State& bs, const Subject* s) {
    zor::ProgramState state;
    FillData(state.data.dataTable);
    state.fit.solver = Solver;
    NullUi ui;
    const zor::FunctionForm form = FormOf(s);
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

    bool run(const zor::DataTable& table, const Subject* s) {
        const int n = s->terms;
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
                zor::bench::HandTerms(s->model, v, &t[d][1]);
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
        if (!hand.run(table, s)) bs.SkipWithError("no solution");
        benchmark::DoNotOptimize(hand.variance);
    }
}

// The set-up alone, with the range check decided once and with a check for every product.
template <bool Fast> void SetUp(benchmark::State& bs, const Subject* s) {
    zor::ProgramState state;
    FillData(state.data.dataTable);
    NullUi ui;
    state.form.workingForm = FormOf(s);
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
    InitializeWithRepetitions(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-8s %10s %10s %26s %18s %12s\n", "fit", "zor us", "hand us",
                "set-up checked each/once", "with --stats/plain", "qr/normal");
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    for (const Subject& s : subjects) {
        const auto get = [&](const char* kind) {
            return reporter.get(std::string(kind) + "/" + s.name);
        };
        std::printf("%-8s %10.1f %10.1f %26.2f %18.3f %12.2f\n", s.name, get("zor") / 1000,
                    get("hand") / 1000, ratio(get("setup-each"), get("setup-once")),
                    ratio(get("stats"), get("zor")), ratio(get("qr"), get("zor")));
    }
    std::puts("");
    for (const Subject& s : subjects) {
        if (s.terms != 20) continue;
        zor::ProgramState state;
        FillData(state.data.dataTable);
        NullUi ui;
        const zor::FunctionForm form = FormOf(&s);
        zor::DataTable table;
        FillData(table);
        static Hand hand;
        const std::string what = std::string("complete fit ") + s.name + ", zor / hand-written";
        PrintGoal(what.c_str(),
                  PairedRatio(
                      [&] {
                          state.form.workingForm = form;
                          zor::ComputeFit(state.fitContext(ui));
                          benchmark::DoNotOptimize(state.fit.fitResult.variance);
                      },
                      [&] {
                          hand.run(table, &s);
                          benchmark::DoNotOptimize(hand.variance);
                      }),
                  2);
    }
    benchmark::Shutdown();
    return 0;
}
