#pragma once
// Console output as usual, plus each benchmark's time per iteration in nanoseconds, so that a
// program can print the ratios between its benchmarks at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // CPU time by default: a process the shared machine runs meanwhile does not count. Real
    // time where a benchmark waits for a terminal or a child.
    explicit RatioReporter(bool realTime = false) : realTime_(realTime) {}
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median, which comes after the single runs, is kept.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            if (run.iterations > 0)
                nanoseconds[run.run_name.str()] =
                    (realTime_ ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Nanoseconds of a benchmark, 0 when it did not run.
    double get(const std::string& name) const {
        const auto it = nanoseconds.find(name);
        return it == nanoseconds.end() ? 0.0 : it->second;
    }

  private:
    bool realTime_;
};

// benchmark::Initialize with repetitions in random order, of which the reporter keeps the
// medians: the machines are shared and noisy. Flags given on the command line come later and
// win.
inline void InitializeWithRepetitions(int argc, char** argv, int repetitions = 9) {
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    texts = {"--benchmark_repetitions=" + std::to_string(repetitions),
             "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.05",
             "--benchmark_display_aggregates_only=true"};
    args = {argv[0]};
    for (std::string& t : texts)
        args.push_back(t.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
}

// CPU seconds of this thread.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The median over rounds of a() / b(), two times measured back to back in alternating order:
// the two meet the same machine, whatever its clock and its other work do meanwhile.
template <class A, class B> double MedianOfRatios(A&& a, B&& b, int rounds) {
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double ta = 0, tb = 0;
        if (r % 2 == 0) {
            ta = a();
            tb = b();
        } else {
            tb = b();
            ta = a();
        }
        if (tb > 0) ratios.push_back(ta / tb);
    }
    return Median(ratios);
}

// The median over rounds of time(a) / time(b), each round timing both for about the same
// time. This is the ratio a goal is checked against.
template <class A, class B> double PairedRatio(A&& a, B&& b, int rounds = 41) {
    const auto perCall = [](auto& f, long calls) {
        const double start = ThreadSeconds();
        for (long i = 0; i < calls; ++i)
            f();
        return (ThreadSeconds() - start) / double(calls);
    };
    const auto callsFor = [&](auto& f) {
        long calls = 1;
        while (perCall(f, calls) * double(calls) < 0.002 && calls < (1L << 30))
            calls *= 2;
        return calls;
    };
    const long na = callsFor(a), nb = callsFor(b);
    return MedianOfRatios([&] { return perCall(a, na); }, [&] { return perCall(b, nb); }, rounds);
}

// One line of a goal table: the measured ratio, the goal beside it, and whether it is met.
inline void PrintGoal(const char* what, double ratio, double goal) {
    std::printf("%-44s %8.2f   goal <= %5.2f   %s\n", what, ratio, goal,
                ratio <= 0      ? "not measured"
                : ratio <= goal ? "met"
                                : "MISSED");
}
