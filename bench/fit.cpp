// One complete fit (evaluation, set-up, solution, statistics) through the engine against the
// tuned long double fit of bench/tuned_fit.h, the floor; ratios at the end, with the goals of
// P20 (the powers X1^0..X1^19) and M20 (20 mixed terms). The hand-written fit with the same
// elimination as the engine (bench/hand_fit.h) stays beside it: its ratio shows what the
// elimination itself costs.
#include "fit/fit.h"
#include "fit/statistics.h"
#include "state/program_state.h"

#include <benchmark/benchmark.h>

#include "fit_data.h"
#include "ratio_reporter.h"
#include "tuned_fit.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using zor::Real;
using zor::bench::FillData;
using zor::bench::NullUi;
using zor::bench::Records;

// Times complete fits by the engine and by hand::Fit on the same generated records, and the
// engine's set-up step alone in two variants. Each subject selects a form for the engine and the
// matching model for the hand-written program, and the two choices must agree or the times compare
// different problems. main registers every kind under the name kind/name, runs them all, then
// reads the times back by those names for the table. The subjects with 20 terms are finally
// measured again through PairedRatio against their goal.
struct Subject {
    const char* name;
    int terms;
    // The form of 20 terms, or the start form for 4.
    zor::bench::Model model;
};
const Subject subjects[] = {{"P20", 20, zor::bench::Model::P20},
                            {"M20", 20, zor::bench::Model::M20},
                            {"250x4", 4, zor::bench::Model::P20}};

// Four terms mean the start form, whatever the model says: 250x4 carries P20 only to fill the
// field. HandModel makes the same test and has to change along with this one.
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
            const zor::FitStatistics statistics = zor::ComputeFitStatistics(
                state.data.dataTable.recordCount, state.form, state.fit.fitResult);
            benchmark::DoNotOptimize(statistics.fP);
        }
    }
}

// The records' values, as the hand-written fit reads them.
struct HandRecords {
    const Real* values[Records];
    explicit HandRecords(const zor::DataTable& table) {
        for (int d = 1; d <= Records; ++d)
            values[d - 1] = table.row(d);
    }
};

hand::Model HandModel(const Subject* s) {
    return s->terms == 4 ? hand::Model::Start : s->model;
}

// A hand-written fit: hand::Fit (the same elimination as ZOR's) or hand::TunedFit (the floor).
template <class Fit> void HandWritten(benchmark::State& bs, const Subject* s) {
    zor::DataTable table;
    FillData(table);
    const HandRecords records(table);
    static Fit fit;
    for (auto _ : bs) {
        if (!fit.run(records.values, Records, HandModel(s))) bs.SkipWithError("no solution");
        benchmark::DoNotOptimize(fit.variance);
    }
}

// The complete fit of zorfit --stats should stay within this of the tuned floor; the spread
// of the ratio between runs on the shared machine is in bench/README.md.
constexpr double kFitGoal = 1.5;

// The set-up alone, with the range check decided once a record and with a check for every
// product, over the design values of the fit.
template <bool Fast> void SetUp(benchmark::State& bs, const Subject* s) {
    zor::ProgramState state;
    FillData(state.data.dataTable);
    NullUi ui;
    state.form.workingForm = FormOf(s);
    zor::ComputeFit(state.fitContext(ui));
    const int n = state.form.termCount;
    std::vector<std::array<Real, zor::MaxTerms + 1>> design(Records);
    for (int d = 1; d <= Records; ++d)
        zor::EvaluateRecord(state.fitContext(ui), state.data.dataTable.row(d), zor::MaxValues, 0, 0,
                            design[std::size_t(d - 1)].data(),
                            design[std::size_t(d - 1)][std::size_t(n)]);
    for (auto _ : bs) {
        zor::NormalSums sums(n);
        for (const auto& t : design)
            Fast ? sums.add(t.data(), t[std::size_t(n)])
                 : sums.addChecked(t.data(), t[std::size_t(n)]);
        sums.store(state.fit.normalMatrix);
        benchmark::DoNotOptimize(state.fit.normalMatrix);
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
        benchmark::RegisterBenchmark((std::string("hand/") + s.name).c_str(),
                                     HandWritten<hand::Fit>, &s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("tuned/") + s.name).c_str(),
                                     HandWritten<hand::TunedFit>, &s)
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
    std::printf("\n%-8s %10s %10s %10s %26s %18s %12s\n", "fit", "zor us", "hand us", "tuned us",
                "set-up checked each/once", "with --stats/plain", "qr/normal");
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    for (const Subject& s : subjects) {
        const auto get = [&](const char* kind) {
            return reporter.get(std::string(kind) + "/" + s.name);
        };
        std::printf("%-8s %10.1f %10.1f %10.1f %26.2f %18.3f %12.2f\n", s.name, get("zor") / 1000,
                    get("hand") / 1000, get("tuned") / 1000,
                    ratio(get("setup-each"), get("setup-once")), ratio(get("stats"), get("zor")),
                    ratio(get("qr"), get("zor")));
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
        const HandRecords records(table);
        static hand::Fit fit;
        static hand::TunedFit tuned;
        const auto engine = [&] {
            state.form.workingForm = form;
            zor::ComputeFit(state.fitContext(ui));
            benchmark::DoNotOptimize(state.fit.fitResult.variance);
        };
        const double sameElimination = PairedRatio(engine, [&] {
            fit.run(records.values, Records, HandModel(&s));
            benchmark::DoNotOptimize(fit.variance);
        });
        std::printf("complete fit %s, zor / hand-written with the same elimination: %.2f\n", s.name,
                    sameElimination);
        // The term values alone: every term and the function value of all records through
        // the column evaluator (into columns of their own), against the tuned fit's loop that
        // forms the same values record by record (powers by one product each) into its columns.
        std::vector<std::vector<Real>> columns;
        int evaluated = 0;
        static Real t[zor::MaxTerms + 1][Records];
        const double terms = PairedRatio(
            [&] {
                zor::EvaluateDesignColumns(state.data.dataTable, state.form, columns, evaluated);
                benchmark::DoNotOptimize(columns[0][0]);
            },
            [&] {
                Real row[zor::MaxTerms];
                for (int d = 0; d < Records; ++d) {
                    hand::TermValues(HandModel(&s), records.values[d], row);
                    for (int f = 0; f < zor::MaxTerms; ++f)
                        t[f][d] = row[f];
                    t[zor::MaxTerms][d] = records.values[d][19];
                }
                benchmark::DoNotOptimize(t[0][0]);
            });
        std::printf("term values %s, zor / tuned floor's loop: %.2f\n", s.name, terms);
        const std::string what = std::string("complete fit ") + s.name + ", zor / tuned floor";
        PrintGoal(what.c_str(),
                  PairedRatio(engine,
                              [&] {
                                  tuned.run(records.values, Records, HandModel(&s));
                                  benchmark::DoNotOptimize(tuned.variance);
                              }),
                  kFitGoal);
    }
    benchmark::Shutdown();
    return 0;
}
