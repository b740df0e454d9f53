/*
 * Lays out a finished fit as text: a heading, one line per term, the approximated expression and
 * then the error measures. The block after the terms is placed relative to termCount, so its line
 * numbers move with the length of the function. The text goes into the caller's shared OutputText,
 * which a window then copies.
 */
#include "results/result_text.h"

#include "common/cp437.h"
#include "common/number_text.h"

namespace zor {

using namespace zor::literals;

void BuildResultText(const FormState& form, const FitResult& result, OutputText& output) {
    auto& lines = output.outputLines;
    // The highest index used is n + 9 and outputLines ends at 30, so termCount must not exceed 21.
    const int n = form.termCount;
    lines[0] = "             ai               Ausdruck";
    for (int i = 1; i <= n; ++i)
        lines[std::size_t(i)] = "    " + FormatA(result.coefficients[std::size_t(i)]) + " * " +
                                form.workingForm[std::size_t(i)];
    lines[std::size_t(n + 1)] = " ";
    lines[std::size_t(n + 2)] = "    f(x) = Σ ai * Ausdruck  ≈ "_cp + form.workingForm[0];
    lines[std::size_t(n + 3)] = " ";
    lines[std::size_t(n + 4)] =
        "    Fehlerquadrate     :  Σ Fi^2  = "_cp + FormatA(result.sumSquaredErrors);
    lines[std::size_t(n + 5)] =
        "    Fehler             :  Σ Fi    = "_cp + FormatA(result.sumErrors);
    lines[std::size_t(n + 6)] = "    mittlerer Fehler   :  Fm      = " + FormatA(result.meanError);
    lines[std::size_t(n + 7)] =
        "    Standardabweichung :  Sig     = " + FormatA(result.standardDeviation);
    lines[std::size_t(n + 8)] = "    Varianz            :  Va      = " + FormatA(result.variance);
    lines[std::size_t(n + 9)].clear();
    output.lastOutputLine = std::int16_t(n + 9);
}

} // namespace zor
