#include "graph/plot.h"

#include "common/number_text.h"
#include "expr/evaluator.h"
#include "expr/expression_series.h"
#include "graph/graph_format_edit.h"
#include "platform/gfx/font8x8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace zor {
namespace {

constexpr Real kClamp = 2000;
constexpr int kLeftMargin = 148;
constexpr int kTopMargin = 35;

// Clamp, then round halves to the even neighbour (the default rounding mode): added to
// 1.5 * 2^63 the value is rounded to a whole number by the addition itself, which then
// stands in the low bits of the significand. No library call, no change of rounding mode.
int Nearest(Real v) {
    if (std::isnan(v) || v > kClamp) v = kClamp;
    if (v < -kClamp) v = -kClamp;
    const Real shifted = v + 0x1.8p63L;
    return int(std::int64_t(detail::SignificandOf(shifted) - 0xC000000000000000ULL));
}

bool IsFinite(Real v) {
    return std::isfinite(v);
}

// A step that is zero, negative or too small to change the value ends the loop after the first
// tick; accumulated steps may overshoot the end by a rounding error, so the end has a margin.
// A step that advances but is tiny against the range (1E-12 over 0..10) would run for hours
// with nothing to interrupt it in batch use; far more ticks than an axis has pixels show
// nothing more, so the loop stops at kMaxTicks.
struct TickLoop {
    static constexpr int kMaxTicks = 10000;
    Real value, end, step, margin;
    int ticks = 1;
    TickLoop(Real from, Real to, Real s)
        : value(from), end(to), step(s), margin(std::fabs(s) * Real(1E-9L)) {}
    bool next() {
        const Real r = value + step;
        if (!(r > value) || ticks >= kMaxTicks) return false;
        value = r;
        ++ticks;
        return !(value > end + margin);
    }
    Text label() const {
        return std::fabs(value) < margin ? Text("0.0") : FormatNumberForInput(value);
    }
};

bool EscapePressed(PlotKeyboard& keys) {
    const std::optional<int> key = keys.poll();
    return key && *key == KeyEscape;
}

} // namespace

bool PlotScale::finite() const {
    return IsFinite(xRange) && IsFinite(yRange) && IsFinite(sx) && IsFinite(sy) &&
           IsFinite(xOffset) && IsFinite(yOffset);
}

namespace {

template <class Ranges> PlotScale ScaleOf(const Ranges& r, const gfx::Canvas& canvas) {
    PlotScale s;
    s.xRange = r.xTo - r.xFrom;
    s.yRange = r.yTo - r.yFrom;
    s.width = unsigned(canvas.maxX() - 200);
    s.height = unsigned(canvas.maxY() - 80);
    s.sx = Real(s.width) / s.xRange;
    s.sy = Real(s.height) / s.yRange;
    s.xOffset = -r.xFrom * s.sx;
    s.yOffset = -r.yFrom * s.sy;
    return s;
}

} // namespace

PlotScale ComputePlotScale(const GraphFormat& format, const gfx::Canvas& canvas) {
    return ScaleOf(format, canvas);
}

PlotScale ComputePlotScale(const PlotModel& model, const gfx::Canvas& canvas) {
    return ScaleOf(model, canvas);
}

std::int16_t ScreenX(const PlotScale& scale, Real x) {
    return std::int16_t(Nearest(x * scale.sx + scale.xOffset + kLeftMargin));
}

std::int16_t ScreenY(const PlotScale& scale, Real y) {
    return std::int16_t(int(scale.height) - Nearest(y * scale.sy + scale.yOffset) + kTopMargin);
}

void DrawMarker(gfx::Canvas& canvas, const PlotScale& scale, Real x, Real y, std::uint16_t kind) {
    const int X = ScreenX(scale, x), Y = ScreenY(scale, y);
    // A marker is 4 pixels in radius, so its quarters are pixels.
    const auto at = [&](MarkerStroke::Corner c) { return gfx::Point{X + c.x, Y + c.y}; };
    for (const MarkerStroke& stroke : MarkerStrokes(kind)) {
        if (stroke.kind == MarkerStroke::Kind::Circle) {
            canvas.circle(X, Y, stroke.radius);
            continue;
        }
        const gfx::Point first = at(stroke.corners.front());
        canvas.moveTo(first.x, first.y);
        for (std::size_t i = 1; i < stroke.corners.size(); ++i) {
            const gfx::Point p = at(stroke.corners[i]);
            canvas.lineTo(p.x, p.y);
        }
        if (stroke.kind == MarkerStroke::Kind::Polygon) canvas.lineTo(first.x, first.y);
    }
}

void ShowPlotOutcome(Ui& ui, const PlotOutcome& outcome) {
    if (outcome.kind == PlotOutcome::Kind::EvalError) ShowEvalError(ui, outcome.code);
    if (outcome.kind == PlotOutcome::Kind::Overflow) ui.error(kPlotOverflow);
}

std::vector<ModelTick> ClassicTicks(Real from, Real to, Real step) {
    std::vector<ModelTick> ticks;
    for (TickLoop r(from, to, step);;) {
        ticks.push_back({r.value, r.label()});
        if (!r.next()) break;
    }
    return ticks;
}

PlotOutcome DrawAxes(gfx::Canvas& canvas, const PlotModel& m, const PlotScale& s,
                     PlotKeyboard& keys) {
    using gfx::HorizontalJustify;
    using gfx::VerticalJustify;
    const PlotOutcome escape{PlotOutcome::Kind::Escape, 0};

    canvas.setLineStyle(gfx::LineStyle::Solid);
    canvas.moveTo(ScreenX(s, m.xFrom), ScreenY(s, m.yFrom));
    canvas.lineTo(ScreenX(s, m.xFrom), ScreenY(s, m.yTo));
    canvas.lineTo(ScreenX(s, m.xTo), ScreenY(s, m.yTo));
    canvas.lineTo(ScreenX(s, m.xTo), ScreenY(s, m.yFrom));
    canvas.lineTo(ScreenX(s, m.xFrom), ScreenY(s, m.yFrom));

    canvas.setLineStyle(gfx::LineStyle::Dotted);
    canvas.setTextAlign(HorizontalJustify::Centre, VerticalJustify::Centre);

    for (const ModelTick& tick : m.xGrid) {
        const int x = ScreenX(s, tick.value);
        canvas.moveTo(x, ScreenY(s, m.yFrom));
        canvas.lineTo(x, ScreenY(s, m.yTo));
        canvas.moveTo(x, ScreenY(s, m.yFrom) + 15);
        canvas.drawText(tick.label);
        if (EscapePressed(keys)) return escape;
    }
    for (const ModelTick& tick : m.yGrid) {
        const int y = ScreenY(s, tick.value);
        canvas.moveTo(ScreenX(s, m.xFrom), y);
        canvas.lineTo(ScreenX(s, m.xTo), y);
        canvas.moveTo(ScreenX(s, m.xFrom) - 70, y);
        canvas.drawText(tick.label);
        if (EscapePressed(keys)) return escape;
    }
    return {};
}

namespace {

std::size_t Slot(int variable) {
    return std::size_t(variable - 1);
}

// The terms of the curve at its 101 samples, which are the same in every pass: each term is
// evaluated over all samples at once, and what depends on the abscissa alone only in the
// first pass. The values are those of the term evaluated sample by sample.
class CurveTerms {
  public:
    static constexpr int Samples = 101;
    CurveTerms(const FunctionForm& form, int terms, const VariableArray& constants, int abscissa,
               Real from, Real dx)
        : points_(Samples), xs_(Samples) {
        for (int j = 1; j <= VariableCount; ++j)
            points_.fill(j, constants[Slot(j)]);
        Real x = from - dx;
        for (Real& sample : xs_) {
            x += dx;
            sample = x;
        }
        points_.set(abscissa, xs_);
        series_.reserve(std::size_t(terms));
        for (int t = 1; t <= terms; ++t)
            series_.emplace_back(form[std::size_t(t)], points_);
    }
    void evaluate(int parameterVar, Real parameter) {
        if (parameterVar > 0) points_.fill(parameterVar, parameter);
        for (ExpressionSeries& s : series_)
            s.evaluate();
    }
    Real abscissa(int i) const { return xs_[std::size_t(i)]; }

    // The sums of a_t * term t at all samples, as y := a_t * term + y from t = 1 on, or how
    // they ended: the code of the first term that fails there, or an overflow before it.
    // Four samples at a time where no term fails at any of them, so that their additions
    // overlap; each sum is formed as it is alone.
    void sums(const std::array<Real, MaxTerms + 1>& a, CurveSample (&out)[Samples]) const {
        const int n = int(series_.size());
        // Terms that are products of one common factor (a parameter) and their own column
        // read that factor once, where none of their columns is zero; the others are columns
        // of values. Any other term takes the general way.
        const Real* common = nullptr;
        for (const ExpressionSeries& t : series_)
            if (!common) common = t.sameFactor();
        bool product[MaxTerms] = {};
        const Real* columns[MaxTerms] = {};
        bool general = false;
        int zeroFrom = Samples, zeroTo = -1;
        for (int t = 0; t < n; ++t) {
            const ExpressionSeries& term = series_[std::size_t(t)];
            product[t] = common && term.sameFactor() == common;
            columns[t] = product[t] ? term.otherFactor() : term.column();
            general = general || !columns[t];
            if (!product[t] || !term.otherFacts().zero()) continue;
            zeroFrom = std::min(zeroFrom, term.otherFacts().zeroFrom);
            zeroTo = std::max(zeroTo, term.otherFacts().zeroTo);
        }
        bool anyFails = false;
        for (int t = 0; t < n; ++t)
            anyFails = anyFails || series_[std::size_t(t)].errors();
        int i = 0;
        for (; i + 4 <= Samples; i += 4) {
            bool fails = false;
            for (const ExpressionSeries& t : series_)
                if (const EvalError* e = anyFails ? t.errors() : nullptr)
                    fails = fails || e[i] || e[i + 1] || e[i + 2] || e[i + 3];
            if (fails) {
                for (int j = i; j < i + 4; ++j)
                    out[j] = one(a, j);
                continue;
            }
            Real y0 = 0, y1 = 0, y2 = 0, y3 = 0;
            if (!general && (i + 3 < zeroFrom || i > zeroTo)) {
                // In the order of the terms: a run of products in one loop, whose registers
                // the FPU keeps, a column term on its own.
                for (int t = 0; t < n;) {
                    if (!product[t]) {
                        const Real c = a[std::size_t(t + 1)];
                        const Real* y = columns[t] + i;
                        y0 = c * y[0] + y0;
                        y1 = c * y[1] + y1;
                        y2 = c * y[2] + y2;
                        y3 = c * y[3] + y3;
                        ++t;
                        continue;
                    }
                    int end = t;
                    while (end < n && product[end])
                        ++end;
                    const Real x = *common;
                    for (; t < end; ++t) {
                        const Real c = a[std::size_t(t + 1)];
                        const Real* y = columns[t] + i;
                        y0 = c * (x * y[0]) + y0;
                        y1 = c * (x * y[1]) + y1;
                        y2 = c * (x * y[2]) + y2;
                        y3 = c * (x * y[3]) + y3;
                    }
                }
            } else {
                for (int t = 0; t < n; ++t)
                    series_[std::size_t(t)].accumulate4(a[std::size_t(t + 1)], i, y0, y1, y2, y3);
            }
            out[i] = {y0, 0, !std::isfinite(y0)};
            out[i + 1] = {y1, 0, !std::isfinite(y1)};
            out[i + 2] = {y2, 0, !std::isfinite(y2)};
            out[i + 3] = {y3, 0, !std::isfinite(y3)};
        }
        for (; i < Samples; ++i)
            out[i] = one(a, i);
    }
    VariableArray point(int i) const { return points_.point(i); }

  private:
    // A sum that left the finite numbers stays outside them, so it is tested where a term
    // fails and at the end: the first of the two events comes out.
    CurveSample one(const std::array<Real, MaxTerms + 1>& a, int i) const {
        CurveSample sum;
        for (std::size_t t = 0; t < series_.size(); ++t) {
            const ExpressionSeries& term = series_[t];
            if (const EvalError* e = term.errors(); e && e[i] != 0) {
                if (std::isfinite(sum.y))
                    sum.error = e[i];
                else
                    sum.overflow = true;
                return sum;
            }
            sum.y = a[t + 1] * term.value(i) + sum.y;
        }
        sum.overflow = !std::isfinite(sum.y);
        return sum;
    }

    SeriesPoints points_;
    std::vector<Real> xs_; // accumulated: from, from + dx, ...
    std::vector<ExpressionSeries> series_;
};

} // namespace

bool RecordMatches(const VariableArray& vars, const DataTable& table, int r) {
    for (int j = 1; j <= GraphVariableCount; ++j) {
        if (detail::IsNoValue(vars[Slot(j)])) continue;
        const Real c = vars[Slot(j)];
        const Real d = table.value(r, j);
        if (!(std::fabs(c - d) <= std::fabs(c) / 1000)) return false;
    }
    return true;
}

Text ClassicMissingGlyphs(const GraphFormat& f) {
    Text missing;
    for (const Text* text : {&f.title, &f.abscissaLabel, &f.ordinateLabel})
        for (const char c : *text)
            if (!gfx::HasGlyph(static_cast<unsigned char>(c)) && missing.find(c) == Text::npos)
                missing += c;
    return missing;
}

void SampleClassicCurves(PlotModel& m) {
    if (!m.showsCurve()) return;
    CurveTerms curve(m.form, m.terms, m.fixed, m.abscissaVar, m.xFrom, (m.xTo - m.xFrom) / 100);
    m.sampleX.resize(CurveTerms::Samples);
    for (int i = 0; i < CurveTerms::Samples; ++i)
        m.sampleX[std::size_t(i)] = curve.abscissa(i);
    for (ModelSeries& series : m.series) {
        curve.evaluate(m.parameterVar, series.parameter.value_or(0));
        CurveSample sums[CurveTerms::Samples];
        curve.sums(m.coefficients, sums);
        series.samples.assign(std::begin(sums), std::end(sums));
    }
}

std::vector<CurveSample> CurveSamples(GraphContext& ctx, int p) {
    PlotModel m = BuildPlotModel(ctx, {.classic = true, .report = false});
    if (!m.showsCurve()) {
        m.mode = PlotCurveOnly;
        SampleClassicCurves(m);
    }
    return m.series[std::size_t(std::min(p, int(m.series.size())) - 1)].samples;
}

PlotOutcome DrawClassicPlot(const PlotModel& m, gfx::Canvas& canvas, PlotKeyboard& keys,
                            VariableArray& vars) {
    using gfx::HorizontalJustify;
    using gfx::TextDirection;
    using gfx::VerticalJustify;
    const PlotOutcome overflow{PlotOutcome::Kind::Overflow, 0};
    const PlotOutcome escape{PlotOutcome::Kind::Escape, 0};

    const PlotScale s = ComputePlotScale(m, canvas);
    if (!s.finite()) return overflow;

    if (const PlotOutcome axes = DrawAxes(canvas, m, s, keys); axes != PlotOutcome{}) return axes;

    canvas.setLineStyle(gfx::LineStyle::Solid);
    canvas.setTextLayout(TextDirection::Vertical, 1);
    canvas.moveTo(20, int(s.height / 2));
    canvas.drawText(m.ordinateLabel);
    canvas.moveTo(int(Real(s.width) / 2 + 50), int(s.height) + 70);
    canvas.setTextLayout(TextDirection::Horizontal, 1);
    canvas.setTextAlign(HorizontalJustify::Centre, VerticalJustify::Centre);
    canvas.drawText(m.abscissaLabel);
    canvas.setTextLayout(TextDirection::Horizontal, 2);
    canvas.moveTo(int(s.width / 2) + 50, 20);
    canvas.drawText(m.title);
    canvas.setTextLayout(TextDirection::Horizontal, 1);

    vars = m.fixed;
    for (const ModelSeries& series : m.series) {
        if (m.showsPoints()) {
            bool connected = false;
            Real lastX = 0, lastY = 0;
            for (const ModelPoint& point : series.points) {
                DrawMarker(canvas, s, point.x, point.y, std::uint16_t(series.kind));
                if (m.connectsPoints()) {
                    if (!connected) {
                        canvas.moveTo(ScreenX(s, point.x), ScreenY(s, point.y));
                    } else {
                        canvas.moveTo(ScreenX(s, lastX), ScreenY(s, lastY));
                        canvas.lineTo(ScreenX(s, point.x), ScreenY(s, point.y));
                    }
                    lastX = point.x;
                    lastY = point.y;
                }
                connected = true;
            }
            if (series.variablesAfterPoints) vars = *series.variablesAfterPoints;
        }
        if (!m.showsCurve()) continue;
        // The variables as the sample's own evaluation leaves them.
        const auto leave = [&](std::size_t i) {
            vars = m.fixed;
            vars[Slot(m.abscissaVar)] = m.sampleX[i];
            if (m.parameterVar > 0) vars[Slot(m.parameterVar)] = series.parameter.value_or(0);
        };
        for (std::size_t i = 0; i < series.samples.size(); ++i) {
            const CurveSample& sample = series.samples[i];
            if (sample.error != 0) {
                leave(i);
                return {PlotOutcome::Kind::EvalError, sample.error};
            }
            if (sample.overflow) {
                leave(i);
                return overflow;
            }
            const int x = ScreenX(s, m.sampleX[i]), y = ScreenY(s, sample.y);
            if (i == 0)
                canvas.moveTo(x, y);
            else
                canvas.lineTo(x, y);
            if (EscapePressed(keys)) {
                leave(i);
                return escape;
            }
        }
        if (!series.samples.empty()) leave(series.samples.size() - 1);
    }
    return {};
}

PlotOutcome DrawPlot(GraphContext& ctx, gfx::Canvas& canvas, PlotKeyboard& keys) {
    return DrawClassicPlot(BuildPlotModel(ctx, {.classic = true, .report = false}), canvas, keys,
                           ctx.variables);
}

} // namespace zor
