#include "graph/plot.h"

#include "common/number_text.h"
#include "expr/evaluator.h"
#include "graph/graph_format_edit.h"

#include <algorithm>
#include <cmath>

namespace zor {
namespace {

constexpr Real kClamp = 2000;
constexpr int kLeftMargin = 148;
constexpr int kTopMargin = 35;

// Clamp, then round halves to the even neighbour (the default rounding mode).
int Nearest(Real v) {
    if (std::isnan(v) || v > kClamp) v = kClamp;
    if (v < -kClamp) v = -kClamp;
    return int(std::nearbyintl(v));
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

PlotScale ComputePlotScale(const GraphFormat& format, const gfx::Canvas& canvas) {
    PlotScale s;
    s.xRange = format.xTo - format.xFrom;
    s.yRange = format.yTo - format.yFrom;
    s.width = unsigned(canvas.maxX() - 200);
    s.height = unsigned(canvas.maxY() - 80);
    s.sx = Real(s.width) / s.xRange;
    s.sy = Real(s.height) / s.yRange;
    s.xOffset = -format.xFrom * s.sx;
    s.yOffset = -format.yFrom * s.sy;
    return s;
}

std::int16_t ScreenX(const PlotScale& scale, Real x) {
    return std::int16_t(Nearest(x * scale.sx + scale.xOffset + kLeftMargin));
}

std::int16_t ScreenY(const PlotScale& scale, Real y) {
    return std::int16_t(int(scale.height) - Nearest(y * scale.sy + scale.yOffset) + kTopMargin);
}

void DrawMarker(gfx::Canvas& canvas, const PlotScale& scale, Real x, Real y, std::uint16_t kind) {
    const int X = ScreenX(scale, x), Y = ScreenY(scale, y);
    auto line = [&](int x1, int y1, int x2, int y2) {
        canvas.moveTo(x1, y1);
        canvas.lineTo(x2, y2);
    };
    auto path = [&](std::initializer_list<gfx::Point> points) {
        canvas.moveTo(points.begin()->x, points.begin()->y);
        for (auto p = points.begin() + 1; p != points.end(); ++p)
            canvas.lineTo(p->x, p->y);
        canvas.lineTo(points.begin()->x, points.begin()->y);
    };
    auto plus = [&] {
        line(X - 4, Y, X + 4, Y);
        line(X, Y - 4, X, Y + 4);
    };
    auto cross = [&] {
        line(X - 4, Y - 4, X + 4, Y + 4);
        line(X - 4, Y + 4, X + 4, Y - 4);
    };
    switch (kind) {
    case 1:
        plus();
        break;
    case 2:
        cross();
        break;
    case 3:
        canvas.circle(X, Y, 4);
        break;
    case 4:
        path({{X - 4, Y - 2}, {X + 4, Y - 2}, {X, Y + 2}});
        break;
    case 5:
        path({{X - 4, Y - 4}, {X + 4, Y - 4}, {X + 4, Y + 4}, {X - 4, Y + 4}});
        break;
    case 6:
        path({{X - 4, Y}, {X, Y + 4}, {X + 4, Y}, {X, Y - 4}});
        break;
    case 7:
        path({{X - 4, Y + 2}, {X + 4, Y + 2}, {X, Y - 2}});
        break;
    case 8:
        for (int r : {2, 3, 4})
            canvas.circle(X, Y, r);
        break;
    case 9:
        plus();
        cross();
        break;
    case 10:
        cross();
        canvas.circle(X, Y, 3);
        break;
    case 11:
        plus();
        canvas.circle(X, Y, 3);
        break;
    case 12:
        line(X - 4, Y, X + 4, Y);
        line(X, Y, X, Y + 4);
        break;
    case 13:
        line(X - 4, Y, X + 4, Y);
        line(X, Y, X, Y - 4);
        break;
    case 14:
        line(X - 4, Y, X, Y);
        line(X, Y - 4, X, Y + 4);
        break;
    case 15:
        line(X, Y - 4, X, Y + 4);
        line(X, Y, X + 4, Y);
        break;
    default:
        break;
    }
}

void ShowPlotOutcome(Ui& ui, const PlotOutcome& outcome) {
    if (outcome.kind == PlotOutcome::Kind::EvalError) ShowEvalError(ui, outcome.code);
    if (outcome.kind == PlotOutcome::Kind::Overflow) ui.error(kPlotOverflow);
}

PlotOutcome DrawAxes(gfx::Canvas& canvas, const GraphFormat& f, const PlotScale& s,
                     PlotKeyboard& keys) {
    using gfx::HorizontalJustify;
    using gfx::VerticalJustify;
    const PlotOutcome escape{PlotOutcome::Kind::Escape, 0};

    canvas.setLineStyle(gfx::LineStyle::Solid);
    canvas.moveTo(ScreenX(s, f.xFrom), ScreenY(s, f.yFrom));
    canvas.lineTo(ScreenX(s, f.xFrom), ScreenY(s, f.yTo));
    canvas.lineTo(ScreenX(s, f.xTo), ScreenY(s, f.yTo));
    canvas.lineTo(ScreenX(s, f.xTo), ScreenY(s, f.yFrom));
    canvas.lineTo(ScreenX(s, f.xFrom), ScreenY(s, f.yFrom));

    canvas.setLineStyle(gfx::LineStyle::Dotted);
    canvas.setTextAlign(HorizontalJustify::Centre, VerticalJustify::Centre);

    for (TickLoop r(f.xFrom, f.xTo, f.xStep);;) {
        const int x = ScreenX(s, r.value);
        canvas.moveTo(x, ScreenY(s, f.yFrom));
        canvas.lineTo(x, ScreenY(s, f.yTo));
        canvas.moveTo(x, ScreenY(s, f.yFrom) + 15);
        canvas.drawText(r.label());
        const bool more = r.next();
        if (EscapePressed(keys)) return escape;
        if (!more) break;
    }
    for (TickLoop t(f.yFrom, f.yTo, f.yStep);;) {
        const int y = ScreenY(s, t.value);
        canvas.moveTo(ScreenX(s, f.xFrom), y);
        canvas.lineTo(ScreenX(s, f.xTo), y);
        canvas.moveTo(ScreenX(s, f.xFrom) - 70, y);
        canvas.drawText(t.label());
        const bool more = t.next();
        if (EscapePressed(keys)) return escape;
        if (!more) break;
    }
    return {};
}

namespace {

void SetConstants(VariableArray& vars, const GraphFormat& f) {
    for (int j = 0; j < GraphVariableCount; ++j)
        vars[std::size_t(j)] = GraphTextValue(f.constantText[std::size_t(j)]);
}

std::size_t Slot(int variable) {
    return std::size_t(variable - 1);
}

bool Matches(const VariableArray& vars, const DataTable& table, int r) {
    const Real none = NoValue();
    for (int j = 1; j <= GraphVariableCount; ++j) {
        const Real c = vars[Slot(j)];
        if (c == none) continue;
        const Real d = table.value(r, j);
        if (!(std::fabs(c - d) <= std::fabs(c) / 1000)) return false;
    }
    return true;
}

} // namespace

PlotOutcome DrawPlot(GraphContext& ctx, gfx::Canvas& canvas, PlotKeyboard& keys) {
    using gfx::HorizontalJustify;
    using gfx::TextDirection;
    using gfx::VerticalJustify;
    const GraphFormat& f = ctx.graph.graphFormat;
    const DataTable& table = ctx.dataTable;
    const FunctionForm& form = ctx.form.workingForm;
    const std::uint16_t mode = ctx.graph.plotMode;
    VariableArray& vars = ctx.variables;
    const PlotOutcome overflow{PlotOutcome::Kind::Overflow, 0};
    const PlotOutcome escape{PlotOutcome::Kind::Escape, 0};

    const PlotScale s = ComputePlotScale(f, canvas);
    if (!s.finite()) return overflow;

    if (const PlotOutcome axes = DrawAxes(canvas, f, s, keys); axes != PlotOutcome{}) return axes;

    canvas.setLineStyle(gfx::LineStyle::Solid);
    canvas.setTextLayout(TextDirection::Vertical, 1);
    canvas.moveTo(20, int(s.height / 2));
    canvas.drawText(f.ordinateLabel);
    canvas.moveTo(int(Real(s.width) / 2 + 50), int(s.height) + 70);
    canvas.setTextLayout(TextDirection::Horizontal, 1);
    canvas.setTextAlign(HorizontalJustify::Centre, VerticalJustify::Centre);
    canvas.drawText(f.abscissaLabel);
    canvas.setTextLayout(TextDirection::Horizontal, 2);
    canvas.moveTo(int(s.width / 2) + 50, 20);
    canvas.drawText(f.title);
    canvas.setTextLayout(TextDirection::Horizontal, 1);

    const Real dx = s.xRange / 100;
    SetConstants(vars, f);
    const bool withParameter =
        f.parameterCount > 0 && f.parameterVar >= 1 && f.parameterVar <= GraphVariableCount;
    const int terms = std::clamp(int(ctx.form.termCount), 0, MaxTerms);
    const int abscissa = std::clamp(int(f.abscissaVar), 1, GraphVariableCount);
    const int records = std::clamp(int(table.recordCount), 0, MaxRecords);

    for (int p = 1;; ++p) {
        const Real parameter = withParameter ? GraphTextValue(f.parameterText[Slot(p)]) : 0;
        int lastConnected = p - 1;
        Real lastX = 0, lastY = 0;
        if (mode != PlotCurveOnly) {
            for (int r = 1; r <= records; ++r) {
                SetConstants(vars, f);
                if (withParameter) vars[Slot(f.parameterVar)] = parameter;
                vars[Slot(abscissa)] = NoValue();
                if (!Matches(vars, table, r)) continue;
                for (int j = 1; j <= GraphVariableCount; ++j)
                    vars[Slot(j)] = table.value(r, j);
                EvalError error = 0;
                const Real y = EvaluateExpression(form[0], vars, error);
                if (error != 0) continue;
                const Real x = table.value(r, abscissa);
                DrawMarker(canvas, s, x, y, std::uint16_t(p));
                if (mode == PlotPointsConnected || mode == PlotCurveAndConnectedPoints) {
                    if (lastConnected != p) {
                        canvas.moveTo(ScreenX(s, x), ScreenY(s, y));
                    } else {
                        canvas.moveTo(ScreenX(s, lastX), ScreenY(s, lastY));
                        canvas.lineTo(ScreenX(s, x), ScreenY(s, y));
                    }
                    lastX = x;
                    lastY = y;
                }
                lastConnected = p;
            }
        }
        if (mode == PlotCurveAndPoints || mode == PlotCurveOnly ||
            mode == PlotCurveAndConnectedPoints) {
            Real xs = f.xFrom - dx;
            for (int i = 0; i <= 100; ++i) {
                SetConstants(vars, f);
                xs += dx;
                vars[Slot(abscissa)] = xs;
                if (withParameter) vars[Slot(f.parameterVar)] = parameter;
                Real y = 0;
                for (int t = 1; t <= terms; ++t) {
                    EvalError error = 0;
                    const Real v = EvaluateExpression(form[std::size_t(t)], vars, error);
                    if (error != 0) return {PlotOutcome::Kind::EvalError, error};
                    y = ctx.fitResult.coefficients[std::size_t(t)] * v + y;
                    if (!std::isfinite(y)) return overflow;
                }
                if (i == 0)
                    canvas.moveTo(ScreenX(s, xs), ScreenY(s, y));
                else
                    canvas.lineTo(ScreenX(s, xs), ScreenY(s, y));
                if (EscapePressed(keys)) return escape;
            }
        }
        if (p >= f.parameterCount) break;
    }
    return {};
}

} // namespace zor
