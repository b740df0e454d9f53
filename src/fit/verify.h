#pragma once
// Proven digits: the fit of the stored design values recomputed in 256-bit arithmetic, and
// for each coefficient how many significant digits of its printed value (15 in the result
// text) are right.
#include "data/data_table.h"
#include "fit/fit.h"
#include "fit/function_form.h"

#include <array>
#include <string>
#include <vector>

namespace zor {

inline constexpr int VerifyBits = 256;
inline constexpr int PrintedDigits = 15;

struct VerifiedCoefficients {
    // 0..15 for coefficients 1..n; the lowest of them.
    std::array<int, MaxTerms + 1> digits{};
    int lowest = PrintedDigits;
    // The recomputed values in 40 significant digits, for a reader who wants to compare
    // (empty unless asked for).
    std::array<std::string, MaxTerms + 1> exact{};
    bool solved = false; // false when the recomputed system is singular: no digit is proven
};

// From the term and function values (and weights) of the computed result's records,
// evaluated again as the fit did and taken exactly as the 80-bit values they are: the sums of
// the normal equations formed exactly (rounded once to 256 bits), then solved in 256-bit
// arithmetic. exactTexts: also the 40-digit texts of the recomputed values, which the window
// does not show. design, where given and not empty, holds the fit's design values
// (FitState::design), which then need not be evaluated again.
VerifiedCoefficients VerifyCoefficients(const DataTable& table, const FormState& form,
                                        const FitResult& result, bool exactTexts = true,
                                        const std::vector<std::vector<Real>>* design = nullptr);

// The number of significant digits of printed that agree with exact: the largest k up to 15
// for which they differ by at most half a unit of the k-th digit of exact. Both decimal texts.
int CorrectDigits(const std::string& printed, const std::string& exact);

} // namespace zor
