#pragma once
// The text of a result or single-value window, also written to the result file.
#include "common/types.h"
#include "fit/fit.h"
#include "fit/function_form.h"

#include <array>
#include <cstdint>

namespace zor {

inline constexpr int OutputLineCount = 31;

struct OutputText {
    std::array<Text, OutputLineCount> outputLines; // 0..30, each at most 255 characters
    std::int16_t lastOutputLine = 0;
};

// Lines 0..n+9 of the result of the last fit (0..n+10 of a weighted one, whose line n+3 names
// the weights); requires a computed result.
void BuildResultText(const FormState& form, const FitResult& result, OutputText& output);

} // namespace zor
