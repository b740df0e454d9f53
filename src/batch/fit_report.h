#pragma once
// What zorfit reports beyond the result text: the statistics in German (--stats), the
// intervals of a single value (--interval) and everything as one JSON object (--json).
#include "fit/fit.h"
#include "fit/function_form.h"
#include "fit/residuals.h"
#include "fit/statistics.h"
#include "fit/verify.h"

#include <optional>
#include <string>
#include <vector>

namespace zor::batch {

struct SingleValueReport {
    std::vector<std::pair<int, Real>> inputs; // variable number, value
    ValueIntervals value;                     // value always, the intervals with `intervals`
    bool intervals = false;
};

struct JsonReport {
    const FormState& form;
    const FitResult& result;
    FitSolver solver;
    int records;
    const FitStatistics* statistics = nullptr;      // with --stats
    const ResidualTable* residuals = nullptr;       // with --residuals
    const VerifiedCoefficients* verified = nullptr; // with --verify
    std::vector<SingleValueReport> singles;         // one for each --single
    std::vector<Text> warnings;                     // CP437
};

// The report as one JSON object in UTF-8, ending in a line break.
std::string JsonText(const JsonReport& report);

} // namespace zor::batch
