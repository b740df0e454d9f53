/*
 * Lays out a fit result as lines of text in the shared output: a heading, one line per term, the
 * formula, an optional weight line and the error figures. Later line numbers are counted from the
 * number of terms, and lastOutputLine tells readers where the text ends.
 */
#include "results/result_text.h"

#include "common/cp437.h"
#include "common/number_text.h"

namespace zor {

using namespace zor::literals;

void BuildResultText(const FormState& form, const FitResult& result, OutputText& output) {
    auto& lines = output.outputLines;
    const int n = form.termCount;
    lines[0] = "             ai               Ausdruck";
    for (int i = 1; i <= n; ++i)
        lines[std::size_t(i)] = "    " + FormatA(result.coefficients[std::size_t(i)]) + " * " +
                                form.workingForm[std::size_t(i)];
    lines[std::size_t(n + 1)] = " ";
    // Entry 0 of workingForm is the side being fitted; the terms start at entry 1.
    lines[std::size_t(n + 2)] = "    f(x) = Σ ai * Ausdruck  ≈ "_cp + form.workingForm[0];
    // A weighted fit says so in one more line; an unweighted one keeps the lines as they were.
    int k = n + 3;
    if (!result.weightText.empty()) {
        Text line = "    Gewichte           :  w       =  "_cp + result.weightText;
        if (result.zeroWeights > 0)
            line += "  (" + std::to_string(result.zeroWeights) + " mit w = 0 ausgelassen)";
        lines[std::size_t(k++)] = line;
    }
    lines[std::size_t(k)] = " ";
    lines[std::size_t(k + 1)] =
        "    Fehlerquadrate     :  Σ Fi^2  = "_cp + FormatA(result.sumSquaredErrors);
    lines[std::size_t(k + 2)] =
        "    Fehler             :  Σ Fi    = "_cp + FormatA(result.sumErrors);
    lines[std::size_t(k + 3)] = "    mittlerer Fehler   :  Fm      = " + FormatA(result.meanError);
    lines[std::size_t(k + 4)] =
        "    Standardabweichung :  Sig     = " + FormatA(result.standardDeviation);
    lines[std::size_t(k + 5)] = "    Varianz            :  Va      = " + FormatA(result.variance);
    lines[std::size_t(k + 6)].clear();
    // An index, not a count. With 20 weighted terms it is 30, the last element of outputLines.
    output.lastOutputLine = std::int16_t(k + 6);
}

} // namespace zor
