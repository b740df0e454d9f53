/*
 * Builds the statistics and residual texts of a finished fit, writes the statistics to a file, and
 * supplies the interval lines for a single value. The numbers are worked out anew at each call
 * from the table, the form and the fit result in the context. StatisticsAvailable is the gate:
 * SaveStatistics asks it itself, while the functions that return lines do not, so their callers
 * have to make sure that the records still belong to the fit.
 */
#include "results/statistics_report.h"

#include "common/cp437.h"
#include "common/line_files.h"
#include "common/number_text.h"
#include "fit/residuals.h"
#include "fit/verify.h"
#include "results/form_result_files.h"
#include "results/statistics_text.h"

namespace zor {

using namespace zor::literals;

namespace {

// What the window says above its numbers: the function fitted.
std::vector<Text> Heading(const StatisticsContext& c) {
    return {" ", "    f(x) = Σ ai * Ausdruck  ≈ "_cp + c.form.workingForm[0],
            "    m = " + std::to_string(c.dataTable.recordCount) + " Datensätze, n = "_cp +
                std::to_string(c.form.termCount) + " Koeffizienten"};
}

} // namespace

bool StatisticsAvailable(const StatisticsContext& c) {
    if (!c.fitResult.computed) {
        c.ui.error("Kein Ergebnis berechnet"_cp);
        return false;
    }
    // dataValid is tested first, so the fingerprint is taken only of a valid table.
    if (!c.dataTable.dataValid || DataFingerprint(c.dataTable) != c.fitResult.dataFingerprint) {
        c.ui.error("Die Daten wurden nach der Berechnung neu gelesen:\rbitte neu berechnen "
                   "(Form der Funktion, F4)."_cp);
        return false;
    }
    return true;
}

std::vector<Text> StatisticsLines(const StatisticsContext& c) {
    const FitStatistics s = ComputeFitStatistics(c.dataTable.recordCount, c.form, c.fitResult);
    // Its address goes to StatisticsText below, which adds the line of the proven digits only when
    // it gets one.
    const VerifiedCoefficients verified =
        VerifyCoefficients(c.dataTable, c.form, c.fitResult, false, c.design);
    std::vector<Text> lines = Heading(c);
    for (Text& line : StatisticsText(s, c.solver, &verified))
        lines.push_back(std::move(line));
    return lines;
}

std::vector<Text> ResidualLines(const StatisticsContext& c) {
    const FitStatistics s = ComputeFitStatistics(c.dataTable.recordCount, c.form, c.fitResult);
    const ResidualTable residuals = ComputeResiduals(c.dataTable, c.form, c.fitResult, s, c.design);
    std::vector<Text> lines = Heading(c);
    // A non-empty weight list marks the fit as weighted and brings in the weight column.
    for (Text& line : ResidualText(residuals, !c.fitResult.weights.empty()))
        lines.push_back(std::move(line));
    return lines;
}

void SaveStatistics(const StatisticsContext& c, std::string_view pattern) {
    if (!StatisticsAvailable(c)) return;
    // The name is asked for before anything is computed; without one the command ends and nothing
    // is written.
    const auto path = AskSaveName(c.ui, pattern, "Statistik speichern", ".sta");
    if (!path) return;
    // Written whole or not at all: a file of that name stays as it was.
    sys::FileError error;
    if (!WriteLinesReplacing(*path, StatisticsLines(c), &error))
        c.ui.error(CannotWrite(Utf8ToCp437(*path), WriteFailureReason(error)) +
                   "\rDie Statistik wurde nicht gespeichert."_cp);
}

std::vector<Text> SingleValueIntervalLines(const StatisticsContext& c,
                                           const std::array<Real, MaxTerms + 1>& termValues) {
    const FitStatistics s = ComputeFitStatistics(c.dataTable.recordCount, c.form, c.fitResult);
    // With m = 4 records and n = 4 coefficients, m - n is 0 and there is no residual variance to
    // build an interval from. The caller then gets three lines instead of seven, again with an
    // empty one at the end.
    if (s.degreesOfFreedom <= 0)
        return {"    Intervalle (95 %): nicht bestimmbar", "    (m <= n)", ""};
    const ValueIntervals v = IntervalsAt(s, c.fitResult, termValues);
    return {
        "    Konfidenzintervall (95 %) von f(xi):",
        "      von " + FormatA(v.confidenceLow),
        "      bis " + FormatA(v.confidenceHigh),
        c.fitResult.weights.empty() ? "    Prognoseintervall (95 %), neue Messung:"
                                    : "    Prognose (95 %), Messung mit Gewicht 1:",
        "      von " + FormatA(v.predictionLow),
        "      bis " + FormatA(v.predictionHigh),
        "",
    };
}

} // namespace zor
