/*
 * Turns a finished fit into one row of diagnostics per record. Term values and the measured value
 * come from the design columns, or are evaluated singly for records past those the columns hold.
 * For each block of records, a first pass forms fitted sums and residuals, a second the quadratic
 * form of the term values with the inverse normal matrix, and a third scales these into leverage,
 * standardised residual and Cook's distance. The statistics passed in must belong to the same fit,
 * as their inverse and residual standard error are used as they stand.
 */
#include "fit/residuals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zor {

// The result refers to either kept or storage, so whichever it is must outlive the use of the
// columns.
const std::vector<std::vector<Real>>& DesignColumnsOf(const DataTable& table, const FormState& form,
                                                      const std::vector<std::vector<Real>>* kept,
                                                      std::vector<std::vector<Real>>& storage,
                                                      int& evaluated) {
    const auto m = std::size_t(table.recordCount);
    evaluated = table.recordCount;
    // The count of columns is tested first, because an empty kept has no column 0 whose length
    // could be read.
    if (kept && kept->size() == std::size_t(form.termCount + 1) && (*kept)[0].size() == m)
        return *kept;
    EvaluateDesignColumns(table, form, storage, evaluated);
    return storage;
}

ResidualTable ComputeResiduals(const DataTable& table, const FormState& form,
                               const FitResult& result, const FitStatistics& statistics,
                               const std::vector<std::vector<Real>>* design) {
    constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
    const int m = table.recordCount;
    const int n = form.termCount;
    const Real s = statistics.residualStandardError;
    ResidualTable out;
    out.rows.reserve(std::size_t(m));
    Real largest = -1;
    const TermMatrix& inverse = statistics.normalInverse;
    VariableArray variables;
    std::vector<std::vector<Real>> evaluatedColumns;
    int evaluated = m;
    const std::vector<std::vector<Real>>& columns =
        DesignColumnsOf(table, form, design, evaluatedColumns, evaluated);
    // Records in blocks of four, so that the leverages' four sums run side by side; each
    // record's sums keep their order.
    constexpr int kBlock = 4;
    Real t[kBlock][MaxTerms];
    // With m = 10 the blocks start at 1, 5 and 9, and the last has a count of 2.
    for (int first = 1; first <= m; first += kBlock) {
        const int count = std::min(kBlock, m - first + 1);
        for (int r = 0; r < count; ++r) {
            const int d = first + r;
            ResidualRow& row = out.rows.emplace_back();
            row.record = d;
            row.fileLine = table.fileLine(d);
            row.weight = result.weights.empty() ? 1 : result.weights[std::size_t(d - 1)];
            // The records evaluated as the fit did, bit for bit and without an error.
            if (d <= evaluated) {
                // Columns and their entries count from 0, records from 1; column n, after the n
                // terms, holds the measured value. Ten bytes are the whole x87 extended value, the
                // rest of a Real being padding.
                for (int f = 0; f < n; ++f)
                    std::memcpy(&t[r][f], &columns[std::size_t(f)][std::size_t(d - 1)], 10);
                std::memcpy(&row.measured, &columns[std::size_t(n)][std::size_t(d - 1)], 10);
            } else {
                EvaluateDesign(table, form, d, variables, t[r], row.measured);
            }
            // The fitted sum in the order the statistics form it.
            Real sum = 0;
            for (int f = 1; f <= n; ++f)
                sum = sum + t[r][f - 1] * result.coefficients[std::size_t(f)];
            row.fitted = sum;
            row.residual = row.measured - row.fitted;
        }
        Real h[kBlock] = {};
        if (count == kBlock) {
            for (int i = 1; i <= n; ++i) {
                Real inner[kBlock] = {};
                for (int j = 1; j <= n; ++j) {
                    const Real c = inverse[std::size_t(i)][std::size_t(j)];
                    for (int r = 0; r < kBlock; ++r)
                        inner[r] += c * t[r][j - 1];
                }
                for (int r = 0; r < kBlock; ++r)
                    h[r] += t[r][i - 1] * inner[r];
            }
        } else {
            // A short last block makes the same additions in the same order as a full one, so a
            // leverage does not depend on where its record falls.
            for (int r = 0; r < count; ++r)
                for (int i = 1; i <= n; ++i) {
                    Real inner = 0;
                    for (int j = 1; j <= n; ++j)
                        inner += inverse[std::size_t(i)][std::size_t(j)] * t[r][j - 1];
                    h[r] += t[r][i - 1] * inner;
                }
        }
        for (int r = 0; r < count; ++r) {
            ResidualRow& row = out.rows[std::size_t(first - 1 + r)];
            // Fitted value and residual stay filled in for such a record; the continue also keeps
            // it out of the search for the largest.
            if (row.weight == 0) {
                row.leverage = 0;
                row.standardised = row.cook = NaN;
                continue;
            }
            row.leverage = row.weight * h[r];
            // A hat value of 1 (or a rounding past it) leaves the residual nothing to scale by.
            const Real rest = 1 - row.leverage;
            // A NaN s, from a fit without degrees of freedom, fails this test too.
            if (rest > 0 && s > 0) {
                row.standardised = std::sqrt(row.weight) * row.residual / (s * std::sqrt(rest));
                // With weight 1, residual 2, s = 1, h = 0.75 and n = 2, rest is 0.25, standardised
                // 2 / 0.5 = 4 and cook 16 * 0.75 / 0.5 = 24.
                row.cook = row.standardised * row.standardised * row.leverage / (n * rest);
            } else {
                row.standardised = row.cook = NaN;
            }
            // The strict comparison keeps the first of equal values; starting from -1 lets even a
            // standardised residual of 0 count.
            if (std::isfinite(row.standardised) && std::fabs(row.standardised) > largest) {
                largest = std::fabs(row.standardised);
                // The whole block is already in rows, so its first row lies at size - count: for m
                // = 10, the last record gives 10 - 2 + 1 = 9.
                out.largest = int(out.rows.size()) - count + r;
            }
        }
    }
    return out;
}

} // namespace zor
