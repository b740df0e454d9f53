#pragma once
// What a plot of the confirmed graph format shows, computed once for both renderers: the data
// points of every parameter value, the fitted function of every curve, the ranges, steps and
// captions, and the constants; for the classic renderer also its grid and curve samples.
#include "common/types.h"
#include "expr/compiled_expression.h"
#include "expr/evaluator.h"
#include "fit/function_form.h"
#include "graph/graph_state.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zor {

struct ModelPoint {
    Real x = 0, y = 0; // abscissa and measured function value
    Real residual = 0; // measured - fitted
    bool hasResidual = false;
};

// The sum of the terms times their coefficients at a sample of the classic curve; error is
// the code of the first term that fails there, overflow that the sum left the reals before it.
struct CurveSample {
    Real y = 0;
    EvalError error = 0;
    bool overflow = false;
};

struct ModelSeries {
    int kind = 1;                   // 1..15: the marker, and the curve's colour and line
    std::optional<Real> parameter;  // the parameter's value, none without a parameter
    Text parameterText;             // as typed, blanks removed
    std::vector<ModelPoint> points; // in the order of the records
    // Classic only: the curve at its 101 samples (none when no curve is shown), and the
    // variables as matching the records leaves them (the last record's values, or the
    // criteria where it does not match; none without points or records).
    std::vector<CurveSample> samples;
    std::optional<VariableArray> variablesAfterPoints;
};

// The strokes of marker 1..15 in quarters of its radius, y downwards, in drawing order: a
// line from the first corner to the last, a polygon closed back to its first corner, or a
// circle of the radius. Other kinds have none.
struct MarkerStroke {
    enum class Kind { Line, Polygon, Circle } kind = Kind::Line;
    struct Corner {
        int x, y;
    };
    std::vector<Corner> corners; // Line, Polygon
    int radius = 0;              // Circle
};
const std::vector<MarkerStroke>& MarkerStrokes(int kind);

struct ModelTick {
    Real value = 0;
    Text label; // CP437
};

struct PlotModel {
    Text title, abscissaLabel, ordinateLabel; // CP437
    Real xFrom = 0, xTo = 0, xStep = 0;
    Real yFrom = 0, yTo = 0, yStep = 0;
    // Whether the ranges are the user's, not the defaults taken from the data.
    bool rangesTyped = false;
    std::uint16_t mode = PlotCurveAndPoints;
    int abscissaVar = 1, parameterVar = 0;
    // The other variables a term uses, with their fixed values (the caption line).
    std::vector<std::pair<int, Text>> constants;
    std::vector<ModelSeries> series;
    // Classic only: the grid, a tick at each step accumulated from the start, and the
    // abscissas of the curve samples, accumulated from xFrom.
    std::vector<ModelTick> xGrid, yGrid;
    std::vector<Real> sampleX;

    bool showsCurve() const;
    bool showsPoints() const;
    bool connectsPoints() const;
    // The fitted function of a series at x, in a model built for the report; nothing where a
    // term fails or the sum overflows.
    std::optional<Real> curve(const ModelSeries& series, Real x) const;
    // The same as drawn: a double, values beyond the doubles cut to +-1E300.
    std::optional<double> drawnCurve(const ModelSeries& series, double x) const;

    FunctionForm form;
    int terms = 0;
    // Report only: the terms recorded once for the many curve samples; evaluate() uses their
    // registers.
    std::shared_ptr<std::vector<CompiledExpression>> compiledTerms;
    std::array<Real, MaxTerms + 1> coefficients{};
    VariableArray fixed{}; // the constants, NoValue for the others
};

// The renderers a model is built for: each needs parts the other does not, and the classic
// plot, drawn for every printout, does not pay for the report's residuals and ranges.
struct PlotModelUse {
    bool classic = false;
    bool report = true;
};

// From the confirmed format, the plot mode, the data and the last fit.
PlotModel BuildPlotModel(const GraphContext& context, PlotModelUse use = {});

// The ranges, steps and classic grid of a format alone, without data or curves.
PlotModel AxesModel(const GraphFormat& format);

// A curve sampled for drawing: runs of points, broken where the function has no value (an
// evaluation error) or jumps across a pole.
using CurveRuns = std::vector<std::vector<std::pair<double, double>>>;

// Samples f over [from, to] at least once per maxStep units of device width (toDevice maps a
// value pair to device coordinates) and refines where the chord is more than a quarter unit
// off the curve; a jump of more than jumpLimit device units that does not close under
// refinement is a pole and breaks the run.
CurveRuns SampleCurve(const std::function<std::optional<double>(double)>& f, double from, double to,
                      double deviceWidth,
                      const std::function<std::pair<double, double>(double, double)>& toDevice,
                      double jumpLimit, double maxStep = 2);

} // namespace zor
