#pragma once
// The residual of every record with the measures of its influence on the fit: standardised
// residual, leverage (hat value) and Cook's distance, as a peer's regression diagnostics give
// them (weighted with the fit's weights).
#include "data/data_table.h"
#include "fit/fit.h"
#include "fit/function_form.h"
#include "fit/statistics.h"

#include <vector>

namespace zor {

struct ResidualRow {
    int record = 0;   // 1..m
    int fileLine = 0; // the line of the data file the record began on
    Real weight = 1;
    Real measured = 0; // the function value y
    Real fitted = 0;   // Σ a_f t_f
    Real residual = 0; // measured - fitted
    // sqrt(w) e / (s sqrt(1 - h)); NaN without degrees of freedom, for h = 1 and for a record
    // of weight 0, which the fit left out.
    Real standardised = 0;
    Real leverage = 0; // w t' (T' W T)^-1 t, 0 for a record of weight 0
    Real cook = 0;     // standardised² h / (n (1 - h))
};

struct ResidualTable {
    std::vector<ResidualRow> rows; // in the order of the records
    int largest = -1; // the index into rows of the largest |standardised|, -1 when none has one
};

// The design values of a computed fit's records, columns as EvaluateDesignColumns gives them:
// kept, where it holds those of every record (FitState::design), else evaluated now into
// storage; evaluated tells how many records from the first the columns hold.
const std::vector<std::vector<Real>>& DesignColumnsOf(const DataTable& table, const FormState& form,
                                                      const std::vector<std::vector<Real>>* kept,
                                                      std::vector<std::vector<Real>>& storage,
                                                      int& evaluated);

// From the records evaluated again as the fit evaluated them; requires a computed result whose
// data are still those of the table, and its statistics (ComputeFitStatistics).
// design, where given and not empty, holds the fit's design values (FitState::design).
ResidualTable ComputeResiduals(const DataTable& table, const FormState& form,
                               const FitResult& result, const FitStatistics& statistics,
                               const std::vector<std::vector<Real>>* design = nullptr);

} // namespace zor
