#include "fit/fit.h"

#include "common/cp437.h"
#include "common/text.h"
#include "expr/math_functions.h"
#include "expr/syntax_check.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace zor {

using namespace zor::literals;

namespace {

// prefix + n right-aligned in width columns, written into line without a new allocation:
// it runs after every single term evaluation.
void SetNumbered(Text& line, std::string_view prefix, int n, int width) {
    char digits[12];
    int count = 0;
    unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        digits[count++] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0) digits[count++] = '-';
    line.assign(prefix);
    if (count < width) line.append(std::size_t(width - count), ' ');
    while (count > 0)
        line.push_back(digits[--count]);
}

Text Numbered(std::string_view prefix, int n, int width) {
    Text line;
    SetNumbered(line, prefix, n, width);
    return line;
}

// Sets the variables for record d: all NoValue, then X1..Xc from the record.
void LoadRecord(VariableArray& variables, const DataTable& table, int d) {
    ClearVariables(variables);
    const int c = std::min<int>(table.variableCount, MaxValues);
    const RecordSlot& slot = table.record(d);
    for (int v = 0; v < c; ++v)
        variables[std::size_t(v)] = slot.values[std::size_t(v)];
}

void ReportSetupRangeError(Ui& ui, bool& fitAbandoned) {
    ui.error("Fehler beim Aufstellen des Gleichungssystems.\r\x03Wertebereich überschritten !"_cp);
    fitAbandoned = true;
}

// A design value below 2^7001 in magnitude and not below 2^-7000 (ln of it within about
// ±4853) can be multiplied by any other such value without the product check failing: the
// two logarithms add up to well inside LogLimit. Decided from the binary exponent alone.
constexpr int SafeBinaryExponent = 7000;
static_assert(2 * (SafeBinaryExponent + 1) * 0.6932 < double(LogLimit));

// The biased exponent field of the x87 format: 0 for zeros and denormals, 0x7FFF for
// infinities and NaNs, so only finite normal values pass the bounds below. Read where the
// value is stored, with its zero test, without loading it into the FPU.
static_assert(LDBL_MANT_DIG == 64, "Real must be the x87 80-bit format");
struct Factor {
    bool zero = false;
    bool safe = false;
    explicit Factor(const Real& x) {
        const int field = detail::ExponentField(x);
        zero = field == 0 && detail::SignificandOf(x) == 0;
        const int e = field - 16383;
        safe = zero || (field != 0 && e <= SafeBinaryExponent && e >= -SafeBinaryExponent);
    }
};

// Every product checked, in the order of the loops as written; a failing product of the
// lower triangle has failed in the upper one before, so only the upper one is computed.
bool BuildChecked(NormalMatrix& N, const DataTable& table, int n, Ui& ui, bool& fitAbandoned) {
    const int m = table.recordCount;
    EvalError error = 0;
    for (int p = 1; p <= n; ++p) {
        for (int r = 1; r < p; ++r)
            N[p][r] = N[r][p];
        for (int r = p; r <= n + 1; ++r) {
            Real sum = 0;
            for (int d = 1; d <= m; ++d) {
                const RecordSlot& slot = table.record(d);
                const Real x = r <= n ? slot.termValues[std::size_t(r - 1)] : slot.functionValue;
                sum = sum + CheckedMultiply(x, slot.termValues[std::size_t(p - 1)], error);
                if (error != 0) {
                    ReportSetupRangeError(ui, fitAbandoned);
                    return false;
                }
            }
            N[p][r] = sum;
        }
    }
    return true;
}

// Sum of weight * t_r * t_p, each product checked; a weight of 0 adds nothing, so the record
// drops out as if it were not there.
bool BuildWeighted(NormalMatrix& N, const DataTable& table, int n, const std::vector<Real>& w,
                   Ui& ui, bool& fitAbandoned) {
    const int m = table.recordCount;
    EvalError error = 0;
    for (int p = 1; p <= n; ++p) {
        for (int r = 1; r < p; ++r)
            N[p][r] = N[r][p];
        for (int r = p; r <= n + 1; ++r) {
            Real sum = 0;
            for (int d = 1; d <= m; ++d) {
                const Real weight = w[std::size_t(d - 1)];
                if (weight == 0) continue;
                const RecordSlot& slot = table.record(d);
                const Real x = r <= n ? slot.termValues[std::size_t(r - 1)] : slot.functionValue;
                const Real wx = CheckedMultiply(weight, x, error);
                if (error == 0)
                    sum = sum + CheckedMultiply(wx, slot.termValues[std::size_t(p - 1)], error);
                if (error != 0) {
                    ReportSetupRangeError(ui, fitAbandoned);
                    return false;
                }
            }
            N[p][r] = sum;
        }
    }
    return true;
}

// The weight of every record from the expression; false after the messages of the first
// record whose weight fails to evaluate, is negative or not finite (the evaluation error in
// error), and when no record keeps a weight above 0.
bool EvaluateWeights(const FitContext& c, const Text& weightText, FitResult& result,
                     EvalError& error) {
    const DataTable& table = c.dataTable;
    const int m = table.recordCount;
    result.weights.assign(std::size_t(m), 0);
    result.zeroWeights = 0;
    for (int d = 1; d <= m; ++d) {
        LoadRecord(c.variables, table, d);
        const Real w = EvaluateExpression(weightText, c.variables, error);
        const int line = table.record(d).fileLine;
        if (error != 0) {
            ShowEvalError(c.ui, error);
            c.ui.error(Numbered("Zeile: ", d, 5) + " Gewicht");
            c.ui.dataLine(DataLineEvent::Record, line, d, {});
            return false;
        }
        if (!(w >= 0) || !std::isfinite(w)) {
            c.ui.error("Ungültiges Gewicht (negativ oder nicht endlich)\r"_cp +
                       Numbered("Zeile: ", d, 5) + " Gewicht");
            c.ui.dataLine(DataLineEvent::Record, line, d, {});
            c.fit.fitAbandoned = true;
            return false;
        }
        result.weights[std::size_t(d - 1)] = w;
        if (w == 0) ++result.zeroWeights;
    }
    result.usedRecords = m - result.zeroWeights;
    // Valid data have two records at least; a weighted fit needs as many.
    if (result.usedRecords < 2) {
        c.ui.error(
            result.usedRecords == 0
                ? "Alle Gewichte sind 0: kein Datensatz bleibt für die Berechnung"_cp
                : "Nur ein Datensatz hat ein Gewicht über 0: zu wenig für die Berechnung"_cp);
        c.fit.fitAbandoned = true;
        return false;
    }
    if (c.form.termCount > result.usedRecords) {
        c.ui.error("Zu viele Koeffizienten angegeben"_cp);
        c.fit.fitAbandoned = true;
        return false;
    }
    return true;
}

// The design values column by column: column f - 1 holds term f, column n the function
// value; with whether a column holds a zero, and whether every value is a safe factor.
struct Columns {
    Real values[MaxTerms + 1][MaxRecords];
    bool zeros[MaxTerms + 1];
    bool safe;
};

void Gather(Columns& c, const DataTable& table, int n) {
    c.safe = true;
    for (int f = 0; f <= n; ++f)
        c.zeros[f] = false;
    for (int d = 0; d < table.recordCount; ++d) {
        const RecordSlot& slot = table.record(d + 1);
        for (int f = 0; f <= n; ++f) {
            const Real& v = f < n ? slot.termValues[std::size_t(f)] : slot.functionValue;
            const Factor factor(v);
            c.safe = c.safe && factor.safe;
            c.zeros[f] = c.zeros[f] || factor.zero;
            c.values[f][d] = v;
        }
    }
}

// No product can fail. Each sum runs over the records in their order, as the loops as
// written form it; four sums of a row run side by side, so that their additions overlap.
// Products commute, so the lower triangle mirrors the upper one exactly. A zero factor gives
// +0 as the check does, so even the sign of a zero agrees; columns without zeros need no
// test for them.
void BuildSafe(NormalMatrix& N, const Columns& c, int m, int n) {
    const auto product = [](Real x, Real y) { return (x == 0 || y == 0) ? Real(0) : x * y; };
    const auto& zeros = c.zeros;
    for (int p = 0; p < n; ++p) {
        const Real* tp = c.values[p];
        int r = p;
        for (; r + 3 <= n && !zeros[p] && !zeros[r] && !zeros[r + 1] && !zeros[r + 2] &&
               !zeros[r + 3];
             r += 4) {
            const Real *a = c.values[r], *b = c.values[r + 1], *cc = c.values[r + 2],
                       *e = c.values[r + 3];
            Real sa = 0, sb = 0, sc = 0, se = 0;
            for (int d = 0; d < m; ++d) {
                const Real t = tp[d];
                sa = sa + a[d] * t;
                sb = sb + b[d] * t;
                sc = sc + cc[d] * t;
                se = se + e[d] * t;
            }
            N[p + 1][r + 1] = sa;
            N[p + 1][r + 2] = sb;
            N[p + 1][r + 3] = sc;
            N[p + 1][r + 4] = se;
        }
        for (; r <= n; ++r) {
            const Real* a = c.values[r];
            Real sum = 0;
            if (zeros[p] || zeros[r]) {
                for (int d = 0; d < m; ++d)
                    sum = sum + product(a[d], tp[d]);
            } else {
                for (int d = 0; d < m; ++d)
                    sum = sum + a[d] * tp[d];
            }
            N[p + 1][r + 1] = sum;
        }
    }
    for (int p = 2; p <= n; ++p)
        for (int r = 1; r < p; ++r)
            N[p][r] = N[r][p];
}

} // namespace

bool BuildNormalEquationsChecked(NormalMatrix& matrix, const DataTable& table, int n, Ui& ui,
                                 bool& fitAbandoned) {
    ZOR_ASSERT(1 <= n && n <= MaxTerms);
    return BuildChecked(matrix, table, n, ui, fitAbandoned);
}

bool BuildWeightedNormalEquations(NormalMatrix& matrix, const DataTable& table, int n,
                                  const std::vector<Real>& weights, Ui& ui, bool& fitAbandoned) {
    return BuildWeighted(matrix, table, n, weights, ui, fitAbandoned);
}

bool BuildNormalEquations(NormalMatrix& matrix, const DataTable& table, int n, Ui& ui,
                          bool& fitAbandoned) {
    ZOR_ASSERT(1 <= n && n <= MaxTerms);
    // When every factor is small enough, no product can fail its check, and the check is
    // decided once instead of for each of the m * n * (n + 1) products. Not re-entrant, as
    // the fit is not.
    static Columns columns;
    Gather(columns, table, n);
    if (!columns.safe) return BuildChecked(matrix, table, n, ui, fitAbandoned);
    BuildSafe(matrix, columns, table.recordCount, n);
    return true;
}

std::uint64_t DataFingerprint(const DataTable& table) {
    // FNV-1a over the bytes that make up each value (the 80 bits, not the padding).
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const void* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const unsigned char*>(bytes)[i];
            hash *= 1099511628211ull;
        }
    };
    const int counts[] = {table.recordCount, table.variableCount, table.dataValid ? 1 : 0};
    add(counts, sizeof counts);
    const int c = std::min<int>(table.variableCount, MaxValues);
    for (int d = 1; d <= table.recordCount; ++d)
        for (int v = 0; v < c; ++v)
            add(&table.record(d).values[std::size_t(v)], 10);
    return hash;
}

EvalError ComputeFit(const FitContext& c) {
    FitState& fit = c.fit;
    fit.fitResult.computed = false;
    fit.fitAbandoned = false;
    DataTable& table = c.dataTable;
    if (!table.dataValid) {
        c.ui.error("Es sind noch keine Daten vorhanden"_cp);
        return 0;
    }
    if (!PrepareForm(c.form, table.recordCount, c.ui)) {
        fit.fitAbandoned = true;
        return 0;
    }
    FitResult& result = fit.fitResult;
    result.weightText = c.form.weightText;
    NormaliseExpression(result.weightText);
    result.weights.clear();
    result.zeroWeights = 0;
    result.usedRecords = table.recordCount;
    const bool weighted = !IsBlank(result.weightText);
    if (weighted && !CheckExpression(c.ui, result.weightText)) {
        c.ui.error("Syntax Fehler: Gewicht"_cp);
        fit.fitAbandoned = true;
        return 0;
    }
    const int m = table.recordCount;
    const int n = c.form.termCount;
    const FunctionForm& form = c.form.workingForm;
    ProgressLines& line = fit.progressLine;
    line[3] = " Gleichungssystem aufstellen";
    line[7] = Text(17, ' ');
    c.ui.showProgress(line, true);

    EvalError error = 0;
    for (int d = 1; d <= m; ++d) {
        LoadRecord(c.variables, table, d);
        RecordSlot& slot = table.record(d);
        for (int f = 1; f <= n; ++f) {
            slot.termValues[std::size_t(f - 1)] =
                EvaluateExpression(form[std::size_t(f)], c.variables, error);
            // The step's lines are written only where they are seen: on the screen, and
            // behind the messages of a failed evaluation.
            if (error != 0 || c.ui.progressDue()) {
                SetNumbered(line[5], "      Datensatz   :", d, 5);
                SetNumbered(line[6], "      Variable    :", f, 5);
                c.ui.showProgress(line, false);
            }
            if (error != 0) {
                ShowEvalError(c.ui, error);
                c.ui.error(Numbered("Zeile: ", d, 4) + Numbered(", Koeff.: ", f, 3));
                c.ui.dataLine(DataLineEvent::Record, slot.fileLine, d, {});
                return error;
            }
        }
        slot.functionValue = EvaluateExpression(form[0], c.variables, error);
        if (error != 0) {
            ShowEvalError(c.ui, error);
            c.ui.error(Numbered("Zeile: ", d, 5) + " Funktionswert (y)");
            c.ui.dataLine(DataLineEvent::Record, slot.fileLine, d, {});
            return error;
        }
    }

    if (weighted && !EvaluateWeights(c, result.weightText, result, error)) return error;

    line[3] = " Gleichungssystem lösen     "_cp;
    line[5] = "      Teil  1...            ";
    line[6] = Text(28, ' ');
    c.ui.showProgress(line, false);
    if (fit.solver == FitSolver::Qr) {
        // The factorisation works on the design values themselves; both parts are one step.
        line[5] = Text(28, ' ');
        line[6] = "      Teil  2... ";
        c.ui.showProgress(line, false);
        if (!SolveByQr(table, n, result, c.ui, fit.fitAbandoned,
                       weighted ? &result.weights : nullptr))
            return 0;
    } else {
        if (weighted ? !BuildWeightedNormalEquations(fit.normalMatrix, table, n, result.weights,
                                                     c.ui, fit.fitAbandoned)
                     : !BuildNormalEquations(fit.normalMatrix, table, n, c.ui, fit.fitAbandoned))
            return 0;
        // The solver transforms the matrix in place; the condition needs it as it was.
        const NormalMatrix normal = fit.normalMatrix;
        line[5] = Text(28, ' ');
        line[6] = "      Teil  2... ";
        c.ui.showProgress(line, false);
        if (!SolveNormalEquations(fit.normalMatrix, n, result.coefficients, c.ui, fit.fitAbandoned))
            return 0;
        InvertNormalMatrix(normal, n, result.normalInverse, result.condition);
    }

    line[6] = Text(17, ' ');
    line[7] = "      Fehler...  ";
    c.ui.showProgress(line, false);
    return ComputeStatistics(c);
}

EvalError ComputeStatistics(const FitContext& c) {
    FitState& fit = c.fit;
    FitResult& result = fit.fitResult;
    const DataTable& table = c.dataTable;
    const int m = table.recordCount;
    const int n = c.form.termCount;
    Real sumSquares = 0;
    Real sum = 0;
    // The terms and the function value evaluated again would give the values the set-up
    // stored in the record, bit for bit, and no error: they are read from there.
    if (result.weights.empty()) {
        for (int d = 1; d <= m; ++d) {
            const RecordSlot& slot = table.record(d);
            Real s = 0;
            for (int f = 1; f <= n; ++f)
                s = s + slot.termValues[std::size_t(f - 1)] * result.coefficients[std::size_t(f)];
            const Real residual = slot.functionValue - s;
            sumSquares = sumSquares + residual * residual;
            sum = sum + residual;
        }
        result.sumErrors = sum;
        result.meanError = sum / m;
        result.standardDeviation = std::sqrt(sumSquares / (m - 1));
        result.variance = sumSquares / (m - 1);
    } else {
        // The weighted sums: Σ w F², Σ w F, Fm the weighted mean of the residuals; the
        // records of weight 0 count nowhere.
        Real sumWeights = 0;
        for (int d = 1; d <= m; ++d) {
            const Real w = result.weights[std::size_t(d - 1)];
            if (w == 0) continue;
            const RecordSlot& slot = table.record(d);
            Real s = 0;
            for (int f = 1; f <= n; ++f)
                s = s + slot.termValues[std::size_t(f - 1)] * result.coefficients[std::size_t(f)];
            const Real residual = slot.functionValue - s;
            sumSquares = sumSquares + w * residual * residual;
            sum = sum + w * residual;
            sumWeights = sumWeights + w;
        }
        const int used = result.usedRecords;
        result.sumErrors = sum;
        result.meanError = sum / sumWeights;
        result.standardDeviation = std::sqrt(sumSquares / (used - 1));
        result.variance = sumSquares / (used - 1);
    }
    result.sumSquaredErrors = sumSquares;
    // Residuals beyond the extended range would be shown as numbers they are not.
    for (Real v : {result.sumSquaredErrors, result.sumErrors, result.meanError,
                   result.standardDeviation, result.variance}) {
        if (!std::isfinite(v)) {
            ReportSolveRangeError(c.ui, fit.fitAbandoned);
            return 0;
        }
    }
    if (!fit.fitAbandoned) {
        result.dataFingerprint = DataFingerprint(table);
        result.computed = true;
        c.formatEntered = false;
    }
    return 0;
}

} // namespace zor
