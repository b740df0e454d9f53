/*
 * Builds the JSON text of a finished fit, or of a failure, by appending to strings. A report's
 * fields are turned into JSON fragments by the small helpers, and each fragment is handed to a
 * writer that adds only the key and the separators, so quoting and escaping must be done before
 * that. CP437 texts are converted to UTF-8 on the way, while texts already in UTF-8 are only
 * escaped. Line breaks inside strings are escaped and those of the layout are raw, and the
 * one-line form depends on that difference.
 */
#include "batch/fit_report.h"

#include "common/cp437.h"
#include "common/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace zor::batch {

using namespace zor::literals;

namespace {

std::string Number(Real x) {
    return JsonNumber(x);
}

// The array keeps two elements whatever the values are: an end that is not finite becomes null in
// its place.
std::string Pair(Real a, Real b) {
    return "[" + Number(a) + ", " + Number(b) + "]";
}

// A UTF-8 text as a JSON string; DEL and the C1 controls escaped too, as they would act on
// a terminal the JSON is shown on.
std::string Utf8String(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto u = static_cast<unsigned char>(c);
        // 0x100 lies above any byte value and marks a byte that is no control, which the test
        // against 0x100 below relies on.
        unsigned control = u < 0x20 || u == 0x7F ? u : 0x100;
        if (u == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
            static_cast<unsigned char>(utf8[i + 1]) >= 0x80)
            control = static_cast<unsigned char>(utf8[++i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (control < 0x100) {
            // The escape takes six characters and the terminating zero, as control is at most 0x9F
            // here.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", control);
            out += escape;
        } else {
            // Bytes of longer sequences pass through one by one. Their validity is not checked
            // here, so the caller must pass valid UTF-8.
            out += c;
        }
    }
    return out + "\"";
}

// A CP437 text as a JSON string in UTF-8.
std::string String(const Text& cp437) {
    return Utf8String(Cp437ToUtf8(cp437));
}

// The object on one line: a line break in it is only ever one of the layout's, followed by
// its indentation (strings hold theirs escaped).
std::string OnOneLine(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\n') {
            out += json[i];
            continue;
        }
        // Only blanks right after a break are dropped; those elsewhere, inside strings too, stay.
        while (i + 1 < json.size() && json[i + 1] == ' ')
            ++i;
        // The break becomes a blank except next to a bracket or at the end of the text. The layout
        // of two members a and b thus turns into {"a": 1, "b": 2}. Reading out.back() needs a
        // character before the first break, which the opening brace provides.
        if (i + 1 < json.size() && out.back() != '[' && out.back() != '{' && json[i + 1] != ']' &&
            json[i + 1] != '}')
            out += ' ';
    }
    out += '\n';
    return out;
}

// Members written one after another with their separators.
class Members {
  public:
    // Holds a reference, so the string must outlive this object, and the caller adds the opening
    // and closing braces itself.
    explicit Members(std::string& out) : out_(out) {}
    void add(std::string_view key, std::string_view value) {
        out_ += first_ ? "\n  " : ",\n  ";
        first_ = false;
        // Key and value go in as they stand: the value must already be complete JSON.
        out_.append(1, '"').append(key).append("\": ").append(value);
    }

  private:
    std::string& out_;
    bool first_ = true;
};

} // namespace

// Readers take JSON numbers as doubles: one beyond their range would be read as infinity,
// the largest double or 0 without a sign, so it is a string of the same digits.
std::string JsonNumber(Real x) {
    // JSON has no infinity or NaN. This test comes first because an infinity would also pass the
    // range test below and end up as a string.
    if (!std::isfinite(x)) return "null";
    std::string text = FormatGeneral(x, 21);
    // With a Real wider than double, 1e400 meets the first condition and 1e-400 the second, as it
    // turns into 0 when narrowed. A true zero stays a plain number.
    if (std::fabs(x) > Real(DBL_MAX) || (x != 0 && static_cast<double>(x) == 0))
        return "\"" + text + "\"";
    return text;
}

// Plain ASCII reads the same either way. A name in CP437 whose bytes happen to form valid UTF-8 is
// taken as UTF-8.
std::string JsonFileName(const std::string& name) {
    return Utf8String(IsValidUtf8(name) ? name : Cp437ToUtf8(name));
}

// Optional parts are left out when their pointer is null or their text or list is empty, so a
// reader must test for the key. Members appear in the order of the add calls.
std::string JsonText(const JsonReport& r) {
    const int n = r.form.termCount;
    const FitStatistics* s = r.statistics;
    std::string out = "{";
    out.reserve(1024);
    Members members(out);
    if (!r.file.empty()) members.add("file", JsonFileName(r.file));
    members.add("records", std::to_string(r.records));
    if (r.columns && !r.columns->empty()) {
        std::string columns = "[";
        for (std::size_t i = 0; i < r.columns->size(); ++i)
            columns += (i > 0 ? ", " : "") + String((*r.columns)[i]);
        members.add("columns", columns + "]");
    }
    members.add("terms", std::to_string(n));
    // Element 0 of the working form is the value expression and the terms are 1 to n. The
    // coefficients and their statistics are counted from 1 in the same way.
    members.add("value_expression", String(r.form.workingForm[0]));
    members.add("solver", r.solver == FitSolver::Qr ? "\"qr\"" : "\"normal\"");
    std::string coefficients = "[";
    coefficients.reserve(std::size_t(n) * 80 + 8);
    for (int i = 1; i <= n; ++i) {
        coefficients += i > 1 ? ",\n    {" : "\n    {";
        coefficients.append("\"term\": ").append(String(r.form.workingForm[std::size_t(i)]));
        coefficients.append(", \"value\": ").append(Number(r.result.coefficients[std::size_t(i)]));
        if (s) {
            const CoefficientStatistics& c = s->coefficients[std::size_t(i)];
            coefficients += ", \"se\": " + Number(c.standardError) + ", \"t\": " + Number(c.t) +
                            ", \"p\": " + Number(c.p) + ", \"ci95\": " + Pair(c.low, c.high);
        }
        coefficients += "}";
    }
    // Without terms the array closes on the same line, giving [] and no stray break.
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
        // The full square is written, both triangles, with rows and columns in the order of the
        // terms.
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
    if (!r.result.weightText.empty()) {
        members.add("weights", "{\"expression\": " + String(r.result.weightText) +
                                   ", \"zero_weights\": " + std::to_string(r.result.zeroWeights) +
                                   ", \"records_used\": " + std::to_string(r.result.usedRecords) +
                                   "}");
    }
    if (r.residuals) {
        std::string rows = "[";
        for (std::size_t i = 0; i < r.residuals->rows.size(); ++i) {
            const ResidualRow& row = r.residuals->rows[i];
            rows += i > 0 ? ",\n    {" : "\n    {";
            rows +=
                "\"record\": " + std::to_string(row.record) +
                ", \"line\": " + std::to_string(row.fileLine) +
                ", \"weight\": " + Number(row.weight) + ", \"measured\": " + Number(row.measured) +
                ", \"fitted\": " + Number(row.fitted) + ", \"residual\": " + Number(row.residual) +
                ", \"standardised\": " + Number(row.standardised) +
                ", \"leverage\": " + Number(row.leverage) + ", \"cook\": " + Number(row.cook) + "}";
        }
        rows += r.residuals->rows.empty() ? "]" : "\n  ]";
        members.add("residuals", rows);
        // An index into the rows, not a record number, and negative when there is none. The record
        // is looked up, since the two can differ.
        const int largest = r.residuals->largest;
        members.add("largest_standardised_record",
                    largest < 0 ? "null"
                                : std::to_string(r.residuals->rows[std::size_t(largest)].record));
    }
    if (r.verified) {
        const VerifiedCoefficients& v = *r.verified;
        std::string digits = "[", exact = "[";
        // If the system was not solved the loop does not run and both arrays stay empty, yet the
        // member is still written with "solved": false.
        for (int i = 1; i <= n && v.solved; ++i) {
            digits += (i > 1 ? ", " : "") + std::to_string(v.digits[std::size_t(i)]);
            // The exact value is a string, so that a reader does not round it to a double. It is
            // not escaped here and must hold no quote or backslash.
            exact += std::string(i > 1 ? ", " : "") + "\"" + v.exact[std::size_t(i)] + "\"";
        }
        members.add("verify", "{\"bits\": " + std::to_string(VerifyBits) +
                                  ", \"solved\": " + (v.solved ? "true" : "false") +
                                  ", \"lowest_digits\": " + std::to_string(v.lowest) +
                                  ", \"digits\": " + digits + "], \"exact\": " + exact + "]}");
    }
    // One --single gives an object, several an array of them in their order.
    std::string singles;
    for (const SingleValueReport& point : r.singles) {
        std::string single = "{\"inputs\": {";
        bool first = true;
        for (const auto& [variable, value] : point.inputs) {
            // Variable 3 gives the key "X3".
            single += (first ? "\"X" : ", \"X") + std::to_string(variable) + "\": " + Number(value);
            first = false;
        }
        single += "}, \"value\": " + Number(point.value.value);
        if (point.intervals) {
            const ValueIntervals& v = point.value;
            single += ", \"ci95\": " + Pair(v.confidenceLow, v.confidenceHigh) +
                      ", \"pi95\": " + Pair(v.predictionLow, v.predictionHigh);
        }
        // An empty string means that this is the first point, so no separator goes before it.
        singles += (singles.empty() ? "" : ",\n    ") + single + "}";
    }
    if (r.singles.size() == 1) members.add("single", singles);
    if (r.singles.size() > 1) members.add("single", "[\n    " + singles + "\n  ]");
    // Written even when there are no warnings, as an empty array.
    std::string warnings = "[";
    for (std::size_t i = 0; i < r.warnings.size(); ++i)
        warnings += (i > 0 ? ", " : "") + String(r.warnings[i]);
    members.add("warnings", warnings + "]");
    // The members write into out through their reference, so the closing brace has to wait until
    // the last one is added.
    out += "\n}\n";
    return r.oneLine ? OnOneLine(out) : out;
}

// The keys are the same for each failure, with null for what is not known: an empty file name, a
// missing code, or a record or line that is not above 0. Message and file are taken as UTF-8
// already, without the CP437 fallback that a report's file name gets.
std::string JsonErrorText(const JsonError& e) {
    std::string out = "{";
    Members members(out);
    std::string error = "{\"message\": " + Utf8String(e.message);
    error += ", \"file\": " + (e.file.empty() ? std::string("null") : Utf8String(e.file));
    error += ", \"code\": " + (e.code ? std::to_string(*e.code) : std::string("null"));
    error += ", \"record\": " + (e.record > 0 ? std::to_string(e.record) : std::string("null"));
    error += ", \"line\": " + (e.line > 0 ? std::to_string(e.line) : std::string("null")) + "}";
    members.add("error", error);
    members.add("status", std::to_string(e.status));
    return out + "\n}\n";
}

} // namespace zor::batch
