#pragma once
// Two programs run as whole processes, back to back, by a benchmark.
#include "ratio_reporter.h"
#include "spawn.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct PairedRuns {
    double ratio = 0;                  // the median of time(a) / time(b)
    double aSeconds = 0, bSeconds = 0; // the median time of each
    long aMaxRssKb = 0, bMaxRssKb = 0; // the largest peak memory of each
};

inline PairedRuns ComparePrograms(const std::vector<std::string>& a,
                                  const std::vector<std::string>& b, int rounds) {
    std::vector<double> as, bs;
    PairedRuns p;
    Spawn(a); // the page cache holds both programs before the rounds
    Spawn(b);
    p.ratio = MedianOfRatios(
        [&] {
            const SpawnRun run = Spawn(a);
            as.push_back(run.seconds);
            p.aMaxRssKb = std::max(p.aMaxRssKb, run.maxRssKb);
            return run.seconds;
        },
        [&] {
            const SpawnRun run = Spawn(b);
            bs.push_back(run.seconds);
            p.bMaxRssKb = std::max(p.bMaxRssKb, run.maxRssKb);
            return run.seconds;
        },
        rounds);
    p.aSeconds = Median(as);
    p.bSeconds = Median(bs);
    return p;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}
