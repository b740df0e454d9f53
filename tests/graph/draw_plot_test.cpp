#include "graph/plot.h"

#include "graph_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>

namespace zor {
namespace {

using gfx::AdapterMode;
using gfx::Canvas;
using test::Edit;
using test::GraphWorld;
using PixelSet = std::set<std::pair<int, int>>;

PixelSet SetPixels(const Canvas& c) {
    PixelSet out;
    for (int y = 0; y <= c.maxY(); ++y)
        for (int x = 0; x <= c.maxX(); ++x)
            if (c.at(x, y) != 0) out.insert({x, y});
    return out;
}

PixelSet Union(const PixelSet& a, const PixelSet& b) {
    PixelSet u = a;
    u.insert(b.begin(), b.end());
    return u;
}

class CountingKeyboard : public PlotKeyboard {
  public:
    std::optional<int> poll() override {
        ++polls;
        if (polls == escapeAt) return KeyEscape;
        return std::nullopt;
    }
    int polls = 0;
    int escapeAt = -1;
};

// Ranges 0..10 and 0..12 with a single step, so the only grid lines are on the frame.
void PlainRanges(GraphFormat& f) {
    f.xFromText = "0";
    f.xToText = "10";
    f.xStepText = "10";
    f.yFromText = "0";
    f.yToText = "12";
    f.yStepText = "10";
}

// Curve y = X1 + X2 / 2 (the fitted coefficients). X2 is 1 for odd X1, with points at X3 = X1 + 3,
// and 2 for even X1, with points at X3 = X1 + 5.
void ParameterWorld(GraphWorld& w, std::vector<Text> parameters) {
    std::vector<std::vector<Real>> rows;
    for (int x = 1; x <= 6; ++x)
        rows.push_back({float(x), float(x % 2 ? 1 : 2), float(x % 2 ? x + 3 : x + 5)});
    w.setData(rows);
    w.setFit("X3", {{"X1", 1}, {"X2", 0.5L}});
    GraphContext ctx = w.context();
    test::ScriptedDialog dialog({Edit([&](GraphFormat& f) {
        PlainRanges(f);
        f.parameterText.fill("%");
        for (std::size_t i = 0; i < parameters.size(); ++i)
            f.parameterText[i] = parameters[i];
        if (parameters.empty()) f.constantText[1] = "1";
    })});
    ASSERT_TRUE(EditGraphFormat(ctx, dialog)) << w.ui.texts().size();
}

struct Drawn {
    PlotOutcome outcome;
    PixelSet pixels;
    PlotScale scale;
    int polls;
};

Drawn Draw(GraphWorld& w, std::uint16_t mode, int escapeAt = -1) {
    w.state.graph.plotMode = mode;
    Canvas c(AdapterMode::EgaVga);
    CountingKeyboard keys;
    keys.escapeAt = escapeAt;
    GraphContext ctx = w.context();
    const PlotOutcome outcome = DrawPlot(ctx, c, keys);
    return {outcome, SetPixels(c), ComputePlotScale(w.format(), c), keys.polls};
}

bool On(const Drawn& d, int x, int y) {
    return d.pixels.count({x, y}) > 0;
}

bool Plus(const Drawn& d, Real x, Real y) {
    const int X = ScreenX(d.scale, x), Y = ScreenY(d.scale, y);
    return On(d, X - 4, Y) && On(d, X, Y - 4) && !On(d, X - 4, Y - 4);
}
bool Cross(const Drawn& d, Real x, Real y) {
    const int X = ScreenX(d.scale, x), Y = ScreenY(d.scale, y);
    return On(d, X - 4, Y - 4) && On(d, X + 4, Y - 4) && !On(d, X - 4, Y);
}
bool CurveNear(const Drawn& d, Real x, Real y) {
    const int X = ScreenX(d.scale, x), Y = ScreenY(d.scale, y);
    return On(d, X, Y - 1) || On(d, X, Y) || On(d, X, Y + 1);
}

TEST(DrawPlot, PlotModesCombineCurvePointsAndConnections) {
    GraphWorld w;
    ParameterWorld(w, {});
    Drawn mode[5];
    for (std::uint16_t m = 0; m < 5; ++m) {
        mode[m] = Draw(w, m);
        EXPECT_EQ(mode[m].outcome, PlotOutcome{}) << m;
    }
    // One colour on a blank canvas: each picture is the union of what was drawn.
    EXPECT_EQ(mode[0].pixels, Union(mode[1].pixels, mode[2].pixels));
    EXPECT_EQ(mode[4].pixels, Union(mode[1].pixels, mode[3].pixels));
    EXPECT_NE(mode[3].pixels, mode[2].pixels);
    EXPECT_NE(mode[1].pixels, mode[0].pixels);

    // X2 = 1 selects the records with odd X1: (1,4), (3,6), (5,8).
    for (int m = 0; m < 5; ++m) {
        const bool points = m != 1, curve = m == 0 || m == 1 || m == 4, lines = m >= 3;
        for (int x : {1, 3, 5})
            EXPECT_EQ(Plus(mode[m], x, x + 3), points) << "mode " << m << " point " << x;
        EXPECT_FALSE(Plus(mode[m], 2, 7)) << "X2 = 2 is not shown";
        EXPECT_EQ(CurveNear(mode[m], 2.5L, 3), curve) << "mode " << m;
        // Between (1,4) and (3,6) lies (2,5) on the connection.
        EXPECT_EQ(CurveNear(mode[m], 2, 5), lines) << "mode " << m;
    }
    // Curve polls: one per tick on each axis and one per sample.
    EXPECT_EQ(mode[0].polls, 2 + 2 + 101);
    EXPECT_EQ(mode[2].polls, 2 + 2);
}

TEST(DrawPlot, EachParameterValueHasItsMarkerAndItsCurve) {
    GraphWorld w;
    ParameterWorld(w, {"1", "2"});
    ASSERT_EQ(w.format().parameterCount, 2);
    const Drawn d = Draw(w, PlotCurveAndPoints);
    EXPECT_EQ(d.outcome, PlotOutcome{});
    for (int x : {1, 3, 5}) {
        EXPECT_TRUE(Plus(d, x, x + 3)) << x;
        EXPECT_FALSE(Cross(d, x, x + 3)) << x;
    }
    for (int x : {2, 4, 6}) {
        EXPECT_TRUE(Cross(d, x, x + 5)) << x;
        EXPECT_FALSE(Plus(d, x, x + 5)) << x;
    }
    EXPECT_EQ(d.polls, 4 + 2 * 101);
}

TEST(DrawPlot, ConnectionsRestartForEveryParameterValue) {
    GraphWorld w;
    ParameterWorld(w, {"1", "2"});
    const Drawn d = Draw(w, PlotPointsConnected);
    EXPECT_TRUE(CurveNear(d, 2, 5)) << "(1,4) to (3,6)";
    EXPECT_TRUE(CurveNear(d, 3, 8)) << "(2,7) to (4,9)";
    // The last point of the first set, (5,8), is not joined to the first of the second, (2,7).
    EXPECT_FALSE(CurveNear(d, 3.5L, 7.5L));
}

TEST(DrawPlot, MatchingToleranceComesFromTheConstantsMagnitude) {
    struct Case {
        const char* constant;
        std::vector<float> values; // X2 of the records at X1 = 1, 3, 5, 7
        std::vector<bool> shown;
    } cases[] = {
        {"-2", {-2.0019f, -2.0021f, -1.9985f, -1.9975f}, {true, false, true, false}},
        {"2", {2.0019f, 2.0021f, 1.9985f, -2.0f}, {true, false, true, false}},
        {"0", {0.0f, 1e-30f, -0.0f, 0.001f}, {true, false, true, false}},
        {"%", {5, -5, 0, 1e9f}, {true, true, true, true}},
    };
    for (const auto& k : cases) {
        GraphWorld w;
        std::vector<std::vector<Real>> rows;
        for (int i = 0; i < 4; ++i)
            rows.push_back({float(2 * i + 1), k.values[std::size_t(i)], float(2 * i + 4)});
        w.setData(rows);
        w.setFit("X3", {{"X1", 1}, {"X2", 0}});
        GraphContext ctx = w.context();
        test::ScriptedDialog dialog({Edit([&](GraphFormat& f) {
            PlainRanges(f);
            f.constantText[1] = k.constant;
            f.yToText = "12";
        })});
        // "%" leaves a used variable without a value: refused, so set it after the check.
        if (std::string(k.constant) == "%") {
            test::ScriptedDialog ok({Edit([](GraphFormat& f) {
                PlainRanges(f);
                f.constantText[1] = "1";
                f.yToText = "12";
            })});
            ASSERT_TRUE(EditGraphFormat(ctx, ok));
            w.format().constantText[1] = "%";
        } else {
            ASSERT_TRUE(EditGraphFormat(ctx, dialog)) << k.constant;
        }
        const Drawn d = Draw(w, PlotPointsOnly);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Plus(d, 2 * i + 1, 2 * i + 4), k.shown[std::size_t(i)])
                << "constant " << k.constant << ", X2 = " << k.values[std::size_t(i)];
    }
}

TEST(DrawPlot, ErrorsEndThePlot) {
    {
        // A curve sample that cannot be evaluated ends the plot with its code.
        GraphWorld w;
        w.setData({{1, 1}, {2, 2}, {3, 3}});
        w.setFit("X2", {{"LN(X1)", 1}});
        GraphContext ctx = w.context();
        test::ScriptedDialog dialog({Edit([](GraphFormat& f) {
            PlainRanges(f);
            f.xFromText = "-1";
        })});
        ASSERT_TRUE(EditGraphFormat(ctx, dialog));
        VariableArray vars;
        ClearVariables(vars);
        vars[0] = -1;
        EvalError expected = 0;
        EvaluateExpression("LN(X1)", vars, expected);
        ASSERT_NE(expected, 0);
        const Drawn d = Draw(w, PlotCurveAndPoints);
        EXPECT_EQ(d.outcome, (PlotOutcome{PlotOutcome::Kind::EvalError, expected}));
        EXPECT_TRUE(Plus(d, 1, 1)) << "the points came before the curve";
        EXPECT_EQ(d.polls, 4) << "no sample completed";
    }
    {
        // A data point that cannot be evaluated is left out; the plot goes on.
        GraphWorld w;
        w.setData({{1, 4}, {2, -1}, {3, 9}});
        w.setFit("SQRT(X2)", {{"X1", 1}});
        GraphContext ctx = w.context();
        test::ScriptedDialog dialog({Edit(PlainRanges)});
        ASSERT_TRUE(EditGraphFormat(ctx, dialog));
        const Drawn d = Draw(w, PlotPointsConnected);
        EXPECT_EQ(d.outcome, PlotOutcome{});
        EXPECT_TRUE(Plus(d, 1, 2));
        EXPECT_TRUE(Plus(d, 3, 3));
        EXPECT_TRUE(CurveNear(d, 2, 2.5L)) << "the connection skips the bad record";
    }
    {
        // A curve value beyond the reals is an overflow.
        GraphWorld w;
        w.setData({{1, 1}, {2, 2}});
        w.setFit("X2", {{"X1", 1e4920L}});
        GraphContext ctx = w.context();
        test::ScriptedDialog dialog({Edit([](GraphFormat& f) {
            PlainRanges(f);
            f.xFromText = "1E10";
            f.xToText = "1E20";
            f.xStepText = "1E20";
        })});
        ASSERT_TRUE(EditGraphFormat(ctx, dialog));
        EXPECT_EQ(Draw(w, PlotCurveOnly).outcome.kind, PlotOutcome::Kind::Overflow);
        // So is a scale beyond them: a range of 2E4000 fits, 2E4932 does not.
        w.format().xFrom = -1.1E4932L;
        w.format().xTo = 1.1E4932L;
        const Drawn d = Draw(w, PlotCurveOnly);
        EXPECT_EQ(d.outcome.kind, PlotOutcome::Kind::Overflow);
        EXPECT_TRUE(d.pixels.empty()) << "nothing is drawn with a broken scale";
    }
}

// The terms are evaluated for all samples of a curve at once, yet the curve ends at its first
// sample where a term fails, after drawing and polling the samples before it, and leaves the
// variables as that sample's own evaluation does; where a sum has left the reals before the
// failing term, the overflow comes out instead.
TEST(DrawPlot, ACurveEndsAtItsFirstFailingSampleAsSampleBySample) {
    GraphWorld w;
    w.setData({{1, 1}, {2, 2}});
    w.setFit("X2", {{"X1^3", 0.5L}, {"LN(X1-0.5)", 1}});
    GraphContext ctx = w.context();
    test::ScriptedDialog dialog({Edit([](GraphFormat& f) {
        PlainRanges(f);
        f.xFromText = "1";
        f.xToText = "0";
        f.xStepText = "1";
    })});
    ASSERT_TRUE(EditGraphFormat(ctx, dialog));
    // The first failing sample, as the samples are accumulated from the start.
    const Real dx = (w.format().xTo - w.format().xFrom) / 100;
    Real xs = w.format().xFrom - dx;
    int failing = -1;
    EvalError code = 0;
    for (int i = 0; i <= 100 && failing < 0; ++i) {
        xs += dx;
        VariableArray vars;
        ClearVariables(vars);
        vars[0] = xs;
        EvaluateExpression("LN(X1-0.5)", vars, code);
        if (code != 0) failing = i;
    }
    ASSERT_GT(failing, 10);
    const int axisPolls = Draw(w, PlotPointsOnly).polls;
    const Drawn d = Draw(w, PlotCurveOnly);
    EXPECT_EQ(d.outcome, (PlotOutcome{PlotOutcome::Kind::EvalError, code}));
    EXPECT_EQ(d.polls, axisPolls + failing);
    EXPECT_EQ(std::memcmp(&w.state.VariableValues[0], &xs, 10), 0);
    EXPECT_TRUE(CurveNear(d, 1, 0.5L)) << "the first sample is drawn";

    w.setFit("X2", {{"X1*2", 1e4932L}, {"LN(X1-2)", 1}});
    EXPECT_EQ(Draw(w, PlotCurveOnly).outcome.kind, PlotOutcome::Kind::Overflow);
    w.setFit("X2", {{"LN(X1-2)", 1}, {"X1*2", 1e4932L}});
    EXPECT_EQ(Draw(w, PlotCurveOnly).outcome.kind, PlotOutcome::Kind::EvalError);
}

// The sums of the curve, formed for all samples at once and, where the terms allow, in runs of
// products of a common parameter, are those of the terms evaluated sample by sample: every
// bit, for every parameter value, with zero, negative and fractional abscissas.
TEST(DrawPlot, CurveSumsAreThoseOfTheTermsSampleBySample) {
    GraphWorld w;
    w.setData({{0, 1, 1}, {1, 2.5L, 2}});
    w.setFit("X3", {{"X2", 1.5L},
                    {"X2*X1", 0.5L},
                    {"X2*X1^2", -0.25L},
                    {"SIN(X1)", 2},
                    {"X2*X1^3", 0.125L},
                    {"X1^2", 3},
                    {"X2*X1^19", 1e-3L},
                    {"X2*X1^7", -7}});
    for (const char* from : {"0", "-1.3", "0.37"}) {
        GraphContext ctx = w.context();
        test::ScriptedDialog dialog({Edit([&](GraphFormat& f) {
            PlainRanges(f);
            f.xFromText = from;
            f.xToText = "2";
            f.xStepText = "1";
            f.parameterText.fill("%");
            f.parameterText[0] = "1";
            f.parameterText[1] = "2.5";
        })});
        ASSERT_TRUE(EditGraphFormat(ctx, dialog)) << from;
        ASSERT_EQ(w.format().parameterVar, 2);
        for (int p = 1; p <= 2; ++p) {
            const std::vector<CurveSample> samples = CurveSamples(ctx, p);
            ASSERT_EQ(samples.size(), 101u);
            const Real dx = (w.format().xTo - w.format().xFrom) / 100;
            Real xs = w.format().xFrom - dx;
            for (int i = 0; i <= 100; ++i) {
                xs += dx;
                VariableArray vars;
                ClearVariables(vars);
                vars[0] = xs;
                vars[1] = p == 1 ? Real(1) : Real(2.5L);
                Real y = 0;
                for (int t = 1; t <= w.state.form.termCount; ++t) {
                    EvalError error = 0;
                    const Real v =
                        EvaluateExpression(w.state.form.workingForm[std::size_t(t)], vars, error);
                    ASSERT_EQ(error, 0);
                    y = w.state.fit.fitResult.coefficients[std::size_t(t)] * v + y;
                }
                EXPECT_EQ(samples[std::size_t(i)].error, 0);
                EXPECT_EQ(std::memcmp(&samples[std::size_t(i)].y, &y, 10), 0)
                    << "from " << from << ", parameter " << p << ", sample " << i;
            }
        }
    }
}

// The model built for both renderers at once (a report on the screen, the classic canvas for
// the printer) holds what each alone would: the classic plot draws the same pixels and leaves
// the same variables, the report gets the same points with their residuals.
TEST(DrawPlot, OneModelServesBothRenderers) {
    GraphWorld w;
    ParameterWorld(w, {"1", "2"});
    for (std::uint16_t mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        w.state.graph.plotMode = mode;
        GraphContext ctx = w.context();
        const Drawn alone = Draw(w, mode);
        const VariableArray afterAlone = ctx.variables;

        ClearVariables(ctx.variables);
        const PlotModel both = BuildPlotModel(ctx, {.classic = true, .report = true});
        Canvas c(AdapterMode::EgaVga);
        NoKeyboard keys;
        EXPECT_EQ(DrawClassicPlot(both, c, keys, ctx.variables), PlotOutcome{});
        EXPECT_EQ(SetPixels(c), alone.pixels);
        for (std::size_t j = 0; j < afterAlone.size(); ++j) // the 80 bits, not the padding
            EXPECT_EQ(std::memcmp(&ctx.variables[j], &afterAlone[j], 10), 0) << "X" << j + 1;

        const PlotModel report = BuildPlotModel(ctx);
        ASSERT_EQ(report.series.size(), both.series.size());
        for (std::size_t k = 0; k < both.series.size(); ++k) {
            const auto& a = report.series[k].points;
            const auto& b = both.series[k].points;
            ASSERT_EQ(a.size(), b.size()) << k;
            ASSERT_EQ(a.size(), 3u) << "each parameter value matches three records";
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].x, b[i].x);
                EXPECT_EQ(a[i].y, b[i].y);
                EXPECT_EQ(a[i].hasResidual, b[i].hasResidual);
                EXPECT_EQ(a[i].residual, b[i].residual);
            }
        }
    }
}

TEST(DrawPlot, EscapeEndsAtTheNextPoll) {
    GraphWorld w;
    ParameterWorld(w, {"1", "2"});
    const Drawn full = Draw(w, PlotCurveAndPoints);
    const Drawn stopped = Draw(w, PlotCurveAndPoints, 4 + 101 + 1);
    EXPECT_EQ(stopped.outcome.kind, PlotOutcome::Kind::Escape);
    EXPECT_EQ(stopped.polls, 4 + 101 + 1);
    EXPECT_TRUE(Cross(stopped, 2, 7)) << "the second set's points are drawn before its curve";
    EXPECT_NE(stopped.pixels, full.pixels);
    EXPECT_EQ(Draw(w, PlotCurveAndPoints, 1).outcome.kind, PlotOutcome::Kind::Escape);
}

TEST(DrawPlot, CaptionsAndTitleSitWhereTheLayoutPutsThem) {
    GraphWorld w;
    ParameterWorld(w, {});
    w.format().title = "T";
    w.format().abscissaLabel = "A";
    w.format().ordinateLabel = "O";
    w.state.graph.plotMode = PlotPointsOnly;
    Canvas c(AdapterMode::EgaVga);
    NoKeyboard keys;
    GraphContext ctx = w.context();
    ASSERT_EQ(DrawPlot(ctx, c, keys), PlotOutcome{});
    auto expectText = [&](const char* text, int x, int y, gfx::TextDirection dir, int mag) {
        Canvas e(AdapterMode::EgaVga);
        e.setTextLayout(dir, mag);
        e.setTextAlign(gfx::HorizontalJustify::Centre, gfx::VerticalJustify::Centre);
        e.drawTextAt(x, y, text);
        for (const auto& p : SetPixels(e))
            EXPECT_EQ(c.at(p.first, p.second), 15) << text;
    };
    expectText("O", 20, 199, gfx::TextDirection::Vertical, 1);
    expectText("A", 269, 469, gfx::TextDirection::Horizontal, 1);
    expectText("T", 269, 20, gfx::TextDirection::Horizontal, 2);
}

} // namespace
} // namespace zor
