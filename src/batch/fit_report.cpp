#include "batch/fit_report.h"

#include "common/cp437.h"
#include "common/number_text.h"

#include <cmath>
#include <cstdio>

namespace zor::batch {

using namespace zor::literals;

namespace {

// A JSON number that reads back as the extended value (21 significant digits); null for a
// value that is not finite.
std::string Number(Real x) {
    if (!std::isfinite(x)) return "null";
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", x);
    return text;
}

std::string Pair(Real a, Real b) {
    return "[" + Number(a) + ", " + Number(b) + "]";
}

// A CP437 text as a JSON string in UTF-8.
std::string String(const Text& cp437) {
    std::string out = "\"";
    for (const char c : Cp437ToUtf8(cp437)) {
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
    explicit Members(std::string& out) : out_(out) {}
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
    members.add("value_expression", String(r.form.workingForm[0]));
    members.add("solver", r.solver == FitSolver::Qr ? "\"qr\"" : "\"normal\"");
    std::string coefficients = "[";
    for (int i = 1; i <= n; ++i) {
        coefficients += i > 1 ? ",\n    {" : "\n    {";
        coefficients += "\"term\": " + String(r.form.workingForm[std::size_t(i)]);
        coefficients += ", \"value\": " + Number(r.result.coefficients[std::size_t(i)]);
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
        const int largest = r.residuals->largest;
        members.add("largest_standardised_record",
                    largest < 0 ? "null"
                                : std::to_string(r.residuals->rows[std::size_t(largest)].record));
    }
    if (r.verified) {
        const VerifiedCoefficients& v = *r.verified;
        std::string digits = "[", exact = "[";
        for (int i = 1; i <= n && v.solved; ++i) {
            digits += (i > 1 ? ", " : "") + std::to_string(v.digits[std::size_t(i)]);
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
            single += (first ? "\"X" : ", \"X") + std::to_string(variable) + "\": " + Number(value);
            first = false;
        }
        single += "}, \"value\": " + Number(point.value.value);
        if (point.intervals) {
            const ValueIntervals& v = point.value;
            single += ", \"ci95\": " + Pair(v.confidenceLow, v.confidenceHigh) +
                      ", \"pi95\": " + Pair(v.predictionLow, v.predictionHigh);
        }
        singles += (singles.empty() ? "" : ",\n    ") + single + "}";
    }
    if (r.singles.size() == 1) members.add("single", singles);
    if (r.singles.size() > 1) members.add("single", "[\n    " + singles + "\n  ]");
    std::string warnings = "[";
    for (std::size_t i = 0; i < r.warnings.size(); ++i)
        warnings += (i > 0 ? ", " : "") + String(r.warnings[i]);
    members.add("warnings", warnings + "]");
    return out + "\n}\n";
}

} // namespace zor::batch
