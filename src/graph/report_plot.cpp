/*
 * Draws a report-style plot of a PlotModel onto a gfx::Surface and can encode the result to a PNG,
 * SVG or PDF file. DrawReportPlot first fixes the margins from measured text and ticks, then
 * paints the panels, captions, curves, markers and, last, the legend, whose place depends on where
 * the data came to lie. RoundTicks and TypedTicks choose the tick values, and PlaceTicks tries
 * them against the label sizes until the labels stop colliding. The Painter carries the surface
 * and gathers the text drawn through it, so that characters without a glyph can be reported in the
 * returned ReportLayout. WriteReportPlot wraps the drawing with encoding and file output and turns
 * each failure into a result kind.
 */
#include "graph/report_plot.h"

#include "common/cp437.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace zor {

using gfx::Colour;
using gfx::HAlign;
using gfx::PointF;
using gfx::RectF;
using gfx::Stroke;
using gfx::TextStyle;
using gfx::VAlign;

namespace {

// Prints v with a fixed number of decimals, cut to the 63 characters that fit the buffer.
std::string Fixed(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    std::string s = buffer;
    // A small negative value may round to nothing but zeros: -0.04 with one decimal prints as
    // "-0.0". The sign is dropped then, so the label reads "0.0".
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

// The fewest decimals with which the labels differ from each other and stand for their
// values to a millionth of a step.
std::vector<std::string> ShortestLabels(const std::vector<double>& values, double step) {
    std::vector<std::string> labels;
    // All labels share one number of decimals, so they line up. For 0, 2.5, 5 with step 2.5, no
    // decimals print 2.5 half a unit off, far beyond the allowed 2.5e-6, and one decimal gives
    // 0.0, 2.5, 5.0. If even 15 decimals do not satisfy the test, the labels of that last try are
    // kept.
    for (int d = 0; d <= 15; ++d) {
        labels.clear();
        bool good = true;
        for (double v : values) {
            labels.push_back(Fixed(v, d));
            good = good && std::fabs(std::strtod(labels.back().c_str(), nullptr) - v) <=
                               std::fabs(step) * 1e-6;
        }
        // Comparing neighbours is enough because the tick values come in ascending order, so equal
        // labels would stand next to each other.
        for (std::size_t i = 1; good && i < labels.size(); ++i)
            good = labels[i] != labels[i - 1];
        if (good) break;
    }
    return labels;
}

// Labels of value / 10^e, with e a multiple of 3, where plain labels would be long.
void Label(AxisTicks& ticks, double step) {
    double largest = 0;
    for (double v : ticks.values)
        largest = std::max(largest, std::fabs(v));
    // Zero on its own is no reason for an exponent, and log10 could not take it.
    if (largest >= 1e5 || (largest > 0 && largest < 1e-3)) {
        const int e = int(std::floor(std::log10(largest)));
        // The exponent is rounded down to a multiple of 3 on both sides of zero, which leaves the
        // largest label between 1 and 1000. 250000 has e = 5 and gets exponent 3, label 250.
        // 0.0005 has e = -4 and gets -((4 + 2) / 3 * 3) = -6, label 500. The negative branch needs
        // its own formula because integer division rounds toward zero.
        ticks.exponent = e >= 0 ? e / 3 * 3 : -((-e + 2) / 3 * 3);
    }
    const double scale = std::pow(10.0, ticks.exponent);
    std::vector<double> scaled;
    for (double v : ticks.values)
        scaled.push_back(v / scale);
    // The step is scaled with the values, so the tolerance in ShortestLabels stays the same
    // fraction of a step.
    ticks.labels = ShortestLabels(scaled, step / scale);
}

} // namespace

// Gives at most maxTicks ticks (at least 2 are allowed) at multiples of 1, 2, 2.5 or 5 times a
// power of ten. The ends may come in either order, and the ticks ascend in both cases.
AxisTicks RoundTicks(double from, double to, int maxTicks) {
    AxisTicks ticks;
    const double lo = std::min(from, to), hi = std::max(from, to);
    const double span = hi - lo;
    maxTicks = std::max(maxTicks, 2);
    // Written as a negation so that a NaN span is caught along with a zero one. Such a range gets
    // a single tick at its lower end, since no step could be derived from it.
    if (!(span > 0) || !std::isfinite(span)) {
        ticks.values = {lo};
        Label(ticks, 1);
        return ticks;
    }
    double step = 0;
    // The search starts a decade below the ideal step and goes upward, so the first step that fits
    // is the finest one. For 0 to 10 with 6 ticks it starts at 0.1, finds 11 ticks at step 1, and
    // stops at step 2 with 0, 2, 4, 6, 8, 10. The break leaves the inner loop, and the nonzero
    // step ends the outer one.
    for (int k = int(std::floor(std::log10(span / maxTicks))) - 1; step == 0; ++k)
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            const double s = m * std::pow(10.0, k);
            // Counts the multiples of s in the range. The 1e-9 keeps an end that is itself a
            // multiple: 0.3 / 0.1 comes out just below 3 in floating point and would otherwise
            // lose its last tick.
            if (std::floor(hi / s + 1e-9) - std::ceil(lo / s - 1e-9) + 1 <= maxTicks) {
                step = s;
                break;
            }
        }
    // Uses the same tolerance as the count above, or the number of ticks could differ from what
    // was tested. Each value is a product and not a running sum, so errors do not pile up, and the
    // index zero is written as plain 0.0 to avoid a negative zero.
    for (double i = std::ceil(lo / step - 1e-9); i <= std::floor(hi / step + 1e-9); ++i)
        ticks.values.push_back(std::fabs(i) < 0.5 ? 0.0 : i * step);
    Label(ticks, step);
    return ticks;
}

// Ticks at from, from + step, from + 2 step and so on up to the end of the range. The first tick
// is at from whatever the step is.
AxisTicks TypedTicks(double from, double to, double step) {
    AxisTicks ticks;
    // A billionth of a step, to absorb rounding at the end of the range and at zero.
    const double margin = std::fabs(step) * 1e-9;
    double v = from;
    ticks.values.push_back(v);
    // As the classic plot: a step that does not advance gives the one tick, and at most
    // 10000 ticks whatever the step.
    for (int n = 1; n < 10000; ++n) {
        const double next = from + step * n;
        // The negated comparison stops on a zero, negative or NaN step and on one too small to
        // change the sum. The margin keeps a last tick that rounding pushed over the end: 0.1 * 3
        // is slightly more than 0.3 but still counts for a range up to 0.3.
        if (!(next > v) || next > to + margin) break;
        v = next;
        // A sum such as -0.3 + 0.1 * 3 leaves a tiny remainder instead of zero, which would spoil
        // the label. v keeps the unrounded sum for the next comparison.
        ticks.values.push_back(std::fabs(v) < margin ? 0.0 : v);
    }
    // A lone tick has no meaningful distance to a neighbour, and the typed step may be 0, which
    // would leave ShortestLabels no tolerance at all. A step of 1 stands in.
    Label(ticks, ticks.values.size() > 1 ? step : 1);
    return ticks;
}

Colour SeriesColour(int kind) {
    static const Colour kOkabeIto[] = {
        {0.000, 0.447, 0.698}, // blue
        {0.835, 0.369, 0.000}, // vermilion
        {0.000, 0.620, 0.451}, // bluish green
        {0.800, 0.475, 0.655}, // reddish purple
        {0.902, 0.624, 0.000}, // orange
        {0.337, 0.706, 0.914}, // sky blue
        {0.000, 0.000, 0.000}, // black
    };
    // Kinds count from 1, and anything lower takes the first colour. The palette repeats after
    // seven, so kind 8 is blue again.
    return kOkabeIto[std::size_t(std::max(kind - 1, 0)) % 7];
}

gfx::Dash SeriesDash(int kind) {
    static const gfx::Dash kDashes[] = {gfx::Dash::Solid, gfx::Dash::Dashed, gfx::Dash::Dotted,
                                        gfx::Dash::DashDot, gfx::Dash::LongDash};
    // With five dashes against seven colours, a pair of colour and dash comes back after 35 kinds:
    // kind 8 repeats the blue of kind 1 but is dotted, not solid.
    return kDashes[std::size_t(std::max(kind - 1, 0)) % 5];
}

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kGrid{0.85, 0.85, 0.85};
constexpr Colour kGrey{0.35, 0.35, 0.35};
constexpr double kFar = 1e7; // device coordinates beyond this are off the picture anyway
// Curve samples at most this many pixels apart where the chord stays within a quarter pixel
// of the curve: finer steps cannot be seen, and the curves' terms are most of the drawing
// time. A vector file may be enlarged: it keeps the finer steps.
constexpr double kRasterCurveStep = 8;

double Clamp(double v) {
    // NaN needs its own case because std::clamp would pass it through. Infinite values end at the
    // limit, so the differences taken in ClipPolyline stay finite.
    return std::isnan(v) ? kFar : std::clamp(v, -kFar, kFar);
}

// The parts of a polyline inside the rectangle (Liang-Barsky on each segment).
std::vector<std::vector<PointF>> ClipPolyline(const std::vector<PointF>& points, const RectF& r) {
    // A line that leaves the rectangle and comes back yields several pieces, and consecutive
    // visible segments stay joined in one piece so that the dash pattern and the line joins run
    // on. Fewer than two points give no piece.
    std::vector<std::vector<PointF>> out;
    // True while the last piece ends at the start of the coming segment and can be extended.
    bool open = false;
    for (std::size_t i = 1; i < points.size(); ++i) {
        PointF a = points[i - 1], b = points[i];
        const double dx = b.x - a.x, dy = b.y - a.y;
        // The visible part of the segment, as fractions of the way from a to b. Each edge can only
        // narrow it.
        double t0 = 0, t1 = 1;
        bool visible = true;
        // One entry per edge in the order left, right, top, bottom: p is the movement toward the
        // outside of that edge and q the distance from a to it, negative when a is outside.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x - r.x, r.right() - a.x, a.y - r.y, r.bottom() - a.y};
        for (int k = 0; k < 4 && visible; ++k) {
            // The segment runs parallel to this edge, so it is wholly on one side of it. This also
            // avoids the division by zero, and lets a segment of zero length through when it lies
            // inside.
            if (p[k] == 0) {
                visible = q[k] >= 0;
                continue;
            }
            // A negative p enters across the edge and raises t0, a positive one leaves and lowers
            // t1. In a box from x = 0 to 10, a level segment from x = -5 to 15 gets t0 = 5/20 =
            // 0.25 and t1 = 15/20 = 0.75, which is exactly x = 0 to 10.
            const double t = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            visible = t0 <= t1;
        }
        if (!visible) {
            open = false;
            continue;
        }
        const PointF c{a.x + t0 * dx, a.y + t0 * dy}, d{a.x + t1 * dx, a.y + t1 * dy};
        // A positive t0 means that the segment came in across an edge, so it cannot continue the
        // piece before it.
        if (!open || t0 > 0) {
            out.push_back({c});
            open = true;
        }
        out.back().push_back(d);
        // The segment left the rectangle before reaching b, so the next visible part needs a new
        // piece.
        if (t1 < 1) open = false;
    }
    return out;
}

// The classic plot's marker shapes, as polylines (circles as polygons) of radius r.
std::vector<std::vector<PointF>> MarkerShape(int kind, PointF c, double r) {
    // Stroke coordinates and radii are in quarters of the marker radius: a corner at 4 lies r away
    // from the centre along its axis. Circles and polygons repeat their first point at the end,
    // because ClipPolyline treats its input as an open line and would leave out the closing side.
    std::vector<std::vector<PointF>> shapes;
    for (const MarkerStroke& stroke : MarkerStrokes(kind)) {
        std::vector<PointF> path;
        if (stroke.kind == MarkerStroke::Kind::Circle) {
            const double radius = stroke.radius / 4.0;
            // 24 sides of 15 degrees each. The step i = 24 returns to the start and closes the
            // circle.
            for (int i = 0; i <= 24; ++i)
                path.push_back({c.x + radius * r * std::cos(i * M_PI / 12),
                                c.y + radius * r * std::sin(i * M_PI / 12)});
        } else {
            for (const MarkerStroke::Corner corner : stroke.corners)
                path.push_back({c.x + corner.x / 4.0 * r, c.y + corner.y / 4.0 * r});
            if (stroke.kind == MarkerStroke::Kind::Polygon) path.push_back(path.front());
        }
        shapes.push_back(std::move(path));
    }
    return shapes;
}

std::string Superscript(int n) {
    // The digits are UTF-8 strings of several bytes, so they are appended as strings and not as
    // characters. -6 becomes "⁻⁶".
    static const char* kDigits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string out = n < 0 ? "⁻" : "";
    for (char c : std::to_string(std::abs(n)))
        out += kDigits[c - '0'];
    return out;
}

// Maps a value range linearly onto device coordinates. A negative length turns the direction
// round, as the vertical axes need because device y grows downward: on an axis from 0 to 10, the
// value 2.5 with start 100 and length -80 maps to 80. With equal ends the division has no usable
// result, and DrawReportPlot then draws just an empty frame.
struct Axis {
    double from, to;
    double map(double v, double start, double length) const {
        return start + (v - from) / (to - from) * length;
    }
};

// A thin layer over the surface, which it refers to and does not own. Text has to go through
// text() to be included in the glyph check, and lines through clipped() or markers() to be cut to
// a frame as geometry.
class Painter {
  public:
    Painter(gfx::Surface& s) : surface(s) {}
    gfx::Surface& surface;
    std::string texts; // everything drawn, for the glyph check

    void text(PointF at, const std::string& t, const TextStyle& style, HAlign h, VAlign v) {
        // Empty captions reach this point, for instance when an axis has no label, and are not
        // passed on to the surface.
        if (t.empty()) return;
        surface.text(at, t, style, h, v);
        texts += t;
    }
    void clipped(const std::vector<PointF>& points, const RectF& frame, const Stroke& stroke) {
        for (const auto& piece : ClipPolyline(points, frame))
            surface.polyline(piece, stroke);
    }
    // The markers of a series in one stroke.
    void markers(int kind, const std::vector<PointF>& at, double radius, const RectF& frame,
                 const Stroke& stroke) {
        std::vector<std::vector<PointF>> lines;
        for (const PointF& p : at)
            for (const auto& shape : MarkerShape(kind, p, radius))
                for (auto& piece : ClipPolyline(shape, frame))
                    lines.push_back(std::move(piece));
        surface.polylines(lines, stroke);
    }
};

struct Fonts {
    TextStyle title, label, tick, legend, caption;
};

// Ticks whose labels do not overlap along the axis: round ticks with fewer and fewer
// steps, or typed ticks labelled every k-th.
struct PlacedTicks {
    AxisTicks ticks;
    std::vector<bool> labelled;
};

PlacedTicks PlaceTicks(const Axis& axis, bool typed, double step, double length,
                       const TextStyle& font, bool horizontal) {
    const gfx::FontMetrics& metrics = gfx::FontMetrics::Shared();
    // The free space demanded between two labels: a whole font size side by side, but less between
    // labels stacked along a vertical axis.
    const double gap = font.size * (horizontal ? 1.0 : 0.4);
    // Each label measured once, however often the candidates repeat it.
    std::map<std::string, double> extents;
    auto extent = [&](const std::string& label) {
        auto [it, added] = extents.try_emplace(label, 0.0);
        if (added) {
            const gfx::TextExtent e = metrics.measure(label, font.size);
            it->second = horizontal ? e.width : e.height();
        }
        return it->second;
    };
    // Tells whether the chosen labels, each centred on its tick, keep the gap between them. The
    // positions are sorted first because a reversed axis yields them in descending order.
    auto fits = [&](const AxisTicks& t, const std::vector<bool>& labelled) {
        double lastEnd = -1e300;
        std::vector<std::pair<double, double>> spans;
        for (std::size_t i = 0; i < t.values.size(); ++i) {
            if (!labelled[i]) continue;
            const double at = axis.map(t.values[i], 0, length);
            const double half = extent(t.labels[i]) / 2;
            spans.emplace_back(at - half, at + half);
        }
        std::sort(spans.begin(), spans.end());
        for (auto [a, b] : spans) {
            if (a < lastEnd + gap) return false;
            lastEnd = b;
        }
        return true;
    };
    PlacedTicks placed;
    if (typed) {
        placed.ticks = TypedTicks(axis.from, axis.to, step);
        const std::size_t n = placed.ticks.values.size();
        // No fewer ticks between labels than the narrowest label needs: typed steps may give
        // thousands of ticks.
        double narrowest = 1e300;
        for (const std::string& label : placed.ticks.labels)
            narrowest = std::min(narrowest, extent(label));
        const double span = std::fabs(axis.map(placed.ticks.values.back(), 0, length) -
                                      axis.map(placed.ticks.values.front(), 0, length));
        std::size_t every = 1;
        // An estimate of the first stride worth testing, so that thousands of ticks do not need as
        // many trials. With 1001 ticks over 500 units, a narrowest label of 6 and a gap of 8, it
        // is 1000 * 14 / 500 = 28, and the factor 0.9 lowers it to 25 to stay on the cautious
        // side.
        if (n > 1 && span > 0)
            every = std::max<std::size_t>(
                1, std::size_t(double(n - 1) * (narrowest + gap) / span * 0.9));
        for (; every <= n; ++every) {
            placed.labelled.assign(n, false);
            for (std::size_t i = 0; i < n; i += every)
                placed.labelled[i] = true;
            if (fits(placed.ticks, placed.labelled)) break;
        }
        return placed;
    }
    // Starts with about one tick per 2.5 font sizes, within 2 to 60, and allows one fewer each
    // time until the labels fit: a length of 800 and a font of 8 start at 40. If the labels still
    // collide at 2, that last set is used as it is.
    for (int most = std::clamp(int(length / (font.size * 2.5)), 2, 60); most >= 2; --most) {
        placed.ticks = RoundTicks(axis.from, axis.to, most);
        placed.labelled.assign(placed.ticks.values.size(), true);
        if (fits(placed.ticks, placed.labelled)) break;
    }
    return placed;
}

// Adds the power of ten that Label took out of the tick labels, so the reader can restore the
// values: "Time" with exponent 3 becomes "Time (× 10³)". Without a label the factor stands alone.
std::string Caption(const std::string& label, int exponent) {
    if (exponent == 0) return label;
    return label + (label.empty() ? "" : " ") + "(× 10" + Superscript(exponent) + ")";
}

// How much of the data and curves a box covers.
int Covered(const RectF& box, const std::vector<PointF>& points, const std::vector<PointF>& curve) {
    // A data point weighs four times as much as a sampled curve position, so the legend would
    // rather cross a curve than hide points. Positions on the edge of the box count as covered.
    int n = 0;
    for (const PointF& p : points)
        n += p.x >= box.x && p.x <= box.right() && p.y >= box.y && p.y <= box.bottom() ? 4 : 0;
    for (const PointF& p : curve)
        n += p.x >= box.x && p.x <= box.right() && p.y >= box.y && p.y <= box.bottom() ? 1 : 0;
    return n;
}

} // namespace

// The order of the steps matters: the vertical sizes are fixed first, they determine the y ticks,
// the width of the y labels sets the left margin, and the x ticks are placed in what remains.
// Painting starts after that. The returned layout holds the boxes of the frame, labels and legend
// in the same device coordinates as the picture.
ReportLayout DrawReportPlot(const PlotModel& m, gfx::Surface& surface,
                            const ReportOptions& options) {
    ReportLayout layout;
    Painter paint(surface);
    const gfx::FontMetrics& metrics = gfx::FontMetrics::Shared();
    const double W = surface.width(), H = surface.height();
    // The unit for margins, fonts and line widths: a hundredth of the width of the largest 4:3
    // picture that fits. 800 x 600 gives 8, while 800 x 300 gives 4, so a flat picture gets
    // smaller text.
    const double u = std::min(W, H * 4 / 3) / 100;
    auto style = [&](double size, bool bold = false) {
        return TextStyle{std::max(size, 5.0), kBlack, bold, false};
    };
    const Fonts fonts{style(2.6 * u, true), style(2.0 * u), style(1.75 * u), style(1.7 * u),
                      style(1.55 * u)};
    const double pad = 1.5 * u;
    const double line = std::max(0.25 * u, 0.8);

    const Axis xAxis{double(m.xFrom), double(m.xTo)};
    const Axis yAxis{double(m.yFrom), double(m.yTo)};
    // The differences are tested, not the ends alone, because two finite ends can be too far apart
    // for a double.
    const bool finite = std::isfinite(xAxis.to - xAxis.from) &&
                        std::isfinite(yAxis.to - yAxis.from) && xAxis.to != xAxis.from &&
                        yAxis.to != yAxis.from;

    const std::string title = Cp437ToUtf8(m.title);
    std::string constants;
    for (const auto& [j, text] : m.constants)
        constants += (constants.empty() ? "" : ",  ") + ("X" + std::to_string(j)) + " = " +
                     Cp437ToUtf8(text);
    // A title of blanks alone counts as none and takes no space.
    const bool hasTitle = title.find_first_not_of(' ') != std::string::npos;
    double top = pad;
    if (hasTitle) top += metrics.measure(title, fonts.title.size, true).height() + 0.4 * u;
    if (!constants.empty()) top += metrics.measure(constants, fonts.caption.size).height();
    top += pad;
    const double tickH = metrics.measure("0", fonts.tick.size).height();
    const double labelH = metrics.measure("X", fonts.label.size).height();
    const double bottom = pad + tickH + 0.8 * u + labelH + pad;
    double right = 3 * u;

    // The vertical split: the main frame, and the residual panel below it.
    const double plotH = std::max(H - top - bottom, 10.0);
    const double gapH = options.residuals ? 2 * u : 0;
    // The main frame gets 72 % of the height left after the gap. With plotH = 500 and u = 8 the
    // gap is 16, the main frame 348.48 and the residual panel 135.52.
    const double mainH = options.residuals ? (plotH - gapH) * 0.72 : plotH;
    const double residualH = options.residuals ? plotH - gapH - mainH : 0;

    std::vector<Real> residuals;
    for (const ModelSeries& s : m.series)
        for (const ModelPoint& p : s.points)
            if (p.hasResidual) residuals.push_back(p.residual);
    double residualRange = 0;
    for (Real r : residuals)
        residualRange = std::max(residualRange, std::fabs(double(r)));
    // The residual axis is symmetric about zero with 15 % headroom, so the largest residual does
    // not sit on the frame. Without residuals, or when they are all zero, the range is 1, because
    // the axis must not have equal ends.
    residualRange = residualRange > 0 && std::isfinite(residualRange) ? residualRange * 1.15 : 1;
    const Axis rAxis{-residualRange, residualRange};

    const PlacedTicks yTicks =
        PlaceTicks(yAxis, m.rangesTyped, double(m.yStep), mainH, fonts.tick, false);
    PlacedTicks rTicks;
    if (options.residuals) rTicks = PlaceTicks(rAxis, false, 0, residualH, fonts.tick, false);
    double widest = 0;
    // One left margin serves both panels, so their frames line up. rTicks is empty when there is
    // no residual panel. The cast gives both pointers the same type, which the braced list
    // requires.
    for (const PlacedTicks* t : {&yTicks, static_cast<const PlacedTicks*>(&rTicks)})
        for (std::size_t i = 0; i < t->ticks.labels.size(); ++i)
            if (t->labelled[i])
                widest =
                    std::max(widest, metrics.measure(t->ticks.labels[i], fonts.tick.size).width);
    const double left = pad + labelH + 0.8 * u + widest + 0.8 * u;
    // A label centred on the last tick may reach past the frame: the margin makes room.
    PlacedTicks xTicks;
    // The right margin depends on the last label, and the labels depend on the width that the
    // margin leaves. The first pass tries the default margin, and if a label reaches too far, the
    // second places the ticks again in the narrower width. A further correction in the second pass
    // changes the margin alone, which the ticks survive because they are held as values and not as
    // positions.
    for (int pass = 0; pass < 2; ++pass) {
        xTicks = PlaceTicks(xAxis, m.rangesTyped, double(m.xStep), std::max(W - left - right, 10.0),
                            fonts.tick, true);
        double reach = 0;
        const double width = std::max(W - left - right, 10.0);
        for (std::size_t i = 0; i < xTicks.ticks.values.size(); ++i)
            if (xTicks.labelled[i])
                reach = std::max(
                    reach, xAxis.map(xTicks.ticks.values[i], 0, width) +
                               metrics.measure(xTicks.ticks.labels[i], fonts.tick.size).width / 2 -
                               width);
        if (reach + 0.5 * u <= right) break;
        right = reach + 0.5 * u;
    }
    const RectF frame{left, top, std::max(W - left - right, 10.0), mainH};
    layout.frame = frame;
    if (options.residuals) layout.residualFrame = {left, top + mainH + gapH, frame.w, residualH};

    auto X = [&](double x) { return Clamp(xAxis.map(x, frame.x, frame.w)); };
    auto Y = [&](double y) { return Clamp(yAxis.map(y, frame.bottom(), -frame.h)); };
    // At least a device unit, or a raster picture's grid fades into single dots.
    const Stroke gridStroke{kGrid, std::max(0.1 * u, 1.0), gfx::Dash::Solid};
    const Stroke frameStroke{kBlack, std::max(0.15 * u, 0.7), gfx::Dash::Solid};
    const double tickLength = 0.7 * u;

    // Grid, frame, ticks and labels of one panel.
    auto panel = [&](const RectF& f, const PlacedTicks& ys, const Axis& ya, bool xLabels,
                     std::vector<ReportLayout::Label>& yOut) {
        // The grid and the tick marks each in one stroke, then the labels.
        std::vector<std::vector<PointF>> grid, marks;
        std::vector<double> xs, ysAt;
        // Grid lines and marks are drawn for every tick, including typed ones whose label was left
        // out.
        for (double v : xTicks.ticks.values) {
            const double x = Clamp(xAxis.map(v, f.x, f.w));
            xs.push_back(x);
            grid.push_back({{x, f.y}, {x, f.bottom()}});
            marks.push_back({{x, f.bottom()}, {x, f.bottom() - tickLength}});
        }
        for (double v : ys.ticks.values) {
            const double y = Clamp(ya.map(v, f.bottom(), -f.h));
            ysAt.push_back(y);
            grid.push_back({{f.x, y}, {f.right(), y}});
            marks.push_back({{f.x, y}, {f.x + tickLength, y}});
        }
        // The grid goes down first, so that the marks, and at the end the frame, lie over it.
        surface.polylines(grid, gridStroke);
        surface.polylines(marks, frameStroke);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            // With a residual panel the main frame passes xLabels as false: the two panels share
            // the x axis, and the labels stand under the lower one.
            if (!xLabels || !xTicks.labelled[i]) continue;
            const PointF at{xs[i], f.bottom() + 0.6 * u};
            paint.text(at, xTicks.ticks.labels[i], fonts.tick, HAlign::Centre, VAlign::Top);
            // The box is computed with the same anchor, font and alignment as the text just drawn,
            // so these must be changed together.
            layout.xTicks.push_back(
                {xTicks.ticks.labels[i], gfx::TextBox(at, xTicks.ticks.labels[i], fonts.tick,
                                                      HAlign::Centre, VAlign::Top)});
        }
        for (std::size_t i = 0; i < ysAt.size(); ++i) {
            if (!ys.labelled[i]) continue;
            const PointF at{f.x - 0.6 * u, ysAt[i]};
            paint.text(at, ys.ticks.labels[i], fonts.tick, HAlign::Right, VAlign::Centre);
            yOut.push_back({ys.ticks.labels[i], gfx::TextBox(at, ys.ticks.labels[i], fonts.tick,
                                                             HAlign::Right, VAlign::Centre)});
        }
        surface.polyline(
            std::vector<PointF>{
                {f.x, f.y}, {f.right(), f.y}, {f.right(), f.bottom()}, {f.x, f.bottom()}},
            frameStroke, true);
    };
    // Without a usable range nothing can be mapped. An empty frame is drawn, and the overflow flag
    // tells the caller, which WriteReportPlot turns into its Overflow result. The ticks, legend
    // and missing glyphs of the layout are not filled in.
    if (!finite) {
        surface.polyline(std::vector<PointF>{{frame.x, frame.y},
                                             {frame.right(), frame.y},
                                             {frame.right(), frame.bottom()},
                                             {frame.x, frame.bottom()}},
                         frameStroke, true);
        layout.overflow = true;
        return layout;
    }
    panel(frame, yTicks, yAxis, !options.residuals, layout.yTicks);
    if (options.residuals) panel(layout.residualFrame, rTicks, rAxis, true, layout.residualTicks);

    // Captions and title.
    const RectF& lowest = options.residuals ? layout.residualFrame : frame;
    paint.text({frame.x + frame.w / 2, H - pad},
               Caption(Cp437ToUtf8(m.abscissaLabel), xTicks.ticks.exponent), fonts.label,
               HAlign::Centre, VAlign::Bottom);
    // A copy, so that the shared label style stays horizontal.
    TextStyle vertical = fonts.label;
    vertical.vertical = true;
    paint.text({pad, frame.y + frame.h / 2},
               Caption(Cp437ToUtf8(m.ordinateLabel), yTicks.ticks.exponent), vertical,
               HAlign::Centre, VAlign::Top);
    if (options.residuals) {
        TextStyle small = fonts.tick;
        small.vertical = true;
        paint.text({pad, lowest.y + lowest.h / 2}, Caption("Residuum", rTicks.ticks.exponent),
                   small, HAlign::Centre, VAlign::Top);
    }
    // The title and constants are set from the top with the same steps that went into the top
    // margin. If one changes without the other, they run into the frame or leave a gap.
    double y = pad;
    if (hasTitle) {
        paint.text({frame.x + frame.w / 2, y}, title, fonts.title, HAlign::Centre, VAlign::Top);
        y += metrics.measure(title, fonts.title.size, true).height() + 0.4 * u;
    }
    if (!constants.empty()) {
        TextStyle caption = fonts.caption;
        caption.colour = kGrey;
        paint.text({frame.x + frame.w / 2, y}, constants, caption, HAlign::Centre, VAlign::Top);
    }

    // Curves, connections and points, cut to the frame.
    surface.clip(&frame);
    // Device positions of what was drawn, gathered so that the legend can look for a free place
    // afterwards.
    std::vector<PointF> pointPositions, curvePositions;
    const double markerR = 0.75 * u;
    for (const ModelSeries& s : m.series) {
        const Stroke curveStroke{SeriesColour(s.kind), line, SeriesDash(s.kind)};
        if (m.showsCurve()) {
            const CurveRuns runs = SampleCurve([&](double x) { return m.drawnCurve(s, x); },
                                               xAxis.from, xAxis.to, frame.w,
                                               [&](double x, double v) {
                                                   return std::pair{X(x), Y(v)};
                                               },
                                               frame.h, surface.raster() ? kRasterCurveStep : 2);
            // Each run is drawn by itself, so no line bridges the break between two runs.
            for (const auto& run : runs) {
                std::vector<PointF> points;
                for (auto [px, py] : run)
                    points.push_back({px, py});
                // Every eighth sample is enough to judge how much of a curve the legend would
                // hide.
                for (std::size_t i = 0; i < points.size(); i += 8)
                    curvePositions.push_back(points[i]);
                paint.clipped(points, frame, curveStroke);
            }
        }
        if (!m.showsPoints()) continue;
        std::vector<PointF> points;
        for (const ModelPoint& p : s.points)
            points.push_back({X(double(p.x)), Y(double(p.y))});
        // The connecting line is drawn before the markers, which therefore lie on top of it.
        if (m.connectsPoints())
            paint.clipped(points, frame, {SeriesColour(s.kind), line * 0.8, gfx::Dash::Solid});
        const Stroke markerStroke{SeriesColour(s.kind), line * 0.9, gfx::Dash::Solid};
        paint.markers(s.kind, points, markerR, frame, markerStroke);
        pointPositions.insert(pointPositions.end(), points.begin(), points.end());
    }
    // The clip is lifted before anything is drawn outside the main frame, such as the residual
    // panel.
    surface.clip(nullptr);

    if (options.residuals) {
        const RectF& rf = layout.residualFrame;
        surface.clip(&rf);
        // The residual axis is symmetric, so this line runs through the middle of the panel.
        const double zero = rAxis.map(0, rf.bottom(), -rf.h);
        surface.polyline(std::vector<PointF>{{rf.x, zero}, {rf.right(), zero}},
                         {kGrey, line * 0.8, gfx::Dash::Dashed});
        for (const ModelSeries& s : m.series) {
            const Stroke markerStroke{SeriesColour(s.kind), line * 0.9, gfx::Dash::Solid};
            std::vector<PointF> at;
            // Points without a residual are left out here, though they do appear in the main
            // frame.
            for (const ModelPoint& p : s.points)
                if (p.hasResidual)
                    at.push_back({Clamp(xAxis.map(double(p.x), rf.x, rf.w)),
                                  Clamp(rAxis.map(double(p.residual), rf.bottom(), -rf.h))});
            paint.markers(s.kind, at, markerR * 0.8, rf, markerStroke);
        }
        surface.clip(nullptr);
    }

    // The legend, where it covers least.
    const bool legend = m.parameterVar > 0 && !m.series.empty();
    if (legend) {
        const std::string name = "X" + std::to_string(m.parameterVar);
        std::vector<std::string> entries;
        double textW = 0;
        for (const ModelSeries& s : m.series) {
            entries.push_back(name + " = " + Cp437ToUtf8(s.parameterText));
            textW = std::max(textW, metrics.measure(entries.back(), fonts.legend.size).width);
        }
        const double rowH = metrics.measure("X", fonts.legend.size).height() * 1.25;
        const double sampleW = 4 * u;
        const RectF size{0, 0, 0.8 * u + sampleW + 0.8 * u + textW + 0.8 * u,
                         0.5 * u + rowH * double(entries.size()) + 0.5 * u};
        const double inset = 0.8 * u;
        // Candidate positions in order of preference: right, left, centre across, and top, bottom,
        // middle down.
        const double xs[3] = {frame.right() - inset - size.w, frame.x + inset,
                              frame.x + (frame.w - size.w) / 2};
        const double ys[3] = {frame.y + inset, frame.bottom() - inset - size.h,
                              frame.y + (frame.h - size.h) / 2};
        RectF best{};
        int bestCover = -1;
        for (int iy : {0, 1, 2})
            for (int ix : {0, 1, 2}) {
                // The very centre of the frame is not offered, which leaves eight places.
                if (ix == 2 && iy == 2) continue;
                const RectF box{xs[ix], ys[iy], size.w, size.h};
                const int cover = Covered(box, pointPositions, curvePositions);
                // The strict comparison lets the earlier candidate win a tie, so an empty plot has
                // its legend at the top right. The negative start value makes the first candidate
                // count.
                if (bestCover < 0 || cover < bestCover) {
                    best = box;
                    bestCover = cover;
                }
            }
        // A legend larger than the frame is left out altogether, and the layout then reports no
        // legend entries.
        if (best.w <= frame.w && best.h <= frame.h) {
            // The white ground hides whatever lies beneath, which is why the legend is drawn after
            // the data and its place chosen by cover.
            surface.fillRect(best, {1, 1, 1});
            surface.polyline(std::vector<PointF>{{best.x, best.y},
                                                 {best.right(), best.y},
                                                 {best.right(), best.bottom()},
                                                 {best.x, best.bottom()}},
                             {kGrid, gridStroke.width * 1.5, gfx::Dash::Solid}, true);
            // The entries were built in series order, so the same index finds the series. The
            // sample repeats what the plot shows: a line for curves, a marker at its middle for
            // points, or both.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const ModelSeries& s = m.series[i];
                const double cy = best.y + 0.5 * u + rowH * (double(i) + 0.5);
                const double x0 = best.x + 0.8 * u;
                if (m.showsCurve())
                    surface.polyline(std::vector<PointF>{{x0, cy}, {x0 + sampleW, cy}},
                                     {SeriesColour(s.kind), line, SeriesDash(s.kind)});
                if (m.showsPoints())
                    for (const auto& shape : MarkerShape(s.kind, {x0 + sampleW / 2, cy}, markerR))
                        surface.polyline(shape,
                                         {SeriesColour(s.kind), line * 0.9, gfx::Dash::Solid});
                paint.text({x0 + sampleW + 0.8 * u, cy}, entries[i], fonts.legend, HAlign::Left,
                           VAlign::Centre);
            }
            layout.legend = best;
            layout.legendEntries = entries;
        }
    }

    // Done at the end, since texts grows with each piece of text drawn.
    for (char32_t c : metrics.missing(paint.texts))
        AppendUtf8(layout.missingGlyphs, c);
    return layout;
}

// Chooses the format by the last extension, in any case of letters: "plot.PNG" is a PNG and
// "a.svg.pdf" a PDF. An unknown or absent extension gives no value.
std::optional<gfx::SurfaceFormat> PlotFileFormat(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory, so "out.v2/plot" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string ext(path.substr(dot + 1));
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "png") return gfx::SurfaceFormat::Png;
    if (ext == "svg") return gfx::SurfaceFormat::Svg;
    if (ext == "pdf") return gfx::SurfaceFormat::Pdf;
    return std::nullopt;
}

ReportFileResult WriteReportPlot(const PlotModel& model, gfx::SurfaceFormat format, double width,
                                 double height, const ReportOptions& options,
                                 const std::string& path) {
    ReportFileResult result;
    const std::unique_ptr<gfx::Surface> surface =
        gfx::MakeSurface(format, width, height, /*inBands=*/true);
    const ReportLayout layout = DrawReportPlot(model, *surface, options);
    // Copied before the outcomes are told apart, so that a failed encoding or file still reports
    // the missing glyphs.
    result.missingGlyphs = layout.missingGlyphs;
    if (layout.overflow) {
        result.kind = ReportFileResult::Kind::Overflow;
        return result;
    }
    // The whole picture is encoded in memory before the output file is opened, so a failed
    // encoding does not touch the path.
    const std::optional<std::string> bytes = surface->finish(result.encodeError);
    if (!bytes) {
        result.kind = ReportFileResult::Kind::Encode;
        return result;
    }
    sys::OutputFile file;
    // The steps run in this order and stop at the first failure. A short write counts as one, so
    // incomplete output is not committed, and the file's own error is handed to the caller.
    if (!file.open(path) || file.write(*bytes) != bytes->size() || !file.commit()) {
        result.kind = ReportFileResult::Kind::File;
        result.file = file.error();
    }
    return result;
}

} // namespace zor
