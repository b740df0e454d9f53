#include "fit/fit.h"

#include "common/cp437.h"
#include "common/text.h"
#include "expr/expression_series.h"
#include "expr/math_functions.h"
#include "expr/syntax_check.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

// The variables of a record: all NoValue, then X1..Xcount from its values.
void LoadValues(VariableArray& variables, const Real* values, int count) {
    ClearVariables(variables);
    const int loaded = std::min(count, MaxValues);
    for (int v = 0; v < loaded; ++v)
        variables[std::size_t(v)] = values[v];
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
// infinities and NaNs, so only finite normal values (and zeros) pass.
static_assert(LDBL_MANT_DIG == 64, "Real must be the x87 80-bit format");
bool SafeFactor(const Real& x) {
    const int field = detail::ExponentField(x);
    if (field == 0) return detail::SignificandOf(x) == 0;
    const int e = field - 16383;
    return e <= SafeBinaryExponent && e >= -SafeBinaryExponent;
}

// The highest Xk the expression names, 0 for none (a normalised text: upper case, no blanks).
int HighestVariable(const Text& expression) {
    int highest = 0;
    for (std::size_t i = 0; i + 1 < expression.size(); ++i) {
        if (expression[i] != 'X' || expression[i + 1] < '0' || expression[i + 1] > '9') continue;
        int k = 0;
        std::size_t j = i + 1;
        for (; j < expression.size() && expression[j] >= '0' && expression[j] <= '9'; ++j)
            k = std::min(k * 10 + (expression[j] - '0'), 1000);
        highest = std::max(highest, k);
        i = j - 1;
    }
    return highest;
}

} // namespace

int HighestFormVariable(const FormState& form) {
    int highest = 0;
    for (int f = 0; f <= form.termCount; ++f)
        highest = std::max(highest, HighestVariable(form.workingForm[std::size_t(f)]));
    return highest;
}

namespace {

// The one line that says why the first record will not evaluate: the form names a variable
// beyond the data's columns.
void ReportMissingVariable(const FitContext& c) {
    const int highest = HighestFormVariable(c.form);
    const int columns = c.dataTable.variableCount;
    if (highest <= columns || highest > MaxValues) return;
    c.ui.error("X" + std::to_string(highest) + " kommt in der Form vor, die Daten haben " +
               std::to_string(columns) + (columns == 1 ? " Spalte" : " Spalten"));
}

// The first record whose weight failed: 0 for none, its evaluation error (0 for a weight that
// is negative or not finite).
struct WeightFailure {
    int record = 0;
    EvalError error = 0;
};

// The weight of record d, whose variables are loaded, into w and the result's weights.
WeightFailure EvaluateWeight(const FitContext& c, FitResult& result, int d, Real& w) {
    EvalError error = 0;
    w = EvaluateExpression(result.weightText, c.variables, error);
    if (error != 0 || !(w >= 0) || !std::isfinite(w)) return {d, error};
    result.weights[std::size_t(d - 1)] = w;
    if (w == 0) ++result.zeroWeights;
    return {};
}

// The messages of a failed weight, and the records that keep a weight; false when the fit
// cannot go on (error set for an evaluation error).
bool CheckWeights(const FitContext& c, FitResult& result, const WeightFailure& failure,
                  EvalError& error) {
    const DataTable& table = c.dataTable;
    if (failure.record != 0) {
        const int d = failure.record;
        const int line = table.fileLine(d);
        if (failure.error != 0) {
            ShowEvalError(c.ui, failure.error);
            c.ui.error(Numbered("Zeile: ", d, 5) + " Gewicht");
            c.ui.dataLine(DataLineEvent::Record, line, d, {});
            error = failure.error;
            return false;
        }
        c.ui.error("Ungültiges Gewicht (negativ oder nicht endlich)\r"_cp +
                   Numbered("Zeile: ", d, 5) + " Gewicht");
        c.ui.dataLine(DataLineEvent::Record, line, d, {});
        c.fit.fitAbandoned = true;
        return false;
    }
    result.usedRecords = table.recordCount - result.zeroWeights;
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

// The normal equations from their sums, solved, with the estimate of their condition; false
// after the messages of a range error or no solution.
bool SolveSums(const FitContext& c, const NormalSums& sums) {
    FitState& fit = c.fit;
    FitResult& result = fit.fitResult;
    const int n = c.form.termCount;
    // A range error of the set-up is told once every record has evaluated, as the
    // evaluation's own errors come first.
    if (sums.rangeError()) {
        ReportSetupRangeError(c.ui, fit.fitAbandoned);
        return false;
    }
    sums.store(fit.normalMatrix);
    // The solver transforms the matrix in place; the condition and the covariance need it as
    // it was. Only the rows and columns of this fit hold values: the rest was never written.
    for (int p = 1; p <= n; ++p)
        std::copy_n(&fit.normalMatrix[std::size_t(p)][1], n + 1,
                    &result.normalMatrix[std::size_t(p)][1]);
    result.normalInverseKnown = false;
    ProgressLines& line = fit.progressLine;
    line[5] = Text(28, ' ');
    line[6] = "      Teil  2... ";
    c.ui.showProgress(line, false);
    EliminationSteps steps;
    if (!SolveNormalEquations(fit.normalMatrix, n, result.coefficients, c.ui, fit.fitAbandoned,
                              &steps))
        return false;
    result.condition = EstimateCondition(result.normalMatrix, fit.normalMatrix, steps, n);
    return true;
}

} // namespace

NormalSums::NormalSums(int n) : n_(n) {
    ZOR_ASSERT(1 <= n && n <= MaxTerms);
}

// No product of safe factors can fail its check, and a zero factor's product adds nothing to
// a sum (a sum begun at +0 takes -0 as +0), so a record of safe factors is added with plain
// products, and only other records pay for the check of each.
void NormalSums::add(const Real* t, Real y) {
    if (rangeError_) return;
    bool safe = SafeFactor(y);
    for (int f = 0; f < n_; ++f)
        safe = safe && SafeFactor(t[f]);
    if (!safe) {
        addChecked(t, y);
        return;
    }
    for (int p = 0; p < n_; ++p) {
        const Real tp = t[p];
        auto& row = upper_[std::size_t(p)];
        for (int r = p; r < n_; ++r)
            row[std::size_t(r)] = row[std::size_t(r)] + t[r] * tp;
        row[std::size_t(n_)] = row[std::size_t(n_)] + y * tp;
    }
}

void NormalSums::addColumns(const Real* const* columns, int count) {
    if (rangeError_) return;
    for (int d = 0; d < count; ++d) {
        bool safe = true;
        for (int f = 0; f <= n_ && safe; ++f)
            safe = SafeFactor(columns[f][d]);
        if (safe) continue;
        // A record that needs its products checked: every record in turn, as add() takes them.
        Real t[MaxTerms];
        for (int e = 0; e < count; ++e) {
            for (int f = 0; f < n_; ++f)
                t[f] = columns[f][e];
            add(t, columns[n_][e]);
        }
        return;
    }
    int p = 0;
    // Two rows at a time where they share columns: each value of a column read once serves
    // both rows' sums. Every sum still adds its products in record order.
    for (; p + 1 < n_; p += 2) {
        const Real *tp = columns[p], *tq = columns[p + 1];
        auto& row = upper_[std::size_t(p)];
        auto& next = upper_[std::size_t(p + 1)];
        {
            Real sum = row[std::size_t(p)];
            for (int d = 0; d < count; ++d)
                sum = sum + tp[d] * tp[d];
            row[std::size_t(p)] = sum;
        }
        int r = p + 1;
        for (; r + 1 <= n_; r += 2) {
            const Real *a = columns[r], *b = columns[r + 1];
            Real pa = row[std::size_t(r)], pb = row[std::size_t(r + 1)], qa = next[std::size_t(r)],
                 qb = next[std::size_t(r + 1)];
            for (int d = 0; d < count; ++d) {
                const Real x = a[d], y = b[d];
                pa = pa + x * tp[d];
                qa = qa + x * tq[d];
                pb = pb + y * tp[d];
                qb = qb + y * tq[d];
            }
            row[std::size_t(r)] = pa;
            row[std::size_t(r + 1)] = pb;
            next[std::size_t(r)] = qa;
            next[std::size_t(r + 1)] = qb;
        }
        for (; r <= n_; ++r) {
            const Real* a = columns[r];
            Real pa = row[std::size_t(r)], qa = next[std::size_t(r)];
            for (int d = 0; d < count; ++d) {
                pa = pa + a[d] * tp[d];
                qa = qa + a[d] * tq[d];
            }
            row[std::size_t(r)] = pa;
            next[std::size_t(r)] = qa;
        }
    }
    for (; p < n_; ++p) {
        const Real* tp = columns[p];
        auto& row = upper_[std::size_t(p)];
        int r = p;
        for (; r + 3 <= n_; r += 4) {
            const Real *a = columns[r], *b = columns[r + 1], *x = columns[r + 2],
                       *e = columns[r + 3];
            Real sa = row[std::size_t(r)], sb = row[std::size_t(r + 1)],
                 sc = row[std::size_t(r + 2)], se = row[std::size_t(r + 3)];
            for (int d = 0; d < count; ++d) {
                const Real t = tp[d];
                sa = sa + a[d] * t;
                sb = sb + b[d] * t;
                sc = sc + x[d] * t;
                se = se + e[d] * t;
            }
            row[std::size_t(r)] = sa;
            row[std::size_t(r + 1)] = sb;
            row[std::size_t(r + 2)] = sc;
            row[std::size_t(r + 3)] = se;
        }
        for (; r <= n_; ++r) {
            const Real* a = columns[r];
            Real sum = row[std::size_t(r)];
            for (int d = 0; d < count; ++d)
                sum = sum + a[d] * tp[d];
            row[std::size_t(r)] = sum;
        }
    }
}

void NormalSums::addChecked(const Real* t, Real y) {
    if (rangeError_) return;
    EvalError error = 0;
    for (int p = 0; p < n_; ++p) {
        auto& row = upper_[std::size_t(p)];
        for (int r = p; r <= n_; ++r) {
            const Real x = r < n_ ? t[r] : y;
            row[std::size_t(r)] = row[std::size_t(r)] + CheckedMultiply(x, t[p], error);
            if (error != 0) {
                rangeError_ = true;
                return;
            }
        }
    }
}

void NormalSums::addWeighted(const Real* t, Real y, Real weight) {
    if (rangeError_ || weight == 0) return;
    EvalError error = 0;
    for (int p = 0; p < n_; ++p) {
        auto& row = upper_[std::size_t(p)];
        for (int r = p; r <= n_; ++r) {
            const Real wx = CheckedMultiply(weight, r < n_ ? t[r] : y, error);
            if (error == 0)
                row[std::size_t(r)] = row[std::size_t(r)] + CheckedMultiply(wx, t[p], error);
            if (error != 0) {
                rangeError_ = true;
                return;
            }
        }
    }
}

void NormalSums::store(NormalMatrix& N) const {
    for (int p = 1; p <= n_; ++p) {
        for (int r = p; r <= n_ + 1; ++r)
            N[p][r] = upper_[std::size_t(p - 1)][std::size_t(r - 1)];
        for (int r = 1; r < p; ++r)
            N[p][r] = N[r][p];
    }
}

EvalError EvaluateDesign(const DataTable& table, const FormState& form, int d,
                         VariableArray& variables, Real* t, Real& y) {
    LoadValues(variables, table.row(d), table.variableCount);
    EvalError error = 0;
    for (int f = 1; f <= form.termCount; ++f) {
        t[f - 1] = EvaluateExpression(form.workingForm[std::size_t(f)], variables, error);
        if (error != 0) return error;
    }
    y = EvaluateExpression(form.workingForm[0], variables, error);
    return error;
}

namespace {

// The messages of a term that failed in record d, behind the window's lines that name it.
void ReportTermError(const FitContext& c, int d, int fileLine, int f, EvalError error) {
    ProgressLines& line = c.fit.progressLine;
    SetNumbered(line[5], "      Datensatz   :", d, 5);
    SetNumbered(line[6], "      Variable    :", f, 5);
    c.ui.showProgress(line, false);
    ShowEvalError(c.ui, error);
    c.ui.error(Numbered("Zeile: ", d, 4) + Numbered(", Koeff.: ", f, 3));
    c.ui.dataLine(DataLineEvent::Record, fileLine, d, {});
}

// The same of the function value; the window names this record, whatever step it showed last.
void ReportValueError(const FitContext& c, int d, int fileLine, EvalError error) {
    ProgressLines& line = c.fit.progressLine;
    SetNumbered(line[5], "      Datensatz   :", d, 5);
    SetNumbered(line[6], "      Variable    :", c.form.termCount, 5);
    c.ui.showProgress(line, false);
    ShowEvalError(c.ui, error);
    c.ui.error(Numbered("Zeile: ", d, 5) + " Funktionswert (y)");
    c.ui.dataLine(DataLineEvent::Record, fileLine, d, {});
}

// The terms and the function value of records first.. of the table at once, each expression
// over all of them through the column evaluator, which forms the powers of a variable from
// each other and a function of a variable once for all terms that call it, and decides the
// checks once a column where it can. Record by record the values are those the evaluation of
// that record gives; failedAt is the first record (counted from 0) where one fails, as the
// evaluation record by record would stop there, and failedTerm the first expression failing
// in it (n + 1 for the function value).
class DesignBlock {
  public:
    static constexpr int Size = MaxRecords;
    // rows[0..count-1] hold records first.. of width values each; the steps are shown
    // through progress where it is given.
    DesignBlock(const FormState& form, const Real* const* rows, int width, int first, int count,
                const FitContext* progress)
        : points_(count) {
        const int n = form.termCount;
        const int variables = std::min(width, MaxValues);
        series_.reserve(std::size_t(n + 1));
        std::uint32_t reads = 0;
        for (int f = 0; f <= n; ++f)
            reads |=
                series_.emplace_back(form.workingForm[std::size_t(f)], points_).variablesRead();
        // Only the variables the form reads are copied; the others stay NoValue unseen.
        std::vector<Real> column(static_cast<std::size_t>(count));
        for (int v = 0; v < variables; ++v) {
            if (!(reads >> v & 1)) continue;
            for (int i = 0; i < count; ++i)
                std::memcpy(&column[std::size_t(i)], &rows[i][v], sizeof(Real));
            points_.set(v + 1, column);
        }
        for (int f = 0; f <= n; ++f) {
            series_[std::size_t(f)].evaluate();
            // A step is a term over the records of the block.
            if (progress && f > 0 && progress->ui.progressDue()) {
                ProgressLines& line = progress->fit.progressLine;
                SetNumbered(line[5], "      Datensatz   :", first + count - 1, 5);
                SetNumbered(line[6], "      Variable    :", f, 5);
                progress->ui.showProgress(line, false);
            }
        }
        failedAt = count;
        failedTerm = n + 2;
        for (int f = 1; f <= n + 1; ++f) {
            const EvalError* errors = series_[std::size_t(f <= n ? f : 0)].errors();
            if (!errors) continue;
            for (int i = 0; i < failedAt; ++i)
                if (errors[i] != 0) {
                    failedAt = i;
                    failedTerm = f;
                    break;
                }
        }
        // A column the evaluation holds is read where it is; only a product left to the reader
        // is formed into one of the block's own.
        columns_.reserve(std::size_t(n + 1));
        for (int f = 0; f <= n; ++f) {
            const ExpressionSeries& s = series_[std::size_t(f < n ? f + 1 : 0)];
            if (const Real* values = s.column()) {
                pointers_.push_back(values);
                continue;
            }
            Real* column = columns_.emplace_back(std::size_t(failedAt)).data();
            for (int i = 0; i < failedAt; ++i)
                s.copyValue(i, column[i]);
            pointers_.push_back(column);
        }
    }
    // The design values of record i (before failedAt).
    void record(int i, Real* t, Real& y) const {
        const int n = int(pointers_.size()) - 1;
        for (int f = 0; f < n; ++f)
            std::memcpy(&t[f], &pointers_[std::size_t(f)][i], 10);
        std::memcpy(&y, &pointers_[std::size_t(n)][i], 10);
    }
    // Columns f = 0..n: term f + 1, then the function value, records 0..failedAt - 1.
    const Real* const* columns() const { return pointers_.data(); }
    EvalError error() const {
        return series_[std::size_t(failedTerm < int(series_.size()) ? failedTerm : 0)]
            .errors()[failedAt];
    }
    int failedAt = 0, failedTerm = 0;

  private:
    SeriesPoints points_;
    std::vector<ExpressionSeries> series_;
    std::vector<std::vector<Real>> columns_; // the products formed here
    std::vector<const Real*> pointers_;
};

} // namespace

void EvaluateDesignColumns(const DataTable& table, const FormState& form,
                           std::vector<std::vector<Real>>& columns, int& evaluated) {
    const int m = table.recordCount;
    const int n = form.termCount;
    columns.assign(std::size_t(n + 1), std::vector<Real>(std::size_t(m)));
    evaluated = 0;
    std::vector<const Real*> rows;
    for (int first = 1; first <= m && evaluated == first - 1; first += DesignBlock::Size) {
        const int count = std::min(DesignBlock::Size, m - first + 1);
        rows.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            rows[std::size_t(i)] = table.row(first + i);
        const DesignBlock block(form, rows.data(), table.variableCount, first, count, nullptr);
        const Real* const* values = block.columns();
        for (int f = 0; f <= n; ++f)
            std::memcpy(columns[std::size_t(f)].data() + (first - 1), values[f],
                        std::size_t(block.failedAt) * sizeof(Real));
        evaluated += block.failedAt;
    }
}

EvalError EvaluateRecord(const FitContext& c, const Real* values, int count, int d, int fileLine,
                         Real* t, Real& y) {
    VariableArray& variables = c.variables;
    LoadValues(variables, values, count);
    const FunctionForm& form = c.form.workingForm;
    const int n = c.form.termCount;
    ProgressLines& line = c.fit.progressLine;
    EvalError error = 0;
    for (int f = 1; f <= n; ++f) {
        t[f - 1] = EvaluateExpression(form[std::size_t(f)], variables, error);
        if (d == 0) {
            if (error != 0) return error;
            continue;
        }
        // The step's lines are written only where they are seen: on the screen, and behind
        // the messages of a failed evaluation.
        if (error != 0 || c.ui.progressDue()) {
            SetNumbered(line[5], "      Datensatz   :", d, 5);
            SetNumbered(line[6], "      Variable    :", f, 5);
            c.ui.showProgress(line, false);
        }
        if (error != 0) {
            ReportTermError(c, d, fileLine, f, error);
            return error;
        }
    }
    y = EvaluateExpression(form[0], variables, error);
    if (error != 0 && d > 0) ReportValueError(c, d, fileLine, error);
    return error;
}

EvalError ComputeFit(const FitContext& c) {
    FitState& fit = c.fit;
    fit.fitResult.computed = false;
    fit.fitAbandoned = false;
    fit.design.clear();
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
    if (const Text message = WeightSyntaxMessage(result.weightText); !message.empty()) {
        c.ui.error(message);
        c.ui.error(Text(WeightSyntaxError));
        fit.fitAbandoned = true;
        return 0;
    }
    const int m = table.recordCount;
    const int n = c.form.termCount;
    ProgressLines& line = fit.progressLine;
    line[3] = " Gleichungssystem aufstellen";
    line[7] = Text(17, ' ');
    c.ui.showProgress(line, true);
    ReportMissingVariable(c);

    const bool qr = fit.solver == FitSolver::Qr;
    // QR works on the design values themselves; the normal equations only on their sums.
    DesignColumns design;
    if (qr) {
        try {
            design.a.assign(std::size_t(n + 1), {});
            for (int j = 1; j <= n; ++j)
                design.a[std::size_t(j)].resize(std::size_t(m));
            design.b.resize(std::size_t(m));
        } catch (const std::bad_alloc&) {
            c.ui.error("Nicht genug Arbeitsspeicher."_cp);
            fit.fitAbandoned = true;
            return 0;
        }
    }
    NormalSums sums(n);
    Real sumValues = 0, sumWeights = 0;
    Real t[MaxTerms];
    // The first record whose weight fails; told once every term has evaluated, as the terms'
    // errors come first.
    WeightFailure weightFailure;
    if (weighted) result.weights.assign(std::size_t(m), 0);
    std::unique_ptr<DesignBlock> block;
    int blockFirst = 1;
    for (int d = 1; d <= m; ++d) {
        if (d == 1 || d - blockFirst >= DesignBlock::Size) {
            block.reset();
            blockFirst = d;
            const int count = std::min(DesignBlock::Size, m - d + 1);
            std::vector<const Real*> rows(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                rows[std::size_t(i)] = table.row(d + i);
            block = std::make_unique<DesignBlock>(c.form, rows.data(), table.variableCount, d,
                                                  count, &c);
            // The records of the block that evaluate, summed column by column; should a
            // later one fail, its error is told and the sums are of no use.
            if (!qr && !weighted) sums.addColumns(block->columns(), block->failedAt);
        }
        const int i = d - blockFirst;
        // The variables as the evaluation record by record leaves them, for the weight and
        // for what reads them after the fit.
        if (weighted || i == block->failedAt || d == m)
            LoadValues(c.variables, table.row(d), table.variableCount);
        if (i == block->failedAt) {
            const EvalError error = block->error();
            if (block->failedTerm <= n)
                ReportTermError(c, d, table.fileLine(d), block->failedTerm, error);
            else
                ReportValueError(c, d, table.fileLine(d), error);
            return error;
        }
        Real y = 0;
        if (qr || weighted)
            block->record(i, t, y);
        else
            std::memcpy(&y, &block->columns()[n][i], 10);
        Real w = 1;
        if (weighted) {
            if (weightFailure.record == 0) weightFailure = EvaluateWeight(c, result, d, w);
            if (weightFailure.record != 0) w = 0;
        }
        sumValues += w * y;
        sumWeights += w;
        if (qr) {
            for (int j = 1; j <= n; ++j)
                design.a[std::size_t(j)][std::size_t(d - 1)] = t[j - 1];
            design.b[std::size_t(d - 1)] = y;
        } else if (weighted) {
            sums.addWeighted(t, y, w);
        }
    }
    result.sumValues = sumValues;
    result.sumWeights = sumWeights;
    if (weighted) {
        EvalError error = 0;
        if (!CheckWeights(c, result, weightFailure, error)) return error;
    }

    line[3] = " Gleichungssystem lösen     "_cp;
    line[5] = "      Teil  1...            ";
    line[6] = Text(28, ' ');
    c.ui.showProgress(line, false);
    if (qr) {
        // The factorisation is both parts in one step.
        line[5] = Text(28, ' ');
        line[6] = "      Teil  2... ";
        c.ui.showProgress(line, false);
        if (!SolveByQr(design, n, result, c.ui, fit.fitAbandoned,
                       weighted ? &result.weights : nullptr))
            return 0;
    } else if (!SolveSums(c, sums)) {
        return 0;
    }

    line[6] = Text(17, ' ');
    line[7] = "      Fehler...  ";
    c.ui.showProgress(line, false);
    if (!block || blockFirst != 1 || block->failedAt != m) return ComputeStatistics(c);
    // All records in one block: the residuals from the design values it holds, which an
    // evaluation again would give bit for bit.
    ResidualSums residuals;
    const Real mean = result.sumValues / result.sumWeights;
    const Real* const* columns = block->columns();
    residuals.addColumns(result, n, columns, m, mean, weighted ? result.weights.data() : nullptr);
    const EvalError error = FinishResidualSums(c, m, m, residuals);
    if (result.computed) result.dataFingerprint = DataFingerprint(table);
    if (result.computed && fit.keepDesign)
        for (int f = 0; f <= n; ++f)
            fit.design.emplace_back(columns[f], columns[f] + m);
    return error;
}

StreamingFit::StreamingFit(const FitContext& context, bool onePass)
    : c_(context), sums_(context.form.termCount), onePass_(onePass) {
    FitResult& result = c_.fit.fitResult;
    result.computed = false;
    c_.fit.fitAbandoned = false;
    result.weightText.clear();
    result.weights.clear();
    result.zeroWeights = 0;
    result.dataFingerprint = 0;
}

void StreamingFit::add(const Real* values, int count, int d, int fileLine) {
    if (d == 1) {
        sums_ = NormalSums(c_.form.termCount);
        sumValues_ = 0;
        error_ = 0;
        y_ = yy_ = {};
        t_ = {};
        products_ = {};
        pending_.clear();
        lines_.clear();
    }
    if (error_ != 0) return;
    const int width = std::min(count, MaxValues);
    if (!lines_.empty() && width != width_) flush();
    if (lines_.empty()) {
        first_ = d;
        width_ = width;
    }
    pending_.insert(pending_.end(), values, values + width);
    lines_.push_back(fileLine);
    if (int(lines_.size()) == DesignBlock::Size) flush();
}

// The records kept so far, evaluated together as ComputeFit evaluates a table's, and added in
// their order; the variables are left as an evaluation record by record leaves them.
void StreamingFit::flush() {
    const int count = int(lines_.size());
    if (count == 0 || error_ != 0) {
        pending_.clear();
        lines_.clear();
        return;
    }
    const int n = c_.form.termCount;
    std::vector<const Real*> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        rows[std::size_t(i)] = pending_.data() + std::size_t(i) * std::size_t(width_);
    const DesignBlock block(c_.form, rows.data(), width_, first_, count, &c_);
    const int good = block.failedAt;
    const Real* const* columns = block.columns();
    sums_.addColumns(columns, good);
    Real t[MaxTerms];
    for (int i = 0; i < good; ++i) {
        Real y = 0;
        std::memcpy(&y, &columns[n][i], 10);
        sumValues_ += y;
        if (!onePass_) continue;
        block.record(i, t, y);
        y_.add(y);
        yy_.add(y * y);
        for (int p = 0; p < n; ++p) {
            t_[std::size_t(p)].add(t[p]);
            auto& row = products_[std::size_t(p)];
            for (int r = p; r < n; ++r)
                row[std::size_t(r)].add(t[r] * t[p]);
            row[std::size_t(n)].add(y * t[p]);
        }
    }
    LoadValues(c_.variables, rows[std::size_t(good < count ? good : count - 1)], width_);
    if (good < count) {
        error_ = block.error();
        const int d = first_ + good, line = lines_[std::size_t(good)];
        if (block.failedTerm <= n)
            ReportTermError(c_, d, line, block.failedTerm, error_);
        else
            ReportValueError(c_, d, line, error_);
    }
    pending_.clear();
    lines_.clear();
}

void StreamingFit::CompensatedSum::add(Real x) {
    const Real s = sum + x;
    compensation += std::fabs(sum) >= std::fabs(x) ? (sum - s) + x : (x - s) + sum;
    sum = s;
}

EvalError StreamingFit::finishOnePass(int m, Ui& ui) {
    flush();
    const FitContext c{c_.dataTable, c_.form, c_.fit, c_.variables, c_.formatEntered, ui};
    FitState& fit = c.fit;
    FitResult& result = fit.fitResult;
    const int n = c.form.termCount;
    result.sumValues = sumValues_;
    result.sumWeights = m;
    result.usedRecords = m;
    if (!SolveSums(c, sums_)) return 0;
    const auto& a = result.coefficients;
    // Σr² = Σy² - 2 Σ_f a_f Σ y t_f + Σ_f Σ_g a_f a_g Σ t_f t_g, Σr = Σy - Σ_f a_f Σ t_f.
    Real cross = 0, quadratic = 0, fitted = 0;
    for (int p = 0; p < n; ++p) {
        const Real ap = a[std::size_t(p + 1)];
        cross += ap * products_[std::size_t(p)][std::size_t(n)].value();
        fitted += ap * t_[std::size_t(p)].value();
        quadratic += ap * ap * products_[std::size_t(p)][std::size_t(p)].value();
        for (int r = p + 1; r < n; ++r)
            quadratic +=
                2 * ap * a[std::size_t(r + 1)] * products_[std::size_t(p)][std::size_t(r)].value();
    }
    ResidualSums sums;
    // Rounding can leave a perfect fit a little below 0.
    sums.squares = std::max(Real(0), yy_.value() - 2 * cross + quadratic);
    sums.sum = y_.value() - fitted;
    sums.weights = m;
    sums.valueSquares = yy_.value();
    sums.valueSquaresAboutMean = std::max(Real(0), yy_.value() - y_.value() * y_.value() / m);
    if (!StoreStatistics(result, sums, m, c.ui, fit.fitAbandoned)) return 0;
    if (!fit.fitAbandoned) {
        result.computed = true;
        c.formatEntered = false;
    }
    return 0;
}

EvalError StreamingFit::finish(int m, const RecordPass& pass, Ui& ui) {
    flush();
    const FitContext c{c_.dataTable, c_.form, c_.fit, c_.variables, c_.formatEntered, ui};
    FitState& fit = c.fit;
    FitResult& result = fit.fitResult;
    result.sumValues = sumValues_;
    result.sumWeights = m;
    result.usedRecords = m;
    ProgressLines& line = fit.progressLine;
    line[3] = " Gleichungssystem lösen     "_cp;
    line[5] = "      Teil  1...            ";
    line[6] = Text(28, ' ');
    c.ui.showProgress(line, false);
    if (!SolveSums(c, sums_)) return 0;
    line[6] = Text(17, ' ');
    line[7] = "      Fehler...  ";
    c.ui.showProgress(line, false);
    return FinishStatistics(c, m, pass);
}

void ResidualSums::add(const FitResult& result, int n, const Real* t, Real y, Real mean,
                       Real weight) {
    // A record of weight 0 counts nowhere.
    if (weight == 0) return;
    Real s = 0;
    for (int f = 1; f <= n; ++f)
        s = s + t[f - 1] * result.coefficients[std::size_t(f)];
    const Real residual = y - s;
    squares = squares + weight * residual * residual;
    sum = sum + weight * residual;
    weights = weights + weight;
    const Real deviation = y - mean;
    valueSquaresAboutMean += weight * deviation * deviation;
    valueSquares += weight * y * y;
}

void ResidualSums::addColumns(const FitResult& result, int n, const Real* const* columns, int count,
                              Real mean, const Real* recordWeights) {
    const Real* const a = result.coefficients.data();
    const Real* const y = columns[n];
    // The rest of add() once the fitted sum s of a record is formed.
    const auto finish = [&](int d, Real s) {
        const Real weight = recordWeights ? recordWeights[d] : 1;
        if (weight == 0) return;
        const Real residual = y[d] - s;
        squares = squares + weight * residual * residual;
        sum = sum + weight * residual;
        weights = weights + weight;
        const Real deviation = y[d] - mean;
        valueSquaresAboutMean += weight * deviation * deviation;
        valueSquares += weight * y[d] * y[d];
    };
    int d = 0;
    for (; d + 4 <= count; d += 4) {
        Real s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int f = 0; f < n; ++f) {
            const Real* t = columns[f] + d;
            const Real c = a[f + 1];
            s0 = s0 + t[0] * c;
            s1 = s1 + t[1] * c;
            s2 = s2 + t[2] * c;
            s3 = s3 + t[3] * c;
        }
        finish(d, s0);
        finish(d + 1, s1);
        finish(d + 2, s2);
        finish(d + 3, s3);
    }
    for (; d < count; ++d) {
        Real s = 0;
        for (int f = 0; f < n; ++f)
            s = s + columns[f][d] * a[f + 1];
        finish(d, s);
    }
}

bool StoreStatistics(FitResult& result, const ResidualSums& sums, int m, Ui& ui,
                     bool& fitAbandoned) {
    result.sumSquaredErrors = sums.squares;
    result.sumErrors = sums.sum;
    // Fm is the (weighted) mean of the residuals; m counts the records of weight above 0.
    result.meanError = sums.sum / sums.weights;
    result.standardDeviation = std::sqrt(sums.squares / (m - 1));
    result.variance = sums.squares / (m - 1);
    result.valueSquaresAboutMean = sums.valueSquaresAboutMean;
    result.valueSquares = sums.valueSquares;
    // Residuals beyond the extended range would be shown as numbers they are not.
    for (Real v : {result.sumSquaredErrors, result.sumErrors, result.meanError,
                   result.standardDeviation, result.variance}) {
        if (!std::isfinite(v)) {
            ReportSolveRangeError(ui, fitAbandoned);
            return false;
        }
    }
    return true;
}

EvalError ComputeStatistics(const FitContext& c) {
    const DataTable& table = c.dataTable;
    const EvalError error = FinishStatistics(c, table.recordCount, [&](const RecordVisitor& visit) {
        for (int d = 1; d <= table.recordCount; ++d)
            visit(table.row(d), table.variableCount);
    });
    if (c.fit.fitResult.computed) c.fit.fitResult.dataFingerprint = DataFingerprint(table);
    return error;
}

EvalError FinishStatistics(const FitContext& c, int m, const RecordPass& pass) {
    FitState& fit = c.fit;
    FitResult& result = fit.fitResult;
    const int n = c.form.termCount;
    const Real mean = result.sumValues / result.sumWeights;
    const bool weighted = !result.weights.empty();
    ResidualSums sums;
    Real t[MaxTerms];
    int d = 0;
    // The same values evaluate as in the set-up, bit for bit and without an error: a block of
    // records at a time, as the set-up evaluated them.
    std::vector<Real> pending;
    std::vector<const Real*> rows;
    int width = 0;
    const auto evaluate = [&] {
        const int count = int(rows.size());
        if (count == 0) return;
        for (int i = 0; i < count; ++i)
            rows[std::size_t(i)] = pending.data() + std::size_t(i) * std::size_t(width);
        const DesignBlock block(c.form, rows.data(), width, 0, count, nullptr);
        sums.addColumns(result, n, block.columns(), block.failedAt, mean,
                        weighted ? result.weights.data() + d : nullptr);
        d += block.failedAt;
        for (int i = block.failedAt; i < count; ++i, ++d) {
            Real y = 0;
            EvaluateRecord(c, rows[std::size_t(i)], width, 0, 0, t, y);
            sums.add(result, n, t, y, mean, weighted ? result.weights[std::size_t(d)] : 1);
        }
        LoadValues(c.variables, rows.back(), width);
        pending.clear();
        rows.clear();
    };
    pass([&](const Real* values, int count) {
        const int w = std::min(count, MaxValues);
        if (!rows.empty() && (w != width || int(rows.size()) == DesignBlock::Size)) evaluate();
        width = w;
        pending.insert(pending.end(), values, values + w);
        rows.push_back(nullptr);
    });
    evaluate();
    return FinishResidualSums(c, m, d, sums);
}

EvalError FinishResidualSums(const FitContext& c, int m, int records, const ResidualSums& sums) {
    FitState& fit = c.fit;
    FitResult& result = fit.fitResult;
    // A second pass that met other records than the first (a file changed in between) has
    // no statistics of this fit.
    if (records != m) {
        c.ui.error("Fehler in der Eingabedatei\r--> Aktion abgebrochen."_cp);
        fit.fitAbandoned = true;
        return 0;
    }
    if (!StoreStatistics(result, sums, result.usedRecords, c.ui, fit.fitAbandoned)) return 0;
    if (!fit.fitAbandoned) {
        result.computed = true;
        c.formatEntered = false;
    }
    return 0;
}

std::uint64_t DataFingerprint(const DataTable& table) {
    // FNV-1a over 64-bit words: the counts, then four lanes that take the values of a record
    // in turn (so that their multiplications overlap), each value's significand mixed in by a
    // product and its sign and exponent added; the lanes last.
    constexpr std::uint64_t prime = 1099511628211ull;
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](std::uint64_t word) {
        hash ^= word;
        hash *= prime;
    };
    add(std::uint64_t(table.recordCount) << 32 | std::uint64_t(table.variableCount) << 1 |
        (table.dataValid ? 1 : 0));
    const auto mix = [](std::uint64_t& lane, const Real& value) {
        std::uint16_t top = 0;
        std::memcpy(&top, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
        lane = (lane ^ detail::SignificandOf(value)) * prime + top;
    };
    std::uint64_t l0 = hash, l1 = hash + 1, l2 = hash + 2, l3 = hash + 3;
    const int c = std::min<int>(table.variableCount, MaxValues);
    for (int d = 1; d <= table.recordCount; ++d) {
        const Real* row = table.row(d);
        int v = 0;
        for (; v + 4 <= c; v += 4) {
            mix(l0, row[v]);
            mix(l1, row[v + 1]);
            mix(l2, row[v + 2]);
            mix(l3, row[v + 3]);
        }
        for (; v < c; ++v)
            mix(l0, row[v]);
    }
    for (const std::uint64_t lane : {l0, l1, l2, l3})
        add(lane);
    return hash;
}

} // namespace zor
