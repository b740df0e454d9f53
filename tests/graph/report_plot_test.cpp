// The report style: ticks, sampling, and the pictures in every format, checked on what a
// reader of the files sees (XML, PDF text, pixels) and on the boxes the layout reports.
#include "data/reader.h"
#include "fit/fit.h"
#include "graph/graph_file.h"
#include "graph/plot_model.h"
#include "graph/report_cells.h"
#include "graph/report_plot.h"
#include "graph_fixture.h"
#include "results/form_result_files.h"
#include "state/program_state.h"
#include "support/command_output.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace zor {
namespace {

// The package files, the graph fixture and the golden picture are all found below this directory,
// whatever the working directory of the test run.
const std::string kSource = ZOR_SOURCE_DIR;

// One range with the greatest number of ticks allowed. A label times ten to the power of exponent
// is the tick's value: "3" with exponent 6 is 3e6, "400" with exponent -6 is 0.0004.
struct TickCase {
    double from, to;
    int most;
    std::vector<std::string> labels;
    int exponent;
};

TEST(RoundTicks, RoundStepsAndShortestLabels) {
    // The limit decides the step: 0 to 1 with five ticks takes 0.25, because 0.2 would need six.
    // From 2390.75 to 2391.25 with three ticks the step is 0.2, because 0.1 would give five. The
    // reversed range 10 to 0 still yields ascending ticks.
    const TickCase cases[] = {
        {0, 10, 6, {"0", "2", "4", "6", "8", "10"}, 0},
        {0, 1, 5, {"0.00", "0.25", "0.50", "0.75", "1.00"}, 0},
        {-3.785082, 20.23956, 6, {"0", "5", "10", "15", "20"}, 0},
        {10, 0, 3, {"0", "5", "10"}, 0},
        {0, 3e6, 4, {"0", "1", "2", "3"}, 6},
        {0, 0.0004, 5, {"0", "100", "200", "300", "400"}, -6},
        {2390.75, 2391.25, 3, {"2390.8", "2391.0", "2391.2"}, 0},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        const AxisTicks t = RoundTicks(c.from, c.to, c.most);
        EXPECT_EQ(t.labels, c.labels);
        EXPECT_EQ(t.exponent, c.exponent);
    }
}

TEST(RoundTicks, StepsAreRoundAndStayInTheRange) {
    // The fixed seed repeats the same ranges on every run with the same C library, so a failure
    // can be reproduced.
    std::srand(7);
    for (int i = 0; i < 500; ++i) {
        const double a = (std::rand() % 20001 - 10000) * std::pow(10.0, std::rand() % 13 - 6);
        // Spans down to a ten-thousandth of the values: the steps stay exact to the test's
        // precision.
        const double b = a + (std::fabs(a) + 1) * (std::rand() % 1000 + 1) *
                                 std::pow(10.0, -(std::rand() % 5) - 3);
        const int most = 2 + std::rand() % 10;
        const AxisTicks t = RoundTicks(a, b, most);
        SCOPED_TRACE(std::to_string(a) + ".." + std::to_string(b));
        ASSERT_GE(t.values.size(), 1u);
        EXPECT_LE(int(t.values.size()), most);
        for (double v : t.values) {
            EXPECT_GE(v, a - (b - a) * 1e-9);
            EXPECT_LE(v, b + (b - a) * 1e-9);
        }
        // A small limit can leave a single round value in the range. There is then no step to
        // measure, and values[1] would not exist.
        if (t.values.size() < 2) continue;
        const double step = t.values[1] - t.values[0];
        // Scales the step to its leading digits: 250 has a logarithm of about 2.4, the floor is 2,
        // and 250 / 100 gives 2.5. The 1e-9 helps steps that rounding leaves just below a power of
        // ten: without it 0.0999999999999 would floor to -2 and give a mantissa near 10 instead of
        // 1.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                    std::fabs(mantissa - 2.5) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
            << step;
        // Labels with too few decimals would show two neighbouring ticks as the same number.
        for (std::size_t k = 1; k < t.labels.size(); ++k)
            EXPECT_NE(t.labels[k], t.labels[k - 1]);
    }
}

TEST(TypedTicks, FollowTheTypedStepLikeTheClassicPlot) {
    // Ticks start at the lower end and stop before they pass the upper one: 9 + 3 is beyond 10, so
    // the end itself gets none.
    EXPECT_EQ(TypedTicks(0, 10, 3).labels, (std::vector<std::string>{"0", "3", "6", "9"}));
    // Ten steps of 0.1 and the start make eleven ticks; rounding in the step must not cost the one
    // at 1.
    EXPECT_EQ(TypedTicks(0, 1, 0.1).labels.size(), 11u);
    // A step of zero, a negative step or a reversed range gives a single tick at the start.
    // RoundTicks differs here: it fills a reversed range with ticks.
    EXPECT_EQ(TypedTicks(0, 10, 0).values, std::vector<double>{0});
    EXPECT_EQ(TypedTicks(0, 10, -1).values, std::vector<double>{0});
    EXPECT_EQ(TypedTicks(10, 0, 1).values, std::vector<double>{10});
}

// Device = x * 1000 across, y * 100 down.
std::pair<double, double> Device(double x, double y) {
    // The minus sign makes larger values lie higher, since device ordinates grow downwards.
    return {x * 1000, -y * 100};
}

TEST(SampleCurve, FollowsAFastSineWithinAQuarterPixel) {
    // 28 periods over 1000 device units make one period about 36 units long, with an amplitude of
    // 100.
    const auto f = [](double x) -> std::optional<double> { return std::sin(2 * M_PI * 28 * x); };
    for (const double step : {2.0, 8.0}) {
        SCOPED_TRACE(step);
        const CurveRuns runs = SampleCurve(f, 0, 1, 1000, Device, 1000, step);
        ASSERT_EQ(runs.size(), 1u);
        const auto& run = runs[0];
        for (std::size_t i = 1; i < run.size(); ++i) {
            const double x0 = run[i - 1].first / 1000, x1 = run[i].first / 1000;
            EXPECT_LE(run[i].first - run[i - 1].first, step + 1e-9);
            // Compares the curve halfway between two neighbouring points with the middle of the
            // straight line that joins them. Points spaced evenly at the full step would miss by
            // about 24 units at a crest for step 8, and by about 1.5 for step 2, so passing needs
            // extra points where the curve bends.
            const double mid = -*f((x0 + x1) / 2) * 100;
            EXPECT_NEAR(mid, (run[i - 1].second + run[i].second) / 2, 0.3) << x0;
        }
    }
}

TEST(SampleCurve, BreaksAtPolesAndWhereTheFunctionHasNoValue) {
    struct Case {
        const char* name;
        std::function<std::optional<double>(double)> f;
        std::size_t runs;
    };
    const Case cases[] = {
        {"tan", [](double x) -> std::optional<double> { return std::tan(x * 3); }, 2},
        {"1/(x-0.5)", [](double x) -> std::optional<double> { return 1 / (x - 0.5); }, 2},
        {"error in 0.4..0.6",
         [](double x) -> std::optional<double> {
             if (x > 0.4 && x < 0.6) return std::nullopt;
             return x;
         },
         2},
        {"no value", [](double) -> std::optional<double> { return std::nullopt; }, 0},
        {"steep but continuous", [](double x) -> std::optional<double> { return 50 * x; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CurveRuns runs = SampleCurve(c.f, 0, 1, 1000, Device, 400);
        EXPECT_EQ(runs.size(), c.runs);
    }
}

// The package's steel rods with the graph file of the golden classic picture: three curves
// of the parameter X2, each with its points.
class ReportPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            ReadNamedDataFile(state.data, state.formatEntered, ui, kSource + "/package/DEMO2"));
        ASSERT_TRUE(LoadFormFile(state.form, ui, kSource + "/package/DEMO2.ZOR"));
        // The copy belongs between the load and the fit. Made earlier, it would hold the form as
        // it stood before the file was read.
        state.form.workingForm = state.form.enteredForm;
        ASSERT_EQ(ComputeFit(state.fitContext(ui)), 0);
        std::vector<Text> fields;
        std::string problem;
        ASSERT_TRUE(ReadGraphFile(kSource + "/tests/graph/fixtures/DEMO2.graph", fields, problem));
        // The texts of the graph file enter through the dialog, field i of the file into field i
        // of the format, so they take the same way as typed input.
        test::ScriptedDialog dialog({test::Edit([&](GraphFormat& f) {
            for (int i = 0; i < GraphFieldCount; ++i)
                f.field(i) = fields[std::size_t(i)];
        })});
        GraphContext ctx = state.graphContext(ui);
        ASSERT_TRUE(EditGraphFormat(ctx, dialog));
        state.graph.plotMode = PlotCurveAndPoints;
    }
    // Builds a new model from the current state at each call, so a test can change state.graph
    // first and then draw the result.
    PlotModel model() { return BuildPlotModel(state.graphContext(ui)); }

    ProgramState state;
    test::RecordingUi ui;
    test::TempDir dir;
};

// Edges count as inside, and slack absorbs rounding in the coordinates. A rectangle of width and
// height 0 tests a single point.
bool Inside(const gfx::RectF& inner, const gfx::RectF& outer, double slack = 0.01) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}

TEST_F(ReportPicture, ModelHoldsTheMatchedPointsAndTheirResiduals) {
    const PlotModel m = model();
    ASSERT_EQ(m.series.size(), 3u);
    EXPECT_TRUE(m.rangesTyped) << "the graph file's ranges are not the data's defaults";
    std::size_t points = 0;
    for (const ModelSeries& s : m.series) {
        ASSERT_TRUE(s.parameter);
        points += s.points.size();
        for (const ModelPoint& p : s.points) {
            ASSERT_TRUE(p.hasResidual);
            // The residual is the measured value minus the calculated one, so subtracting it from
            // y must lead back to the curve at the same x.
            EXPECT_NEAR(double(p.y - p.residual), double(*m.curve(s, p.x)), 1e-12);
        }
    }
    // The series together must account for all records; one that matched no parameter value would
    // be missing from the sum.
    EXPECT_EQ(points, std::size_t(state.data.dataTable.recordCount));
}

// A table read with --max-records 0 is drawn whole, as the classic picture draws it.
TEST(ReportModel, HoldsEveryRecordBeyondTheOldLimit) {
    test::GraphWorld w;
    std::vector<std::vector<Real>> rows;
    for (int r = 0; r < 3 * MaxRecords; ++r)
        rows.push_back({Real(r), 2 * Real(r) + 1});
    w.setData(rows);
    // The fit is 1 + 2 * X1, which the records meet exactly. Without a parameter they all belong
    // to one series.
    w.setFit("X2", {{"1", 1}, {"X1", 2}});
    GraphContext ctx = w.context();
    test::ScriptedDialog dialog({test::Ok()});
    ASSERT_TRUE(EditGraphFormat(ctx, dialog));
    const PlotModel m = BuildPlotModel(w.context());
    ASSERT_EQ(m.series.size(), 1u);
    ASSERT_EQ(m.series[0].points.size(), rows.size());
    // The last record, with x = 3 * MaxRecords - 1, shows that the end of the table was kept and
    // not merely the right number of points.
    EXPECT_EQ(double(m.series[0].points.back().x), double(rows.back()[0]));
}

TEST_F(ReportPicture, SvgIsXmlWithTextLabelsThatNeitherOverlapNorLeaveTheFrame) {
    for (const bool residuals : {false, true}) {
        SCOPED_TRACE(residuals ? "with residuals" : "without");
        const std::unique_ptr<gfx::Surface> svg = gfx::MakeSvgSurface(480, 360);
        const ReportLayout layout = DrawReportPlot(model(), *svg, {residuals});
        std::string error;
        const std::string bytes = *svg->finish(error);
        const std::string path = dir.write("plot.svg", bytes);
        // A real XML parser reads the file. If it is not well formed, the parser's message
        // replaces "ok" and, through 2>&1, appears in the failed comparison.
        EXPECT_EQ(test::CommandOutput("/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as "
                                      "e; e.parse(sys.argv[1]); print(\"ok\")' " +
                                      path + " 2>&1"),
                  "ok\n");
        // Looks for each label as the whole content of a text element. A label drawn as outlines
        // or split over several elements would not be found.
        for (const char* text : {"Wärmeausdehnung von Stahlstäben", "X2 = 1", "X2 = 2", "X2 = 3"})
            EXPECT_NE(bytes.find(std::string(">") + text + "</text>"), std::string::npos) << text;
        EXPECT_NE(bytes.find("font-family=\"DejaVu Sans\""), std::string::npos);

        std::vector<gfx::RectF> boxes;
        // The boxes of all axes go into one list, so labels of different axes are checked against
        // each other too, such as those that meet at the corner of the frame.
        for (const auto* labels : {&layout.xTicks, &layout.yTicks, &layout.residualTicks})
            for (const auto& label : *labels) {
                boxes.push_back(label.box);
                EXPECT_NE(bytes.find(">" + label.text + "</text>"), std::string::npos);
            }
        ASSERT_GE(layout.xTicks.size(), 3u);
        ASSERT_GE(layout.yTicks.size(), 3u);
        EXPECT_EQ(!layout.residualTicks.empty(), residuals);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(Inside(boxes[i], {0, 0, 480, 360}));
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].overlaps(boxes[j])) << i << " " << j;
        }
        EXPECT_TRUE(Inside(layout.legend, layout.frame));

        // Everything drawn inside a clip group lies inside its clip rectangle.
        const std::regex group("<clipPath id=\"[^\"]+\"><rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" "
                               "width=\"([0-9.]+)\" height=\"([0-9.]+)\"/></clipPath>\\n<g[^>]*>"
                               "([^]*?)</g>");
        const std::regex coordinate("(-?[0-9.]+),(-?[0-9.]+)[ \"]");
        int groups = 0, points = 0;
        // A default-constructed iterator marks the end of any search, so the inner loop over the
        // coordinates can use the same end.
        for (std::sregex_iterator g(bytes.begin(), bytes.end(), group), end; g != end; ++g) {
            ++groups;
            const gfx::RectF clip{std::stod((*g)[1]), std::stod((*g)[2]), std::stod((*g)[3]),
                                  std::stod((*g)[4])};
            // The body needs a string of its own: the iterator below refers to its characters, and
            // a temporary would be gone before the loop ran.
            const std::string body = (*g)[5];
            for (std::sregex_iterator c(body.begin(), body.end(), coordinate); c != end; ++c) {
                ++points;
                EXPECT_TRUE(Inside({std::stod((*c)[1]), std::stod((*c)[2]), 0, 0}, clip))
                    << (*c)[0];
            }
        }
        // The residual panel has a clip group of its own beside that of the main plot.
        EXPECT_EQ(groups, residuals ? 2 : 1);
        // Guards the loops above: if the patterns matched nothing, they would pass without
        // checking a single point.
        EXPECT_GT(points, 500);
    }
}

// Texts that XML gives a meaning: escaped, and read back as they were typed.
TEST_F(ReportPicture, SvgEscapesWhatXmlReserves) {
    state.graph.graphFormat.title = "a < b & \"c\" > d";
    const std::unique_ptr<gfx::Surface> svg = gfx::MakeSvgSurface(400, 300);
    DrawReportPlot(model(), *svg, {});
    std::string error;
    const std::string path = dir.write("t.svg", *svg->finish(error));
    // The parser undoes the escapes, so the text must come back exactly as the title was set. The
    // title is picked out as the first text that starts with "a ".
    EXPECT_EQ(test::CommandOutput("/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as e; "
                                  "t = e.parse(sys.argv[1]); print([x.text for x in t.iter() if "
                                  "x.text and x.text.startswith(\"a \")][0])' " +
                                  path + " 2>&1"),
              "a < b & \"c\" > d\n");
}

TEST_F(ReportPicture, CurvesFarOutsideTheRangeStayInTheFrame) {
    // The ordinate cut to a sliver of what the curves span.
    GraphFormat& f = state.graph.graphFormat;
    f.yFrom = 1;
    f.yTo = 1.1;
    f.xFrom = -1000;
    const std::unique_ptr<gfx::Surface> svg = gfx::MakeSvgSurface(400, 300);
    const ReportLayout layout = DrawReportPlot(model(), *svg, {});
    std::string error;
    const std::string bytes = *svg->finish(error);
    // Selects the polylines by one curve colour, so frame and tick lines in other colours are left
    // out.
    const std::regex line("<polyline points=\"([^\"]+)\"[^>]*stroke=\"#0072b2\"");
    int lines = 0;
    for (std::sregex_iterator l(bytes.begin(), bytes.end(), line), end; l != end; ++l) {
        ++lines;
        std::istringstream in((*l)[1]);
        for (std::string pair; in >> pair;) {
            // For a pair such as "12.5,30", stod stops at the comma and gives 12.5; the part after
            // the comma gives 30.
            const double x = std::stod(pair), y = std::stod(pair.substr(pair.find(',') + 1));
            EXPECT_TRUE(Inside({x, y, 0, 0}, layout.frame)) << pair;
        }
    }
    EXPECT_GT(lines, 0);
}

// A typed step that gives thousands of ticks: every tick drawn, only as many labelled as fit.
TEST_F(ReportPicture, TypedStepsWithThousandsOfTicksLabelSome) {
    GraphFormat& f = state.graph.graphFormat;
    // 5000 steps make about 5001 ticks on an axis that has room for fewer than 20 labels.
    f.xStep = (f.xTo - f.xFrom) / 5000;
    f.xStepText = "0.028";
    const PlotModel m = model();
    ASSERT_TRUE(m.rangesTyped);
    const std::unique_ptr<gfx::Surface> svg = gfx::MakeSvgSurface(480, 360);
    const ReportLayout layout = DrawReportPlot(m, *svg, {});
    ASSERT_GE(layout.xTicks.size(), 2u);
    EXPECT_LT(layout.xTicks.size(), 20u);
    for (std::size_t i = 1; i < layout.xTicks.size(); ++i)
        EXPECT_FALSE(layout.xTicks[i].box.overlaps(layout.xTicks[i - 1].box));
    // The same model must also get through the text cells in both modes, where there is far less
    // room than one column per tick.
    for (const bool braille : {true, false}) {
        const gfx::CellPicture cells = ReportCells(m, 80, 24, braille);
        EXPECT_EQ(cells.columns, 80);
    }
}

TEST_F(ReportPicture, LegendAvoidsTheData) {
    const std::unique_ptr<gfx::Surface> svg = gfx::MakeSvgSurface(480, 360);
    const PlotModel m = model();
    const ReportLayout layout = DrawReportPlot(m, *svg, {});
    // A legend without width would overlap nothing and let the check below pass for no reason.
    ASSERT_GT(layout.legend.w, 0);
    EXPECT_EQ(layout.legendEntries, (std::vector<std::string>{"X2 = 1", "X2 = 2", "X2 = 3"}));
    // X and Y repeat the linear mapping from data to the frame. Y counts up from the bottom edge:
    // yFrom falls on bottom(), yTo on bottom() - h, the top.
    const auto X = [&](double x) {
        return layout.frame.x + (x - double(m.xFrom)) / double(m.xTo - m.xFrom) * layout.frame.w;
    };
    const auto Y = [&](double y) {
        return layout.frame.bottom() -
               (y - double(m.yFrom)) / double(m.yTo - m.yFrom) * layout.frame.h;
    };
    // Each point stands for a square of 6 by 6 units around its centre, so the legend has to keep
    // clear of the symbol and not just of the exact position.
    for (const ModelSeries& s : m.series)
        for (const ModelPoint& p : s.points)
            EXPECT_FALSE(layout.legend.overlaps({X(double(p.x)) - 3, Y(double(p.y)) - 3, 6, 6}));
}

TEST_F(ReportPicture, PdfIsCleanAndItsTextCanBeExtracted) {
    // The shell returns 0 only if both tools are found; otherwise the test is skipped, not failed.
    if (std::system("command -v qpdf >/dev/null && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "qpdf or pdftotext is missing";
    const std::string path = dir.file("plot.pdf");
    // The residual panel is switched on here, which is why its caption "Residuum" is among the
    // labels expected below.
    const ReportFileResult written =
        WriteReportPlot(model(), gfx::SurfaceFormat::Pdf, 480, 360, {true}, path);
    ASSERT_EQ(written.kind, ReportFileResult::Kind::Written);
    EXPECT_NE(test::CommandOutput("qpdf --check " + path + " 2>&1").find("No syntax or stream"),
              std::string::npos);
    const std::string text = test::CommandOutput("pdftotext " + path + " - 2>&1");
    for (const char* label :
         {"Wärmeausdehnung von Stahlstäben", "X2 = 1", "X2 = 3", "Residuum", "Temperatur in °C"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in\n" << text;
}

// Anti-aliasing differs between Cairo versions: compared are the mean grey values of
// 16 x 16 blocks, each within a tolerance, and the blocks that hold a colour.
TEST_F(ReportPicture, PngMatchesTheGoldenPictureInStructure) {
    const std::string golden = kSource + "/tests/graph/golden/DEMO2-report.png";
    const std::string path = dir.file("plot.png");
    ASSERT_EQ(WriteReportPlot(model(), gfx::SurfaceFormat::Png, 800, 600, {}, path).kind,
              ReportFileResult::Kind::Written);
    // With ZOR_RECORD_GOLDEN=1 the new picture replaces the golden one before the comparison,
    // which then compares it with itself. Look at the picture before keeping it.
    if (const char* record = std::getenv("ZOR_RECORD_GOLDEN"); record && *record == '1')
        test::WriteFile(golden, test::ReadFile(path));
    const std::optional<gfx::RgbImage> want = gfx::ReadRgbPng(golden);
    const std::optional<gfx::RgbImage> got = gfx::ReadRgbPng(path);
    ASSERT_TRUE(want && got);
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->height, want->height);
    int differing = 0;
    // Only whole blocks are compared: 800 x 600 pixels give 50 x 37 of them, and the last 8 pixel
    // rows are left out.
    for (int by = 0; by + 16 <= got->height; by += 16)
        for (int bx = 0; bx + 16 <= got->width; bx += 16) {
            double a = 0, b = 0;
            bool colourA = false, colourB = false;
            for (int y = by; y < by + 16; ++y)
                for (int x = bx; x < bx + 16; ++x) {
                    const std::size_t i = (std::size_t(y) * got->width + std::size_t(x)) * 3;
                    const auto* p = &got->rgb[i];
                    const auto* q = &want->rgb[i];
                    a += p[0] + p[1] + p[2];
                    b += q[0] + q[1] + q[2];
                    // In a grey pixel red and blue are equal. A colour such as #0072b2 has red 0
                    // and blue 178 and is well over the limit of 80.
                    colourA = colourA || std::abs(p[0] - p[2]) > 80;
                    colourB = colourB || std::abs(q[0] - q[2]) > 80;
                }
            // The division gives the mean difference per channel, from 0 to 255. A black line one
            // pixel wide that crosses a white block changes 16 * 3 * 255 = 12240, a mean of about
            // 16, so losing it counts as a difference.
            if (std::fabs(a - b) / (16 * 16 * 3) > 12 || colourA != colourB) ++differing;
        }
    EXPECT_LE(differing, 6) << "blocks differ from " << golden;
}

// A file drawn in bands (six of them here) is the picture drawn at once: no seam, nothing
// shifted; anti-aliasing may differ in a few pixels, slightly.
TEST_F(ReportPicture, PngInBandsIsThePictureDrawnAtOnce) {
    const int w = 2000, h = 1500;
    const auto whole = gfx::MakeSurface(gfx::SurfaceFormat::Png, w, h);
    DrawReportPlot(model(), *whole);
    const std::optional<gfx::RgbImage> want = whole->image();
    ASSERT_TRUE(want);
    const auto banded = gfx::MakeSurface(gfx::SurfaceFormat::Png, w, h, /*inBands=*/true);
    DrawReportPlot(model(), *banded);
    // The banded surface is asked for its image before finish, so both ways to its pixels are
    // compared with the whole picture.
    const std::optional<gfx::RgbImage> shown = banded->image();
    std::string error;
    const std::optional<std::string> png = banded->finish(error);
    ASSERT_TRUE(png) << error;
    const std::optional<gfx::RgbImage> file = gfx::ReadRgbPng(dir.write("b.png", *png));
    for (const auto& [name, got] : {std::pair{"file", file}, std::pair{"image", shown}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(got);
        // The sizes must agree first, because the loop below uses one index for both pixel arrays.
        ASSERT_EQ(got->width, w);
        ASSERT_EQ(got->height, h);
        int differing = 0, largest = 0;
        for (std::size_t i = 0; i < got->rgb.size(); ++i)
            if (const int d = std::abs(got->rgb[i] - want->rgb[i]); d > 0) {
                ++differing;
                largest = std::max(largest, d);
            }
        // The count is of channel values, three per pixel: at most 3000 of 9 million may differ at
        // all, and none by more than 96.
        EXPECT_LE(differing, w * h / 1000);
        EXPECT_LE(largest, 96);
    }
}

TEST(ReportFont, MissingGlyphsAreNamedOnce) {
    const gfx::FontMetrics& font = gfx::FontMetrics::Shared();
    // An empty result means that the font has a glyph for each of these characters.
    EXPECT_EQ(font.missing("Größe Δσµ Ω ± ² °"), U"");
    // U+E000 lies in the private use area and occurs twice in the text but is reported once.
    EXPECT_EQ(font.missing("a\uE000b\uE000"), U"\uE000");
}

TEST(PlotFileFormat, ByExtension) {
    // Upper and lower case count the same, and a dot in a directory name does not disturb the
    // extension.
    EXPECT_EQ(PlotFileFormat("a.png"), gfx::SurfaceFormat::Png);
    EXPECT_EQ(PlotFileFormat("dir.x/A.SVG"), gfx::SurfaceFormat::Svg);
    EXPECT_EQ(PlotFileFormat("b.pdf"), gfx::SurfaceFormat::Pdf);
    // Only what follows the last dot of the file name decides: "png" has no dot, in "dir.png/file"
    // the dot belongs to the directory, and "a.png.txt" ends in txt.
    for (const char* other : {"a.jpg", "png", "dir.png/file", "a.png.txt", ""})
        EXPECT_FALSE(PlotFileFormat(other)) << other;
}

} // namespace
} // namespace zor
