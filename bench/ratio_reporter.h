#pragma once
// Console output as usual, plus each benchmark's time per iteration in nanoseconds, so that a
// program can print the ratios between its benchmarks at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median, which comes after the single runs, is kept.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            if (run.iterations > 0)
                nanoseconds[run.run_name.str()] = run.GetAdjustedRealTime() /
                                                  benchmark::GetTimeUnitMultiplier(run.time_unit) *
                                                  1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
