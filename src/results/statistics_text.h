#pragma once
// The texts of the statistics, the residuals and the proven digits of a fit: zor shows them
// in windows and saves the statistics, zorfit prints them.
#include "common/types.h"
#include "fit/fit.h"
#include "fit/residuals.h"
#include "fit/statistics.h"
#include "fit/verify.h"

#include <vector>

namespace zor {

// Lines of CP437 text: per coefficient standard error, t, p and the 95 % interval, the
// residual standard error, R² (which one and why), F, the condition, the covariance and the
// correlation matrix. With verified, the line of the proven digits ("geprüfte Stellen").
std::vector<Text> StatisticsText(const FitStatistics& statistics, FitSolver solver,
                                 const VerifiedCoefficients* verified = nullptr);

// The 95 % intervals of a single value; the prediction of a weighted fit is that of a new
// measurement of weight 1, whose variance the residual variance is.
std::vector<Text> IntervalText(const ValueIntervals& intervals, bool weighted = false);

// One line a record: number, measured, fitted, residual, standardised residual, leverage,
// Cook's distance (and the weight of a weighted fit); the largest |standardised| marked "*".
std::vector<Text> ResidualText(const ResidualTable& residuals, bool weighted);

// The digits of each coefficient that the 256-bit recomputation proves.
std::vector<Text> VerifyText(const VerifiedCoefficients& verified, int n);

// The line of the proven digits: "geprüfte Stellen: 14 (die wenigsten, a 3; von 15)".
Text VerifiedDigitsLine(const VerifiedCoefficients& verified, int n);

} // namespace zor
