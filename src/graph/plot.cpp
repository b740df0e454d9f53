#include "graph/plot.h"

#include "common/number_text.h"
#include "expr/evaluator.h"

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
struct TickLoop {
    Real value, end, step, margin;
    TickLoop(Real from, Real to, Real s)
        : value(from), end(to), step(s), margin(std::fabs(s) * Real(1E-9L)) {}
    bool next() {
        const Real r = value + step;
        if (!(r > value)) return false;
        value = r;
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
    s.width = unsigned(canvas.getMaxX() - 200);
    s.height = unsigned(canvas.getMaxY() - 80);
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
    canvas.setTextJustify(HorizontalJustify::Centre, VerticalJustify::Centre);

    for (TickLoop r(f.xFrom, f.xTo, f.xStep);;) {
        const int x = ScreenX(s, r.value);
        canvas.moveTo(x, ScreenY(s, f.yFrom));
        canvas.lineTo(x, ScreenY(s, f.yTo));
        canvas.moveTo(x, ScreenY(s, f.yFrom) + 15);
        canvas.outText(r.label());
        const bool more = r.next();
        if (EscapePressed(keys)) return escape;
        if (!more) break;
    }
    for (TickLoop t(f.yFrom, f.yTo, f.yStep);;) {
        const int y = ScreenY(s, t.value);
        canvas.moveTo(ScreenX(s, f.xFrom), y);
        canvas.lineTo(ScreenX(s, f.xTo), y);
        canvas.moveTo(ScreenX(s, f.xFrom) - 70, y);
        canvas.outText(t.label());
        const bool more = t.next();
        if (EscapePressed(keys)) return escape;
        if (!more) break;
    }
    return {};
}

} // namespace zor
