/*
 * Turns a finished fit into output and computes no statistics itself. Two functions build German
 * text as a vector of lines, the third builds a JSON string. The text functions return CP437 lines
 * for the caller to print, while the JSON path converts each CP437 text to UTF-8 and escapes it
 * before joining it in. Coefficients, terms and covariances are read from index 1 to the term
 * count, so their containers need one element more than there are terms.
 */
#include "batch/fit_report.h"

#include "common/cp437.h"
#include "common/number_text.h"

#include <cmath>
#include <cstdio>

namespace zor::batch {

using namespace zor::literals;

namespace {

// The tables' numbers: 9 significant digits, 17 characters.
Text Short(Real x) {
    return FormatScientific(x, 9);
}

Text Whole(int n) {
    return std::to_string(n);
}

// "a 1:" .. "a20:" as the result text numbers its coefficients.
Text CoefficientLabel(int i) {
    // The longest int has 11 characters, so with the letter, the colon and the final zero at most
    // 14 of the 16 bytes are used. The width of 2 keeps the columns aligned up to 99.
    char label[16];
    std::snprintf(label, sizeof label, "a%2d:", i);
    return label;
}

} // namespace

std::vector<Text> StatisticsText(const FitStatistics& s, FitSolver solver) {
    std::vector<Text> lines;
    const int n = s.terms;
    const Text dof = Whole(s.degreesOfFreedom);
    lines.push_back(" ");
    // Literals with umlauts, ß, ² or Σ need _cp so that the line is CP437. The plain ones hold
    // only ASCII, which has the same bytes in both encodings.
    lines.push_back("    Statistik der Koeffizienten (t-Verteilung mit m - n = "_cp + dof +
                    " Freiheitsgraden)");
    lines.push_back("    Hinweis: Standardabweichung und Varianz oben teilen durch m - 1,"_cp);
    lines.push_back("    die Werte hier durch m - n (m Datensätze, n Koeffizienten)."_cp);
    lines.push_back(" ");
    lines.push_back("           Standardfehler    t-Wert            p-Wert (zweiseitig)");
    for (int i = 1; i <= n; ++i) {
        const CoefficientStatistics& c = s.coefficients[std::size_t(i)];
        lines.push_back("    " + CoefficientLabel(i) + "  " + Short(c.standardError) + " " +
                        Short(c.t) + " " + Short(c.p));
    }
    lines.push_back(" ");
    lines.push_back("            95%-Konfidenzintervall");
    lines.push_back("              von                bis");
    for (int i = 1; i <= n; ++i) {
        const CoefficientStatistics& c = s.coefficients[std::size_t(i)];
        lines.push_back("    " + CoefficientLabel(i) + "  " + Short(c.low) + "  " + Short(c.high));
    }
    lines.push_back(" ");
    lines.push_back("    Reststandardfehler :  s       = "_cp + FormatA(s.residualStandardError) +
                    "   (Wurzel aus Σ Fi^2 / (m - n))"_cp);
    lines.push_back("    Freiheitsgrade     :  m - n   =  " + dof);
    lines.push_back("    Bestimmtheitsmaß   :  R²      = "_cp + FormatA(s.rSquared));
    lines.push_back("    korrigiertes R²    :  R² korr = "_cp + FormatA(s.adjustedRSquared));
    // The flag only picks the explanation; rSquared arrives already computed and must follow the
    // same formula. The two differ widely: for y = 1, 2, 3 and Σ Fi^2 = 1 the first gives 1 - 1/2
    // = 0.5, the second 1 - 1/14 = 0.93.
    if (s.constantTerm)
        lines.push_back(
            "    R² = 1 - Σ Fi^2 / Σ (y - ym)^2, ym der Mittelwert der Funktionswerte"_cp);
    else {
        lines.push_back("    Die Form hat keinen konstanten Term: R² = 1 - Σ Fi^2 / Σ y^2,"_cp);
        lines.push_back(
            "    nicht um den Mittelwert bereinigt (wie bei einer Anpassung durch 0)"_cp);
    }
    // With no term besides the constant there are zero numerator degrees and no F test, so f and
    // fP are not printed. The JSON report has no such branch and writes both fields regardless.
    if (s.fNumeratorDegrees > 0) {
        lines.push_back("    F-Statistik        :  F       = "_cp + FormatA(s.f) + "   (" +
                        Whole(s.fNumeratorDegrees) + " und " + dof + " Freiheitsgrade)");
        lines.push_back("    p-Wert zu F        :  p       = "_cp + FormatA(s.fP));
    } else {
        lines.push_back("    F-Statistik        :  keine (kein Term außer dem konstanten)"_cp);
    }
    // The note names the matrix the number belongs to. Forming normal equations in general squares
    // the condition number, so values from the two solvers can't be compared directly.
    lines.push_back("    Konditionszahl     :  K       = "_cp + FormatA(s.condition) +
                    (solver == FitSolver::Qr ? "   (R der QR-Zerlegung, Spalten skaliert)"_cp
                                             : "   (Normalgleichungen, skaliert)"_cp));
    lines.push_back(" ");
    lines.push_back("    Kovarianzmatrix der Koeffizienten (Zeile ai: cov(ai, a1) .. cov(ai, an))");
    for (int i = 1; i <= n; ++i) {
        Text line = "    " + CoefficientLabel(i);
        for (int j = 1; j <= n; ++j) {
            // Breaks the row before the 5th, 9th, ... value. Label and indent are both 8 wide, and
            // four values of 17 characters with a space each add 72, which makes 80 columns.
            // Without j > 1 the label would stand alone on a line.
            if (j > 1 && (j - 1) % 4 == 0) {
                lines.push_back(line);
                line = "        ";
            }
            line += " " + Short(s.covariance[std::size_t(i)][std::size_t(j)]);
        }
        // The break comes before a value is added, so this last line holds at least one value,
        // even when n is a multiple of 4.
        lines.push_back(line);
    }
    lines.push_back(" ");
    return lines;
}

// Prints all four bounds unconditionally, so call it only when the intervals have been computed.
std::vector<Text> IntervalText(const ValueIntervals& v) {
    return {
        "    Konfidenzintervall (95 %) von f(xi):",
        "         " + FormatA(v.confidenceLow) + "  bis " + FormatA(v.confidenceHigh),
        "    Prognoseintervall (95 %) einer neuen Messung:",
        "         " + FormatA(v.predictionLow) + "  bis " + FormatA(v.predictionHigh),
        "",
    };
}

namespace {

// A JSON number that reads back as the extended value (21 significant digits); null for a
// value that is not finite.
std::string Number(Real x) {
    // JSON has no infinity or NaN, and snprintf would write "inf" or "nan", which a parser
    // rejects.
    if (!std::isfinite(x)) return "null";
    char text[64];
    // The L modifier requires Real to be long double.
    std::snprintf(text, sizeof text, "%.21Lg", x);
    return text;
}

std::string Pair(Real a, Real b) {
    return "[" + Number(a) + ", " + Number(b) + "]";
}

// A CP437 text as a JSON string in UTF-8.
std::string String(const Text& cp437) {
    std::string out = "\"";
    // Conversion comes first, then escaping byte by byte. That can't split a character, because
    // all bytes of a multi-byte UTF-8 sequence are 0x80 or above and match none of the escaped
    // values.
    for (const char c : Cp437ToUtf8(cp437)) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the < 0x20 test as
        // a control character.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Members written one after another with their separators.
class Members {
  public:
    // Keeps a reference and appends straight to the caller's string, which must outlive this
    // object.
    explicit Members(std::string& out) : out_(out) {}
    // Key and value are written as they are, so the value must already be valid JSON: texts go
    // through String, numbers through Number. The separator goes before a member, so no comma is
    // left after the last.
    void add(const std::string& key, const std::string& value) {
        out_ += first_ ? "\n  " : ",\n  ";
        first_ = false;
        out_ += "\"" + key + "\": " + value;
    }

  private:
    std::string& out_;
    bool first_ = true;
};

} // namespace

std::string JsonText(const JsonReport& r) {
    const int n = r.form.termCount;
    const FitStatistics* s = r.statistics;
    std::string out = "{";
    Members members(out);
    members.add("records", std::to_string(r.records));
    members.add("terms", std::to_string(n));
    // Element 0 of workingForm is the value expression; the terms follow from 1 to n.
    members.add("value_expression", String(r.form.workingForm[0]));
    members.add("solver", r.solver == FitSolver::Qr ? "\"qr\"" : "\"normal\"");
    std::string coefficients = "[";
    for (int i = 1; i <= n; ++i) {
        coefficients += i > 1 ? ",\n    {" : "\n    {";
        coefficients += "\"term\": " + String(r.form.workingForm[std::size_t(i)]);
        coefficients += ", \"value\": " + Number(r.result.coefficients[std::size_t(i)]);
        // Without statistics these keys are absent, not null; null stands for a value that is not
        // finite.
        if (s) {
            const CoefficientStatistics& c = s->coefficients[std::size_t(i)];
            coefficients += ", \"se\": " + Number(c.standardError) + ", \"t\": " + Number(c.t) +
                            ", \"p\": " + Number(c.p) + ", \"ci95\": " + Pair(c.low, c.high);
        }
        coefficients += "}";
    }
    coefficients += n > 0 ? "\n  ]" : "]";
    members.add("coefficients", coefficients);
    members.add("sum_squared_errors", Number(r.result.sumSquaredErrors));
    members.add("sum_errors", Number(r.result.sumErrors));
    members.add("mean_error", Number(r.result.meanError));
    members.add("standard_deviation", Number(r.result.standardDeviation));
    members.add("variance", Number(r.result.variance));
    if (s) {
        members.add("residual_se", Number(s->residualStandardError));
        members.add("dof", std::to_string(s->degreesOfFreedom));
        members.add("r_squared", Number(s->rSquared));
        members.add("adjusted_r_squared", Number(s->adjustedRSquared));
        members.add("f", Number(s->f));
        members.add("f_p", Number(s->fP));
        members.add("condition", Number(s->condition));
        std::string covariance = "[";
        for (int i = 1; i <= n; ++i) {
            covariance += i > 1 ? ",\n    [" : "\n    [";
            for (int j = 1; j <= n; ++j)
                covariance +=
                    (j > 1 ? ", " : "") + Number(s->covariance[std::size_t(i)][std::size_t(j)]);
            covariance += "]";
        }
        covariance += n > 0 ? "\n  ]" : "]";
        members.add("covariance", covariance);
    }
    // One --single gives an object, several an array of them in their order.
    std::string singles;
    for (const SingleValueReport& point : r.singles) {
        std::string single = "{\"inputs\": {";
        bool first = true;
        for (const auto& [variable, value] : point.inputs) {
            // Variable 2 with value 5 becomes "X2": 5.
            single += (first ? "\"X" : ", \"X") + std::to_string(variable) + "\": " + Number(value);
            first = false;
        }
        single += "}, \"value\": " + Number(point.value.value);
        if (point.intervals) {
            const ValueIntervals& v = point.value;
            single += ", \"ci95\": " + Pair(v.confidenceLow, v.confidenceHigh) +
                      ", \"pi95\": " + Pair(v.predictionLow, v.predictionHigh);
        }
        // An empty string marks the first point, since each point adds at least its braces.
        singles += (singles.empty() ? "" : ",\n    ") + single + "}";
    }
    // With no single value the key is left out entirely, so readers must expect three cases.
    if (r.singles.size() == 1) members.add("single", singles);
    if (r.singles.size() > 1) members.add("single", "[\n    " + singles + "\n  ]");
    // Unlike "single", this key is always written, as [] when there are no warnings.
    std::string warnings = "[";
    for (std::size_t i = 0; i < r.warnings.size(); ++i)
        warnings += (i > 0 ? ", " : "") + String(r.warnings[i]);
    members.add("warnings", warnings + "]");
    return out + "\n}\n";
}

} // namespace zor::batch
