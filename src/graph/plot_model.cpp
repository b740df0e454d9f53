/*
 * Turns the confirmed format, the data table and the last fit into a PlotModel, and samples curves
 * adaptively for drawing. BuildPlotModel copies ranges and captions, then makes one series per
 * parameter value by matching records against a criteria array and evaluating form entry 0 on the
 * matches. For the report the curve stays a function: curve() evaluates the compiled terms on
 * demand and drawnCurve() narrows the result to a double. SampleCurve takes any such function and
 * returns its points in runs, split where the value is missing or jumps. The classic use gets grid
 * ticks and stored samples instead, the samples last because they are taken per series.
 */
#include "graph/plot_model.h"

#include "fit/residuals.h"
#include "fit/statistics.h"
#include "graph/graph_format_edit.h"
#include "graph/plot.h"

#include <algorithm>
#include <cmath>

namespace zor {

bool PlotModel::showsCurve() const {
    return mode == PlotCurveAndPoints || mode == PlotCurveOnly ||
           mode == PlotCurveAndConnectedPoints;
}

bool PlotModel::showsPoints() const {
    return mode != PlotCurveOnly;
}

bool PlotModel::connectsPoints() const {
    return mode == PlotPointsConnected || mode == PlotCurveAndConnectedPoints;
}

// Needs compiledTerms, which BuildPlotModel fills only for the report. The fixed values are copied
// and then overridden, so a call leaves the model's constants as they were. Terms are stored from
// index 0 but coefficients are used from index 1: with coefficients 2 and 3 and term values 5 and
// 1, y runs 0, 10, 13.
std::optional<Real> PlotModel::curve(const ModelSeries& s, Real x) const {
    VariableArray vars = fixed;
    vars[std::size_t(abscissaVar - 1)] = x;
    if (parameterVar > 0 && s.parameter) vars[std::size_t(parameterVar - 1)] = *s.parameter;
    // y := a_t * term t + y from t = 1 on, as the curve of the classic plot sums it.
    Real y = 0;
    for (int t = 1; t <= terms; ++t) {
        EvalError error = 0;
        const Real value = (*compiledTerms)[std::size_t(t - 1)].evaluate(vars, error);
        if (error != 0) return std::nullopt;
        y = coefficients[std::size_t(t)] * value + y;
    }
    // One test after the loop is enough, since an infinity or NaN in y cannot become finite again
    // by adding further terms.
    if (!std::isfinite(y)) return std::nullopt;
    return y;
}

std::optional<double> PlotModel::drawnCurve(const ModelSeries& s, double x) const {
    const std::optional<Real> y = curve(s, Real(x));
    if (!y) return std::nullopt;
    // A finite Real may still be too large for a double; the cut keeps the device mapping and the
    // chord tests working with finite input.
    return std::clamp(double(*y), -1e300, 1e300);
}

const std::vector<MarkerStroke>& MarkerStrokes(int kind) {
    using K = MarkerStroke::Kind;
    static const MarkerStroke plusH{K::Line, {{-4, 0}, {4, 0}}}, plusV{K::Line, {{0, -4}, {0, 4}}};
    static const MarkerStroke falling{K::Line, {{-4, -4}, {4, 4}}},
        rising{K::Line, {{-4, 4}, {4, -4}}};
    static const MarkerStroke ring{K::Circle, {}, 4}, inner{K::Circle, {}, 3};
    // Indexed by kind. Entry 0 is empty and serves every kind outside 1..15; the table is static,
    // so the returned reference stays valid.
    static const std::vector<MarkerStroke> kShapes[] = {
        {},
        {plusH, plusV},
        {falling, rising},
        {ring},
        {{K::Polygon, {{-4, -2}, {4, -2}, {0, 2}}}},
        {{K::Polygon, {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}}}},
        {{K::Polygon, {{-4, 0}, {0, 4}, {4, 0}, {0, -4}}}},
        {{K::Polygon, {{-4, 2}, {4, 2}, {0, -2}}}},
        {{K::Circle, {}, 2}, inner, ring},
        {plusH, plusV, falling, rising},
        {falling, rising, inner},
        {plusH, plusV, inner},
        {plusH, {K::Line, {{0, 0}, {0, 4}}}},
        {plusH, {K::Line, {{0, 0}, {0, -4}}}},
        {{K::Line, {{-4, 0}, {0, 0}}}, plusV},
        {plusV, {K::Line, {{0, 0}, {4, 0}}}},
    };
    return kShapes[kind >= 1 && kind <= 15 ? kind : 0];
}

namespace {

// Whether the ranges differ from what the defaults would make of these data and this form.
bool RangesTyped(const GraphContext& ctx) {
    // The defaults are filled into copies of the graph state and the variables, so asking the
    // question does not change the user's ranges. The comparison is by text, not by number: "0.0"
    // against a default of "0" counts as typed.
    GraphState scratch = ctx.graph;
    bool entered = false;
    VariableArray vars = ctx.variables;
    GraphContext probe{ctx.dataTable, ctx.form, ctx.fitResult, vars, entered, scratch, ctx.ui};
    FillRangeDefaults(probe);
    const GraphFormat& d = scratch.graphFormat;
    const GraphFormat& f = ctx.graph.graphFormat;
    return d.xFromText != f.xFromText || d.xToText != f.xToText || d.xStepText != f.xStepText ||
           d.yFromText != f.yFromText || d.yToText != f.yToText || d.yStepText != f.yStepText;
}

PlotModel Axes(const GraphFormat& f, bool grid) {
    PlotModel m;
    m.xFrom = f.xFrom;
    m.xTo = f.xTo;
    m.xStep = f.xStep;
    m.yFrom = f.yFrom;
    m.yTo = f.yTo;
    m.yStep = f.yStep;
    if (grid) {
        m.xGrid = ClassicTicks(f.xFrom, f.xTo, f.xStep);
        m.yGrid = ClassicTicks(f.yFrom, f.yTo, f.yStep);
    }
    return m;
}

Text WithoutBlanks(Text t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
}

} // namespace

PlotModel AxesModel(const GraphFormat& f) {
    return Axes(f, true);
}

PlotModel BuildPlotModel(const GraphContext& ctx, PlotModelUse use) {
    const GraphFormat& f = ctx.graph.graphFormat;
    PlotModel m = Axes(f, use.classic);
    m.title = f.title;
    m.abscissaLabel = f.abscissaLabel;
    m.ordinateLabel = f.ordinateLabel;
    m.rangesTyped = use.report && RangesTyped(ctx);
    m.mode = ctx.graph.plotMode;
    // Both variable numbers are used as index + 1 into the variable arrays, so the abscissa is
    // forced into range (0 becomes 1), while an unusable parameter becomes 0, meaning none.
    m.abscissaVar = std::clamp(int(f.abscissaVar), 1, GraphVariableCount);
    const bool withParameter =
        f.parameterCount > 0 && f.parameterVar >= 1 && f.parameterVar <= GraphVariableCount;
    m.parameterVar = withParameter ? f.parameterVar : 0;
    m.form = ctx.form.workingForm;
    m.terms = std::clamp(int(ctx.form.termCount), 0, MaxTerms);
    m.coefficients = ctx.fitResult.coefficients;
    if (use.report) {
        m.compiledTerms = std::make_shared<std::vector<CompiledExpression>>(std::size_t(m.terms));
        for (int t = 1; t <= m.terms; ++t)
            (*m.compiledTerms)[std::size_t(t - 1)].compile(m.form[std::size_t(t)]);
    }
    // Each variable gets its fixed value, but only those that a term uses, that have a value and
    // that are neither abscissa nor parameter go into the caption line.
    for (int j = 1; j <= GraphVariableCount; ++j) {
        const Text& text = f.constantText[std::size_t(j - 1)];
        m.fixed[std::size_t(j - 1)] = GraphTextValue(text);
        if (j != m.abscissaVar && j != m.parameterVar && f.variableUsed[std::size_t(j - 1)] &&
            !detail::IsNoValue(m.fixed[std::size_t(j - 1)]))
            m.constants.emplace_back(j, WithoutBlanks(text));
    }
    const int records = std::max(int(ctx.dataTable.recordCount), 0);
    // The residuals of the statistics (zorfit --residuals), from the fit's own design values.
    const ResidualTable residuals =
        use.report ? ComputeResiduals(
                         ctx.dataTable, ctx.form, ctx.fitResult,
                         ComputeFitStatistics(ctx.dataTable.recordCount, ctx.form, ctx.fitResult))
                   : ResidualTable{};
    // Without a parameter there is still one pass, giving a single series of kind 1.
    const int passes = withParameter ? f.parameterCount : 1;
    for (int p = 1; p <= passes; ++p) {
        ModelSeries s;
        s.kind = p;
        if (withParameter) {
            s.parameter = GraphTextValue(f.parameterText[std::size_t(p - 1)]);
            s.parameterText = WithoutBlanks(f.parameterText[std::size_t(p - 1)]);
        }
        VariableArray criteria = m.fixed;
        if (withParameter) criteria[std::size_t(m.parameterVar - 1)] = *s.parameter;
        // The abscissa is cleared last: NoValue matches anything, so records are selected by the
        // other variables whatever their abscissa is.
        criteria[std::size_t(m.abscissaVar - 1)] = NoValue();
        // The classic plot matches records for its points only.
        const bool match = use.report || m.showsPoints();
        for (int r = 1; match && r <= records; ++r) {
            const bool last = r == records;
            if (!RecordMatches(criteria, ctx.dataTable, r)) {
                if (last && use.classic) s.variablesAfterPoints = criteria;
                continue;
            }
            VariableArray vars;
            for (int j = 1; j <= GraphVariableCount; ++j)
                vars[std::size_t(j - 1)] = ctx.dataTable.value(r, j);
            // Set before the evaluation, so the last record's values are kept even when its
            // function value fails and the point is dropped.
            if (last && use.classic) s.variablesAfterPoints = vars;
            EvalError error = 0;
            const Real y = EvaluateExpression(m.form[0], vars, error);
            if (error != 0) continue;
            ModelPoint point{ctx.dataTable.value(r, m.abscissaVar), y, 0, false};
            // Records count from 1, residual rows from 0. In a purely classic build the table is
            // empty, so its points carry no residual; a residual that is not finite is marked as
            // absent too.
            if (std::size_t(r) <= residuals.rows.size()) {
                point.residual = residuals.rows[std::size_t(r - 1)].residual;
                point.hasResidual = std::isfinite(point.residual);
            }
            s.points.push_back(point);
        }
        m.series.push_back(std::move(s));
    }
    if (use.classic) SampleClassicCurves(m);
    return m;
}

namespace {

// Collects the runs during one SampleCurve call. It holds references to the caller's functions and
// must not outlive them; open tells whether the next point extends the last run or starts a new
// one.
struct Sampler {
    const std::function<std::optional<double>(double)>& f;
    const std::function<std::pair<double, double>(double, double)>& toDevice;
    double jumpLimit;
    double maxStep;
    CurveRuns runs;
    bool open = false;

    void add(double x, double y) {
        if (!open) runs.emplace_back();
        open = true;
        runs.back().emplace_back(toDevice(x, y));
    }
    void breakRun() { open = false; }

    // Adds the points after a (which is added already) up to and including b.
    void refine(double a, std::optional<double> ya, double b, std::optional<double> yb, int depth) {
        // Recursion ends at depth 14, where an interval is 1/16384 of its first width, or earlier
        // when rounding leaves no midpoint strictly between a and b.
        const double m = (a + b) / 2;
        const bool deep = depth >= 14 || !(m > a && m < b);
        if (!ya || !yb) {
            // Find where the curve stops or starts, to the depth's resolution.
            if (!deep) {
                const std::optional<double> ym = f(m);
                refine(a, ya, m, ym, depth + 1);
                refine(m, ym, b, yb, depth + 1);
                return;
            }
            // At the finest level a curve that starts again opens a new run at b; one that has
            // stopped just closes its run.
            if (yb) {
                breakRun();
                add(b, *yb);
            } else {
                breakRun();
            }
            return;
        }
        const auto pa = toDevice(a, *ya), pb = toDevice(b, *yb);
        const bool jump = std::fabs(pb.second - pa.second) > jumpLimit;
        if (deep) {
            // Still a jump at the finest level, so b opens a new run and no line crosses the pole.
            // With a limit of 100, ends at -300 and 300 are 600 apart and stay unconnected.
            if (jump) breakRun();
            add(b, *yb);
            return;
        }
        const std::optional<double> ym = f(m);
        bool straight = false;
        if (ym) {
            const auto pm = toDevice(m, *ym);
            const double chordY = (pa.second + pb.second) / 2;
            // The midpoint is compared with the middle of the chord: ends at 10 and 12 with the
            // midpoint at 11.2 are 0.2 off and pass. The width test keeps a wide interval from
            // passing on one lucky midpoint.
            straight = std::fabs(pm.second - chordY) <= 0.25 &&
                       std::fabs(pb.first - pa.first) < 2 * maxStep;
            // A value far outside the picture needs no finer drawing unless it returns.
            if (!straight && std::fabs(pa.second) > 1e6 && std::fabs(pb.second) > 1e6 &&
                std::fabs(pm.second) > 1e6 && (pa.second > 0) == (pb.second > 0) &&
                (pa.second > 0) == (pm.second > 0))
                straight = depth > 4;
        }
        // A jump is refined even when the midpoint lies on the chord, because only further halving
        // tells a steep line from a pole.
        if (straight && !jump) {
            add(b, *yb);
            return;
        }
        // The midpoint value is handed to both halves, so f is not evaluated there again.
        refine(a, ya, m, ym, depth + 1);
        refine(m, ym, b, yb, depth + 1);
    }
};

} // namespace

CurveRuns SampleCurve(const std::function<std::optional<double>(double)>& f, double from, double to,
                      double deviceWidth,
                      const std::function<std::pair<double, double>(double, double)>& toDevice,
                      double jumpLimit, double maxStep) {
    Sampler s{f, toDevice, jumpLimit, maxStep, {}, false};
    // At least two intervals, rounded up: a width of 101 with steps of 2 gives 51.
    const int n = std::max(2, int(std::ceil(deviceWidth / maxStep)));
    std::optional<double> previous = f(from);
    if (previous) s.add(from, *previous);
    double a = from;
    for (int i = 1; i <= n; ++i) {
        // The last abscissa is taken as to itself, so rounding in the formula cannot miss the end
        // of the range.
        const double b = i == n ? to : from + (to - from) * i / n;
        const std::optional<double> yb = f(b);
        s.refine(a, previous, b, yb, 0);
        a = b;
        previous = yb;
    }
    // A run of one point draws nothing.
    std::erase_if(s.runs, [](const auto& run) { return run.size() < 2; });
    return s.runs;
}

} // namespace zor
