/*
 * Turns computed statistics, residuals and proven digits into lines of CP437 text; no fit quantity
 * is calculated here except the correlations, which come from the covariances. StatisticsText,
 * ResidualText and VerifyText each fill a vector from top to bottom, and the small helpers above
 * them append labels and fixed-width numbers so that the columns line up. Coefficients are counted
 * from 1, as in the arrays they are read from. Quantities that need degrees of freedom are shown
 * only if m - n is positive; otherwise the text says that they cannot be determined.
 */
#include "results/statistics_text.h"

#include "common/cp437.h"
#include "common/number_text.h"

#include <cmath>
#include <string>

namespace zor {

using namespace zor::literals;

namespace {

// The tables' numbers have 9 significant digits, 17 characters; the residual table's measures
// of influence have 4, 12 characters.

Text Whole(int n) {
    return std::to_string(n);
}

// "a 1:" .. "a20:" as the result text numbers its coefficients.
void AppendCoefficientLabel(Text& out, int i) {
    // Made for one or two digits: 3 gives "a 3:" and 12 gives "a12:". The label is thus four
    // characters wide for either, which the table columns and the continuation lines of the
    // matrices rely on.
    out += 'a';
    out += i < 10 ? ' ' : char('0' + i / 10);
    out += char('0' + i % 10);
    out += ':';
}

Text CoefficientLabel(int i) {
    Text label;
    AppendCoefficientLabel(label, i);
    return label;
}

// A record's number right-aligned in 5 places, as "%5d" writes it.
void AppendRecordNumber(Text& out, int record) {
    // The digits are written from the end of the buffer backwards, so no reversal is needed. 42
    // becomes "   42"; a number of more than five characters is written in full and pushes its
    // line to the right.
    char digits[16];
    char* begin = digits + sizeof digits;
    // Negated as unsigned, because the smallest int has no positive counterpart and negating it as
    // int would overflow.
    unsigned v = record < 0 ? 0u - unsigned(record) : unsigned(record);
    // The loop body runs at least once, so that 0 yields the digit "0" and not an empty field.
    do {
        *--begin = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (record < 0) *--begin = '-';
    const auto width = std::size_t(digits + sizeof digits - begin);
    if (width < 5) out.append(5 - width, ' ');
    out.append(begin, width);
}

// Made where first shown: nothing of it runs at a start of the programs.
const Text& Undetermined() {
    static const Text text = "nicht bestimmbar (m <= n)";
    return text;
}

// A quantity that needs degrees of freedom: its number, or why there is none.
Text WithDof(Real x, int dof) {
    return dof > 0 ? " " + FormatA(x) : "  " + Undetermined();
}

// "    a 1:" and the numbers of coefficient i, each after its separator.
Text CoefficientLine(int i, std::initializer_list<std::pair<const char*, Real>> numbers) {
    Text line = "    ";
    line.reserve(80);
    AppendCoefficientLabel(line, i);
    for (const auto& [separator, x] : numbers) {
        line += separator;
        AppendScientific(line, x, 9);
    }
    return line;
}

// Writes an n by n matrix, with entry(i, j) called for i and j from 1. A row takes as many lines
// as it needs at four numbers each: with n = 6 the first line holds the label and columns 1 to 4,
// the second columns 5 and 6.
void AddMatrix(std::vector<Text>& lines, int n, const auto& entry) {
    // A line holds its label and four numbers: grown in one step, not in three.
    constexpr std::size_t kLineSize = 8 + 4 * 18;
    for (int i = 1; i <= n; ++i) {
        Text line = "    ";
        line.reserve(kLineSize);
        AppendCoefficientLabel(line, i);
        for (int j = 1; j <= n; ++j) {
            // The line is broken before the 5th, 9th, 13th number and so on, not after the 4th; a
            // row of exactly four numbers therefore leaves no empty continuation line.
            if (j > 1 && (j - 1) % 4 == 0) {
                lines.push_back(std::move(line));
                // Eight blanks stand for the indent and the label, so the numbers stay under those
                // of the first line. The old buffer went with the move, hence the new assignment
                // and reservation.
                line = "        ";
                line.reserve(kLineSize);
            }
            line += ' ';
            AppendScientific(line, entry(i, j), 9);
        }
        lines.push_back(std::move(line));
    }
}

} // namespace

std::vector<Text> StatisticsText(const FitStatistics& s, FitSolver solver,
                                 const VerifiedCoefficients* verified) {
    std::vector<Text> lines;
    const int n = s.terms;
    // An estimate that saves reallocations, not a limit. The middle part covers both matrices (n =
    // 5 gives 2 * 5 * 8 / 4 = 20 lines, two for each of the 10 rows), 3 * n more than covers the
    // coefficient tables, and 48 is for the fixed lines.
    lines.reserve(std::size_t(48 + 2 * n * (n + 3) / 4 + 3 * n));
    const int dof = s.degreesOfFreedom;
    const Text dofText = Whole(dof);
    lines.push_back(" ");
    // An empty weight text stands for an unweighted fit, here and in the R² lines below.
    if (!s.weightText.empty()) {
        lines.push_back("    Gewichtet mit w = "_cp + s.weightText +
                        ": jede Größe hier ist die "
                        "gewichtete (Σ w Fi^2 usw.)"_cp);
        if (s.zeroWeights > 0)
            lines.push_back("    Datensätze mit Gewicht 0 ausgelassen: "_cp + Whole(s.zeroWeights) +
                            ", es bleiben m = " + Whole(s.records));
    }
    lines.push_back("    Statistik der Koeffizienten (t-Verteilung mit m - n = "_cp + dofText +
                    " Freiheitsgraden)");
    lines.push_back("    Hinweis: Standardabweichung und Varianz oben teilen durch m - 1,"_cp);
    lines.push_back("    die Werte hier durch m - n (m Datensätze, n Koeffizienten)."_cp);
    lines.push_back(" ");
    // With 10 records and 3 coefficients dof is 7 and both tables appear. At 0 or below only the
    // coefficients themselves are listed, since the other columns rest on a division by m - n.
    if (dof > 0) {
        lines.push_back(
            "           Wert              Standardfehler    t-Wert            p-Wert (zweiseitig)");
        for (int i = 1; i <= n; ++i) {
            const CoefficientStatistics& c = s.coefficients[std::size_t(i)];
            lines.push_back(CoefficientLine(
                i, {{"  ", c.value}, {" ", c.standardError}, {" ", c.t}, {" ", c.p}}));
        }
        lines.push_back(" ");
        lines.push_back("            95%-Konfidenzintervall");
        lines.push_back("              von                bis");
        for (int i = 1; i <= n; ++i) {
            const CoefficientStatistics& c = s.coefficients[std::size_t(i)];
            lines.push_back(CoefficientLine(i, {{"  ", c.low}, {"  ", c.high}}));
        }
    } else {
        lines.push_back("           Wert");
        for (int i = 1; i <= n; ++i)
            lines.push_back(CoefficientLine(i, {{"  ", s.coefficients[std::size_t(i)].value}}));
        lines.push_back(" ");
        lines.push_back("    Standardfehler, t, p und Intervalle: "_cp + Undetermined());
    }
    lines.push_back(" ");
    lines.push_back("    Reststandardfehler :  s       ="_cp +
                    WithDof(s.residualStandardError, dof) + "   (Wurzel aus Σ Fi^2 / (m - n))"_cp);
    lines.push_back("    Freiheitsgrade     :  m - n   =  " + dofText);
    lines.push_back("    Bestimmtheitsmaß   :  R²      = "_cp + FormatA(s.rSquared));
    lines.push_back("    korrigiertes R²    :  R² korr ="_cp + WithDof(s.adjustedRSquared, dof));
    // Put into the formulas before Fi^2 and y, so that a weighted fit reads "Σ w Fi^2". Whether it
    // is empty also decides if the mean is called weighted.
    const Text w = s.weightText.empty() ? "" : "w ";
    // The constant term decides what R² is compared with: the scatter about the mean if there is
    // one, the plain sum of y^2 if not. The two values cannot be compared with each other, so the
    // text names the one used.
    if (s.constantTerm) {
        lines.push_back("    R² zentriert: R² = 1 - Σ "_cp + w + "Fi^2 / Σ "_cp + w +
                        "(y - ym)^2, ym der " + (w.empty() ? "" : "gewichtete ") +
                        "Mittelwert der Funktionswerte");
        lines.push_back("    (die Form hat einen konstanten Term)");
    } else {
        lines.push_back("    R² nicht zentriert: R² = 1 - Σ "_cp + w + "Fi^2 / Σ "_cp + w +
                        "y^2, weil die Form keinen");
        lines.push_back("    konstanten Term hat (wie bei einer Anpassung durch 0)");
    }
    // F needs a term besides the constant and also degrees of freedom. The second branch is the
    // case where only the latter are lacking, the last one that of a form with nothing but a
    // constant.
    if (s.fNumeratorDegrees > 0 && dof > 0) {
        lines.push_back("    F-Statistik        :  F       = "_cp + FormatA(s.f) + "   (" +
                        Whole(s.fNumeratorDegrees) + " und " + dofText + " Freiheitsgrade)");
        lines.push_back("    p-Wert zu F        :  p       = "_cp + FormatA(s.fP));
    } else if (s.fNumeratorDegrees > 0) {
        lines.push_back("    F-Statistik        :  "_cp + Undetermined());
    } else {
        lines.push_back("    F-Statistik        :  keine (kein Term außer dem konstanten)"_cp);
    }
    // Printed whatever dof is; the remark tells which solver's matrix the number belongs to, so
    // solver has to be the one that made the fit.
    lines.push_back("    Konditionszahl     :  K       = "_cp + FormatA(s.condition) +
                    (solver == FitSolver::Qr ? "   (R der QR-Zerlegung, Spalten skaliert)"_cp
                                             : "   (Normalgleichungen, skaliert)"_cp));
    if (verified) lines.push_back("    " + VerifiedDigitsLine(*verified, n));
    lines.push_back(" ");
    if (dof > 0) {
        lines.push_back(
            "    Kovarianzmatrix der Koeffizienten (Zeile ai: cov(ai, a1) .. cov(ai, an))");
        AddMatrix(lines, n,
                  [&](int i, int j) { return s.covariance[std::size_t(i)][std::size_t(j)]; });
        lines.push_back(" ");
        lines.push_back(
            "    Korrelationsmatrix der Koeffizienten (Zeile ai: r(ai, a1) .. r(ai, an))");
        // r(i, j) = cov(i, j) / sqrt(var(i) * var(j)), with the variances taken from the diagonal.
        // Variances of 4 and 9 with a covariance of 3 give 3 / 6 = 0.5.
        AddMatrix(lines, n, [&](int i, int j) {
            const auto& c = s.covariance;
            return c[std::size_t(i)][std::size_t(j)] /
                   std::sqrt(c[std::size_t(i)][std::size_t(i)] * c[std::size_t(j)][std::size_t(j)]);
        });
    } else {
        lines.push_back("    Kovarianz- und Korrelationsmatrix: "_cp + Undetermined());
    }
    lines.push_back(" ");
    return lines;
}

// weighted changes only the wording of the prediction heading; the limits are printed as they come
// in v.
std::vector<Text> IntervalText(const ValueIntervals& v, bool weighted) {
    return {
        "    Konfidenzintervall (95 %) von f(xi):",
        "         " + FormatA(v.confidenceLow) + "  bis " + FormatA(v.confidenceHigh),
        weighted ? "    Prognoseintervall (95 %) einer neuen Messung mit Gewicht 1:"
                 : "    Prognoseintervall (95 %) einer neuen Messung:",
        "         " + FormatA(v.predictionLow) + "  bis " + FormatA(v.predictionHigh),
        "",
    };
}

std::vector<Text> ResidualText(const ResidualTable& residuals, bool weighted) {
    std::vector<Text> lines;
    bool undetermined = false;
    lines.push_back(" ");
    lines.push_back(Text("   Nr.  Messwert y        angepasst         Residuum          ") +
                    "stand. Res.  Hebel        Cook-D" + (weighted ? "       Gewicht" : ""));
    // Two lines stand already, and at most six follow the rows: two blank ones, two formulas and
    // the two optional notes. That makes the 8.
    lines.reserve(residuals.rows.size() + 8);
    for (std::size_t i = 0; i < residuals.rows.size(); ++i) {
        const ResidualRow& r = residuals.rows[i];
        Text line;
        line.reserve(112);
        // largest is an index into rows counted from 0, not a record number. A negative one means
        // that no row is marked, and the note on the star is then left out too.
        line += int(i) == residuals.largest ? '*' : ' ';
        AppendRecordNumber(line, r.record);
        for (Real x : {r.measured, r.fitted, r.residual}) {
            line += ' ';
            AppendScientific(line, x, 9);
        }
        line += ' ';
        // A measure without a value (no degrees of freedom, or a leverage of 1) says so.
        const auto measure = [&undetermined, &line](Real x) {
            // NaN is the sign for a measure without a value. The replacement text is 12 characters
            // wide like the number it stands for, and the flag set with it brings the explaining
            // note below the table.
            if (!std::isnan(x)) {
                AppendScientific(line, x, 4);
                return;
            }
            undetermined = true;
            line += " n. best.   ";
        };
        // A record of weight 0 keeps its measured and fitted values and its residual, but gets a
        // remark in place of the measures of influence and the weight.
        if (r.weight == 0) {
            line += "  ausgelassen (Gewicht 0)";
        } else {
            measure(r.standardised);
            line += ' ';
            AppendScientific(line, r.leverage, 4);
            line += ' ';
            measure(r.cook);
        }
        if (weighted && r.weight != 0) {
            line += ' ';
            AppendScientific(line, r.weight, 4);
        }
        lines.push_back(std::move(line));
    }
    lines.push_back(" ");
    if (residuals.largest >= 0) lines.push_back("    * das größte |standardisierte Residuum|"_cp);
    if (undetermined) lines.push_back("    n. best.: nicht bestimmbar (m <= n, oder Hebel 1)");
    lines.push_back("    stand. Res. = Wurzel(w) * Residuum / (s * Wurzel(1 - Hebel)),"_cp);
    lines.push_back("    Cook-D = stand. Res.^2 * Hebel / (n * (1 - Hebel))");
    lines.push_back(" ");
    return lines;
}

Text VerifiedDigitsLine(const VerifiedCoefficients& v, int n) {
    if (!v.solved) return "geprüfte Stellen   :  keine (das Gleichungssystem ist singulär)"_cp;
    // Finds the first coefficient that has the lowest count: digits of 15, 12, 14 and 12 with a
    // lowest of 12 name a 2. The 1 remains if none matches.
    int at = 1;
    for (int i = 1; i <= n; ++i)
        if (v.digits[std::size_t(i)] == v.lowest) {
            at = i;
            break;
        }
    // The label's first three characters leave out its colon, so the text reads "a 2" and not "a
    // 2:".
    return "geprüfte Stellen   :  "_cp + Whole(v.lowest) + " von " + Whole(PrintedDigits) +
           " (die wenigsten, bei " + CoefficientLabel(at).substr(0, 3) + "; " + Whole(VerifyBits) +
           "-Bit-Nachrechnung)";
}

std::vector<Text> VerifyText(const VerifiedCoefficients& v, int n) {
    std::vector<Text> lines;
    lines.push_back(" ");
    lines.push_back("    Geprüfte Stellen (Nachrechnung mit "_cp + Whole(VerifyBits) +
                    " Bit aus den gespeicherten Werten)");
    // For a singular system the list is left out, and the closing line says why.
    if (v.solved) {
        for (int i = 1; i <= n; ++i)
            lines.push_back("    " + CoefficientLabel(i) + "  " +
                            (v.digits[std::size_t(i)] < 10 ? " " : "") +
                            Whole(v.digits[std::size_t(i)]) + " von " + Whole(PrintedDigits) +
                            " Stellen richtig   genau: " + v.exact[std::size_t(i)]);
    }
    lines.push_back("    " + VerifiedDigitsLine(v, n));
    lines.push_back(" ");
    return lines;
}

} // namespace zor
