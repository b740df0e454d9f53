#pragma once
// The statistics and residuals of the last fit as zor shows and saves them.
#include "common/types.h"
#include "common/ui.h"
#include "data/data_table.h"
#include "fit/fit.h"
#include "fit/function_form.h"
#include "fit/statistics.h"

#include <string>
#include <string_view>
#include <vector>

namespace zor {

struct StatisticsContext {
    const DataTable& dataTable;
    const FormState& form;
    const FitResult& fitResult;
    FitSolver solver;
    Ui& ui;
    // The fit's design values where it kept them (FitState::design), which the residuals and
    // the proven digits then need not evaluate again.
    const std::vector<std::vector<Real>>* design = nullptr;
};

// False, with its message, without a computed result ("Kein Ergebnis berechnet") and when the
// data were read again since the fit: the records are no longer those the fit used.
bool StatisticsAvailable(const StatisticsContext& c);

// The statistics window's text: the function, then what zorfit --stats prints, with the proven
// digits computed now.
std::vector<Text> StatisticsLines(const StatisticsContext& c);

// The residual window's text: the function, then one line a record.
std::vector<Text> ResidualLines(const StatisticsContext& c);

// The command "Statistik (speichern)": prompt, overwrite question, then the statistics text
// (CP437, CR LF) replacing the file whole; an error leaves an old file as it was.
void SaveStatistics(const StatisticsContext& c, std::string_view pattern);

// The intervals of the single value at the term values t[1..n], as the single-value window
// adds them below its text (each line at most 43 characters), ending in an empty line as the
// window texts do.
std::vector<Text> SingleValueIntervalLines(const StatisticsContext& c,
                                           const std::array<Real, MaxTerms + 1>& termValues);

} // namespace zor
