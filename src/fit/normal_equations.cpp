#include "fit/fit.h"

#include "common/cp437.h"
#include "expr/math_functions.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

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
// infinities and NaNs, so only finite normal values pass the bounds below.
static_assert(LDBL_MANT_DIG == 64, "Real must be the x87 80-bit format");
bool IsSafeFactor(Real x) {
    if (x == 0) return true;
    unsigned char bytes[sizeof(Real)];
    std::memcpy(bytes, &x, sizeof bytes);
    const int e = ((bytes[9] & 0x7F) << 8 | bytes[8]) - 16383;
    return e <= SafeBinaryExponent && e >= -SafeBinaryExponent;
}

template <bool Checked>
bool Build(NormalMatrix& N, const DataTable& table, int n, Ui& ui, bool& fitAbandoned) {
    const int m = table.recordCount;
    const RecordSlot* records[MaxRecords + 1];
    for (int d = 1; d <= m; ++d)
        records[d] = &table.record(d);
    EvalError error = 0;
    const auto product = [&error](Real x, Real y) {
        if constexpr (Checked) {
            return CheckedMultiply(x, y, error);
        } else {
            (void)error;
            // A zero factor gives +0 as the check does, so even the sign of a zero agrees.
            return (x == 0 || y == 0) ? Real(0) : x * y;
        }
    };
    // Products commute, so the lower triangle mirrors the upper one exactly, and the order of
    // the sums over the records is that of the full computation. A failing product of the
    // lower triangle has failed in the upper one before.
    for (int p = 1; p <= n; ++p) {
        for (int r = 1; r < p; ++r)
            N[p][r] = N[r][p];
        for (int r = p; r <= n; ++r) {
            Real sum = 0;
            for (int d = 1; d <= m; ++d) {
                const auto& t = records[d]->termValues;
                sum = sum + product(t[std::size_t(r - 1)], t[std::size_t(p - 1)]);
                if (error != 0) {
                    ReportSetupRangeError(ui, fitAbandoned);
                    return false;
                }
            }
            N[p][r] = sum;
        }
        Real sum = 0;
        for (int d = 1; d <= m; ++d) {
            sum = sum +
                  product(records[d]->functionValue, records[d]->termValues[std::size_t(p - 1)]);
            if (error != 0) {
                ReportSetupRangeError(ui, fitAbandoned);
                return false;
            }
        }
        N[p][n + 1] = sum;
    }
    return true;
}

} // namespace

bool BuildNormalEquationsChecked(NormalMatrix& matrix, const DataTable& table, int n, Ui& ui,
                                 bool& fitAbandoned) {
    return Build<true>(matrix, table, n, ui, fitAbandoned);
}

bool BuildNormalEquations(NormalMatrix& matrix, const DataTable& table, int n, Ui& ui,
                          bool& fitAbandoned) {
    // When every factor is small enough, no product can fail its check, and the check is
    // decided once instead of for each of the m * n * (n + 1) products.
    bool safe = true;
    for (int d = 1; d <= table.recordCount && safe; ++d) {
        const RecordSlot& slot = table.record(d);
        safe = IsSafeFactor(slot.functionValue);
        for (int f = 0; f < n && safe; ++f)
            safe = IsSafeFactor(slot.termValues[std::size_t(f)]);
    }
    if (safe) return Build<false>(matrix, table, n, ui, fitAbandoned);
    return Build<true>(matrix, table, n, ui, fitAbandoned);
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
            // The record's line is the same for all its terms.
            if (f == 1) SetNumbered(line[5], "      Datensatz   :", d, 5);
            SetNumbered(line[6], "      Variable    :", f, 5);
            c.ui.showProgress(line, false);
            if (error != 0) {
                ShowEvalError(c.ui, error);
                c.ui.error(Numbered("Zeile: ", d, 4) + Numbered(", Koeff.: ", f, 3));
                return error;
            }
        }
        slot.functionValue = EvaluateExpression(form[0], c.variables, error);
        if (error != 0) {
            ShowEvalError(c.ui, error);
            c.ui.error(Numbered("Zeile: ", d, 5) + " Funktionswert (y)");
            return error;
        }
    }

    line[3] = " Gleichungssystem lösen     "_cp;
    line[5] = "      Teil  1...            ";
    line[6] = Text(28, ' ');
    c.ui.showProgress(line, false);
    FitResult& result = fit.fitResult;
    if (fit.solver == FitSolver::Qr) {
        // The factorisation works on the design values themselves; both parts are one step.
        line[5] = Text(28, ' ');
        line[6] = "      Teil  2... ";
        c.ui.showProgress(line, false);
        if (!SolveByQr(table, n, result, c.ui, fit.fitAbandoned)) return 0;
    } else {
        if (!BuildNormalEquations(fit.normalMatrix, table, n, c.ui, fit.fitAbandoned)) return 0;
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
    const FunctionForm& form = c.form.workingForm;
    const int m = table.recordCount;
    const int n = c.form.termCount;
    Real sumSquares = 0;
    Real sum = 0;
    EvalError error = 0;
    for (int d = 1; d <= m; ++d) {
        LoadRecord(c.variables, table, d);
        Real s = 0;
        for (int f = 1; f <= n; ++f) {
            const Real t = EvaluateExpression(form[std::size_t(f)], c.variables, error);
            if (error != 0) {
                ShowEvalError(c.ui, error);
                return error;
            }
            s = s + t * result.coefficients[std::size_t(f)];
        }
        const Real y = EvaluateExpression(form[0], c.variables, error);
        if (error != 0) {
            ShowEvalError(c.ui, error);
            return error;
        }
        const Real residual = y - s;
        sumSquares = sumSquares + residual * residual;
        sum = sum + residual;
    }
    result.sumSquaredErrors = sumSquares;
    result.sumErrors = sum;
    result.meanError = sum / m;
    result.standardDeviation = std::sqrt(sumSquares / (m - 1));
    result.variance = sumSquares / (m - 1);
    // Residuals beyond the extended range would be shown as numbers they are not.
    for (Real v : {result.sumSquaredErrors, result.sumErrors, result.meanError,
                   result.standardDeviation, result.variance}) {
        if (!std::isfinite(v)) {
            ReportSolveRangeError(c.ui, fit.fitAbandoned);
            return 0;
        }
    }
    if (!fit.fitAbandoned) {
        result.computed = true;
        c.formatEntered = false;
    }
    return 0;
}

} // namespace zor
