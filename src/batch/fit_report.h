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
    const std::vector<Text>* columns = nullptr;     // a header's names of X1.. (CP437)
    std::string file;                               // a batch's data file; empty otherwise
    bool oneLine = false;                           // JSON Lines: the object on one line
};

// The report as one JSON object in UTF-8, ending in a line break.
std::string JsonText(const JsonReport& report);

// A JSON number that reads back as the extended value (21 significant digits); null for a
// value that is not finite.
std::string JsonNumber(Real x);
// A file name (UTF-8, or taken as CP437 where it is not) as a JSON string.
std::string JsonFileName(const std::string& name);
// Why a run with --json computed no result, for stdout in place of the report.
struct JsonError {
    std::string message;     // the error messages, UTF-8, lines separated by "\n"
    std::string file;        // the file they are about, as named; empty for none
    std::optional<int> code; // the evaluation error's code, where one ended the fit
    int record = 0;          // the record it ended at, and the line that record began on;
    int line = 0;            // 0 where unknown
    int status = 0;          // the exit status
};
std::string JsonErrorText(const JsonError& error);

} // namespace zor::batch
