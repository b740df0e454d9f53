// One plot of 15 parameter values and 20 terms (about 30000 evaluations), and each printer
// dump of its 640x480 canvas, against hand-written long double code doing the same work;
// ratios at the end.
#include "graph/plot.h"
#include "graph/graph_format_edit.h"
#include "graph/printer_output.h"
#include "platform/gfx/display.h"
#include "state/program_state.h"

#include <benchmark/benchmark.h>

#include "null_ui.h"
#include "ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace zor;

namespace {

constexpr int Terms = 20;
constexpr int Parameters = 15;
constexpr int Samples = 101;
// DrawPlot against the hand-written curves (HornerCurves).
constexpr double kPlotGoal = 2.0;

// y = sum over t of a_t * X2 * X1^(t-1); X1 on the abscissa, X2 the parameter 1..15.
Real Coefficient(int t) {
    return Real(1) / Real(t * t);
}

class Confirm : public GraphFormatDialog {
  public:
    Result run(GraphFormat& f) override {
        f.constantText[0] = "v";
        f.constantText[1] = "p";
        for (int k = 0; k < Parameters; ++k)
            f.parameterText[std::size_t(k)] = std::to_string(k + 1);
        f.xFromText = "0";
        f.xToText = "1";
        f.xStepText = "0.1";
        f.yFromText = "0";
        f.yToText = "40";
        f.yStepText = "5";
        return Result::Ok;
    }
};

struct World {
    ProgramState state;
    bench::NullUi ui;
    explicit World(int records = 30, std::uint16_t mode = PlotCurveOnly) {
        DataTable& t = state.data.dataTable;
        t.Reset(3);
        for (int r = 1; r <= records; ++r) {
            t.TakeRecordSlot(r);
            t.setValue(r, 1, float((r % 10) / 10.0));
            t.setValue(r, 2, float(r % Parameters + 1));
            t.setValue(r, 3, float(r));
        }
        t.recordCount = records;
        t.variableCount = 3;
        t.dataValid = true;
        FunctionForm& form = state.form.workingForm;
        form[0] = "X3";
        form[1] = "X2";
        for (int t = 2; t <= Terms; ++t)
            form[std::size_t(t)] = "X2*X1^" + std::to_string(t - 1);
        state.form.termCount = Terms;
        for (int t = 1; t <= Terms; ++t)
            state.fit.fitResult.coefficients[std::size_t(t)] = Coefficient(t);
        state.fit.fitResult.computed = true;
        state.graph.plotMode = mode;
        GraphContext ctx = state.graphContext(ui);
        Confirm dialog;
        if (!EditGraphFormat(ctx, dialog)) std::fputs("format refused\n", stderr);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void DrawPlotBench(benchmark::State& s) {
    World& w = TheWorld();
    GraphContext ctx = w.state.graphContext(w.ui);
    gfx::Canvas canvas(gfx::AdapterMode::EgaVga);
    NoKeyboard keys;
    for (auto _ : s) {
        canvas.clear();
        const PlotOutcome outcome = DrawPlot(ctx, canvas, keys);
        benchmark::DoNotOptimize(outcome);
    }
    s.counters["evaluations"] = Parameters * Samples * Terms;
}

// The same curve values, computed directly with the library's power function.
void HandWrittenModel(benchmark::State& s) {
    for (auto _ : s) {
        Real total = 0;
        for (int p = 1; p <= Parameters; ++p) {
            Real xs = Real(0) - Real(1) / 100;
            for (int i = 0; i < Samples; ++i) {
                xs += Real(1) / 100;
                Real y = 0;
                for (int t = 1; t <= Terms; ++t)
                    y = Coefficient(t) * (Real(p) * std::pow(xs, Real(t - 1))) + y;
                total += y;
            }
        }
        benchmark::DoNotOptimize(total);
    }
}

// The same values with the powers by multiplication, as one would write it by hand.
// The start comes from a volatile, so that no call can be folded into another.
volatile int hornerStart = 0;
Real Horner() {
    Real total = Real(hornerStart);
    for (int p = 1; p <= Parameters; ++p) {
        Real xs = Real(0) - Real(1) / 100;
        for (int i = 0; i < Samples; ++i) {
            xs += Real(1) / 100;
            Real y = 0, power = 1;
            for (int t = 1; t <= Terms; ++t) {
                y = Coefficient(t) * (Real(p) * power) + y;
                power *= xs;
            }
            total += y;
        }
    }
    return total;
}

void HandWrittenHorner(benchmark::State& s) {
    for (auto _ : s)
        benchmark::DoNotOptimize(Horner());
}

// The floor of the plot: the curves as one would write them by hand, with the polynomial
// multiplied out (y = p * (a_1 + X1 * (a_2 + X1 * (...)))), two operations a term by Horner's
// rule, and drawn as the plot draws them: each sample through the plot's screen transformation
// and a line on the canvas to it.
struct HornerCurves {
    gfx::Canvas canvas{gfx::AdapterMode::EgaVga};
    PlotScale scale;
    HornerCurves() { scale = ComputePlotScale(TheWorld().state.graph.graphFormat, canvas); }
    void operator()() {
        canvas.clear();
        Real a[Terms + 1];
        for (int t = 1; t <= Terms; ++t)
            a[t] = Coefficient(t) + Real(hornerStart);
        for (int p = 1; p <= Parameters; ++p) {
            Real xs = Real(0) - Real(1) / 100;
            for (int i = 0; i < Samples; ++i) {
                xs += Real(1) / 100;
                Real y = a[Terms];
                for (int t = Terms - 1; t >= 1; --t)
                    y = y * xs + a[t];
                y *= Real(p);
                const int x = ScreenX(scale, xs), row = ScreenY(scale, y);
                if (i == 0)
                    canvas.moveTo(x, row);
                else
                    canvas.lineTo(x, row);
            }
        }
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
};

void HandWrittenCurves(benchmark::State& s) {
    HornerCurves curves;
    for (auto _ : s)
        curves();
}

gfx::Canvas& PlotCanvas() {
    static gfx::Canvas canvas = [] {
        gfx::Canvas c(gfx::AdapterMode::EgaVga);
        World& w = TheWorld();
        GraphContext ctx = w.state.graphContext(w.ui);
        NoKeyboard keys;
        DrawPlot(ctx, c, keys);
        return c;
    }();
    return canvas;
}

class CountingSink : public sys::ByteSink {
  public:
    bool write(std::string_view bytes) override {
        count += bytes.size();
        return true;
    }
    bool flush() override { return true; }
    std::size_t count = 0;
};

template <bool (*Dump)(gfx::Canvas&, sys::ByteSink&, Ui&)> void DumpBench(benchmark::State& s) {
    gfx::Canvas& canvas = PlotCanvas();
    bench::NullUi ui;
    for (auto _ : s) {
        CountingSink sink;
        Dump(canvas, sink, ui);
        benchmark::DoNotOptimize(sink.count);
    }
}

// The 9-needle bands packed straight from the pixel array.
void HandWrittenPacking(benchmark::State& s) {
    const gfx::Canvas& canvas = PlotCanvas();
    const auto& px = canvas.pixels();
    const int w = canvas.width(), h = canvas.height();
    std::string out;
    for (auto _ : s) {
        out.clear();
        for (int b = 0; b < h / 8; ++b)
            for (int x = 0; x < w; ++x) {
                unsigned byte = 0;
                for (int k = 0; k < 8; ++k)
                    if (px[std::size_t(8 * b + k) * w + x]) byte |= 0x80u >> k;
                out += char(byte);
            }
        benchmark::DoNotOptimize(out.data());
    }
}

// The canvas on each display, at 640 x 480 (a window of 80 x 30 cells of 8 x 16 pixels above
// its last row): the step between the finished plot and the terminal.
const gfx::PictureArea kVga{80, 30, 8, 16, true};

template <sys::PictureProtocol P> void DisplayBench(benchmark::State& s) {
    const gfx::Canvas& canvas = PlotCanvas();
    const auto display = gfx::MakeDisplay(P);
    std::size_t bytes = 0;
    for (auto _ : s) {
        const gfx::Picture picture = display->render(canvas, kVga);
        // Text displays: each cell's character in UTF-8 (braille takes three bytes).
        bytes = picture.bytes.size();
        for (char32_t c : picture.cells.chars)
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        benchmark::DoNotOptimize(bytes);
    }
    s.counters["bytes"] = double(bytes);
}

// One pass over the canvas's pixels, the least any display must do.
void HandWrittenScan(benchmark::State& s) {
    const gfx::Canvas& canvas = PlotCanvas();
    for (auto _ : s) {
        std::size_t lit = 0;
        for (std::uint8_t p : canvas.pixels())
            lit += p != 0;
        benchmark::DoNotOptimize(lit);
    }
}

// From the key that confirms the format to the picture's bytes: a plot of 250 records and 15
// parameter values with curves and points, drawn and encoded as sixel for xterm's 80 x 24.
void KeyToPicture250(benchmark::State& s) {
    static World world(250, PlotCurveAndPoints);
    GraphContext ctx = world.state.graphContext(world.ui);
    const auto display = gfx::MakeDisplay(sys::PictureProtocol::Sixel);
    const gfx::PictureArea xterm{80, 24, 6, 13, true};
    gfx::Canvas canvas(gfx::AdapterMode::EgaVga);
    NoKeyboard keys;
    for (auto _ : s) {
        canvas.clear();
        const PlotOutcome outcome = DrawPlot(ctx, canvas, keys);
        const gfx::Picture picture = display->render(canvas, xterm);
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(picture.bytes.data());
    }
}

} // namespace

BENCHMARK(DrawPlotBench)->Unit(benchmark::kMillisecond);
BENCHMARK(HandWrittenModel)->Unit(benchmark::kMillisecond);
BENCHMARK(HandWrittenHorner)->Unit(benchmark::kMillisecond);
BENCHMARK(HandWrittenCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(DumpBench<PrintNeedle9>)->Name("PrintNeedle9")->Unit(benchmark::kMillisecond);
BENCHMARK(DumpBench<PrintNeedle24>)->Name("PrintNeedle24")->Unit(benchmark::kMillisecond);
BENCHMARK(DumpBench<PrintLaser>)->Name("PrintLaser")->Unit(benchmark::kMillisecond);
BENCHMARK(HandWrittenPacking)->Unit(benchmark::kMillisecond);
BENCHMARK(DisplayBench<sys::PictureProtocol::Kitty>)->Name("Kitty")->Unit(benchmark::kMillisecond);
BENCHMARK(DisplayBench<sys::PictureProtocol::Sixel>)->Name("Sixel")->Unit(benchmark::kMillisecond);
BENCHMARK(DisplayBench<sys::PictureProtocol::Braille>)
    ->Name("Braille")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DisplayBench<sys::PictureProtocol::HalfBlocks>)
    ->Name("HalfBlocks")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HandWrittenScan)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyToPicture250)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    InitializeWithRepetitions(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& ns = reporter.nanoseconds;
    auto ratio = [&](const char* a, const char* b) {
        if (!ns.count(a) || !ns.count(b)) return;
        std::printf("%-14s / %-18s = %8.1f\n", a, b, ns.at(a) / ns.at(b));
    };
    std::puts("\nRatios (time of ZOR's code over the hand-written reference):");
    ratio("DrawPlotBench", "HandWrittenModel");
    ratio("DrawPlotBench", "HandWrittenHorner");
    ratio("DrawPlotBench", "HandWrittenCurves");
    ratio("PrintNeedle9", "HandWrittenPacking");
    ratio("PrintNeedle24", "HandWrittenPacking");
    ratio("PrintLaser", "HandWrittenPacking");
    for (const char* display : {"Kitty", "Sixel", "Braille", "HalfBlocks"})
        ratio(display, "HandWrittenScan");
    ratio("KeyToPicture250", "HandWrittenModel");
    // The goals, in the same run: each display under 10 ms, the whole plot under 100 ms.
    for (const char* display : {"Kitty", "Sixel", "Braille", "HalfBlocks"})
        if (ns.count(display))
            std::printf("%-14s %8.2f ms (goal 10 ms)\n", display, ns.at(display) / 1e6);
    if (ns.count("KeyToPicture250"))
        std::printf("%-14s %8.2f ms (goal 100 ms)\n", "KeyToPicture250",
                    ns.at("KeyToPicture250") / 1e6);
    std::puts("");
    World& w = TheWorld();
    GraphContext ctx = w.state.graphContext(w.ui);
    gfx::Canvas canvas(gfx::AdapterMode::EgaVga);
    NoKeyboard keys;
    HornerCurves curves;
    PrintGoal("plot 15 x 20, DrawPlot / Horner drawing lines",
              PairedRatio(
                  [&] {
                      canvas.clear();
                      benchmark::DoNotOptimize(DrawPlot(ctx, canvas, keys));
                  },
                  curves),
              kPlotGoal);
    benchmark::Shutdown();
    return 0;
}
