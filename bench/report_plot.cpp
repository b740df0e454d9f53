// The report style against gnuplot drawing the same 15 curves and 250 points from a data
// file: zorfit --plot as a whole process against gnuplot's pngcairo (1600x1200), svg and
// pdfcairo terminals; zorfit's peak memory for the report PNG against the classic plot; and in
// zor's own code the key-to-picture path of the report at 1920x1080 (model, drawing, pixels for
// kitty) against the classic 640x480 path (drawing, kitty picture). Each ratio is the median
// over rounds that run both back to back.
#include "paired_runs.h"
#include "ratio_reporter.h"

#include "data/reader.h"
#include "fit/fit.h"
#include "graph/graph_file.h"
#include "graph/graph_format_edit.h"
#include "graph/plot.h"
#include "graph/plot_model.h"
#include "graph/report_plot.h"
#include "platform/gfx/display.h"
#include "results/form_result_files.h"
#include "state/program_state.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Callers put the program under judgement in a and its yardstick in b: the goals read ratio as a
// over b, and peak memory is taken from a alone.
PairedRuns Compare(const std::vector<std::string>& a, const std::vector<std::string>& b,
                   int rounds = 15) {
    return ComparePrograms(a, b, rounds);
}

// Coefficients the data are made from; the fit finds them again.
constexpr double A1 = 2.5, A2 = 0.75, A3 = 4;
// The same formula stands as text in the form file's terms and in gnuplot's f(x, p), so a change
// here must be made there too. For x = 2 and p = 3 it gives 2.5 + 4.5 + 3.64 = 10.64.
double Model(double x, double p) {
    return A1 + A2 * x * p + A3 * std::sin(x);
}

} // namespace

int main() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char dirTemplate[] = "/tmp/zor-report-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 1;
    const std::string dir = dirTemplate;
    // 250 records: 15 parameter values, 17 abscissae for the first ten, 16 for the rest.
    std::string data, gnuplotData;
    char line[128];
    for (int p = 1; p <= 15; ++p) {
        // Ten parameters with 17 points and five with 16 make 170 + 80 = 250 records.
        for (int i = 0; i < (p <= 10 ? 17 : 16); ++i) {
            // The disturbance is a fixed cosine of at most 0.3, not a random number, so every run
            // fits and draws the same data.
            const double x = i, y = Model(x, p) + 0.3 * std::cos(7.0 * i + p);
            std::snprintf(line, sizeof line, "%g %d %.9g\n", x, p, y);
            data += line;
            std::snprintf(line, sizeof line, "%g %.9g\n", x, y);
            gnuplotData += line;
        }
        // Two blank lines end a data set for gnuplot, which is what lets the script pick the
        // points of one parameter with index.
        gnuplotData += "\n\n";
    }
    WriteText(dir + "/DATA", data);
    WriteText(dir + "/points.dat", gnuplotData);
    // The function value and 20 terms, three of them used.
    std::string form = "X3\r\n1\r\nX1*X2\r\nSIN(X1)\r\n";
    // Empty lines fill terms 4 to 20, so the file has 1 + 3 + 17 = 21 lines.
    for (int t = 4; t <= 20; ++t)
        form += "\r\n";
    WriteText(dir + "/FORM.ZOR", form);
    // The fields go by position: 20 entries for the columns, the 15 curve parameters, the axis
    // numbers, then the title and labels. The limits 0 to 16 and -10 to 200 repeat the script's
    // xrange and yrange, so both programs draw the same section.
    std::string graph = "Variable\nParameter\n";
    for (int j = 3; j <= 20; ++j)
        graph += "%\n";
    for (int p = 1; p <= 15; ++p)
        graph += std::to_string(p) + "\n";
    graph += "0\n16\n2\n-10\n200\n20\nFunktionenschar\nX1\nX3\n";
    WriteText(dir + "/graph.txt", graph);

    // Index counts from 0 and the parameter from 1, so index 0 holds the points of X2 = 1. The
    // coefficients are written in, so gnuplot only draws while zorfit also fits. Point types
    // repeat after 13: i = 13 gets type 1 again.
    std::string script = "set samples 800\n"
                         "set key top left\n"
                         "set title 'Funktionenschar'\nset xlabel 'X1'\nset ylabel 'X3'\n"
                         "set xrange [0:16]\nset yrange [-10:200]\n"
                         "f(x, p) = 2.5 + 0.75 * x * p + 4 * sin(x)\n"
                         "plot for [i=1:15] f(x, i) title sprintf('X2 = %d', i), "
                         "for [i=0:14] '" +
                         dir + "/points.dat' index i with points pt (i % 13 + 1) notitle\n";
    const std::string zorfit = ZOR_BINARY_DIR "/zorfit";
    const std::vector<std::string> fit = {zorfit,    dir + "/DATA",      dir + "/FORM.ZOR",
                                          "--graph", dir + "/graph.txt", "--plot"};
    // The shared arguments end in --plot, so a tail has to begin with the picture's file name.
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> args = fit;
        args.insert(args.end(), tail.begin(), tail.end());
        return args;
    };
    struct Case {
        const char* name;
        std::string terminal, file;
        std::vector<std::string> zorArgs;
    };
    // The PNG case must stay first, since the memory fallback below uses cases[0]. The PDF size
    // matches the SVG's 480 x 360 at 72 points to the inch: 6.67 x 72 is about 480, 5 x 72 is 360.
    const Case cases[] = {
        {"PNG 1600x1200",
         "pngcairo size 1600,1200",
         dir + "/g.png",
         {dir + "/z.png", "--style", "report", "--size", "1600x1200"}},
        {"SVG", "svg size 480,360", dir + "/g.svg", {dir + "/z.svg"}},
        {"PDF", "pdfcairo size 6.67in,5in", dir + "/g.pdf", {dir + "/z.pdf"}},
    };
    const bool haveGnuplot = std::system("gnuplot -e 'set terminal pngcairo' 2>/dev/null") == 0;
    const std::string gnuplot = "/usr/bin/gnuplot";
    std::printf("Processes, medians of 15 rounds (ms):\n");
    std::vector<std::pair<std::string, double>> goals;
    long reportRss = 0;
    for (const Case& c : cases) {
        WriteText(dir + "/plot.gp",
                  "set terminal " + c.terminal + "\nset output '" + c.file + "'\n" + script);
        if (!haveGnuplot) {
            std::printf("  gnuplot with pngcairo is missing: %s not measured\n", c.name);
            // A ratio of 0 makes PrintGoal say "not measured" instead of counting the case as met.
            goals.emplace_back(c.name, 0);
            continue;
        }
        const PairedRuns p = Compare(with(c.zorArgs), {gnuplot, dir + "/plot.gp"});
        std::printf("  %-14s zorfit %7.1f   gnuplot %7.1f\n", c.name, p.aSeconds * 1e3,
                    p.bSeconds * 1e3);
        goals.emplace_back(c.name, p.ratio);
        if (c.file.ends_with(".png")) reportRss = p.aMaxRssKb;
    }
    // Both sides run the same plot, because only the peak memory of the first is wanted; the ratio
    // is not used.
    const PairedRuns classic = Compare(with({dir + "/c.png"}), with({dir + "/c2.png"}), 5);
    // Still 0 when gnuplot was missing and the loop measured nothing; the report PNG is then run
    // against a classic plot just for its memory.
    if (reportRss == 0)
        reportRss = Compare(with(cases[0].zorArgs), with({dir + "/c.png"}), 5).aMaxRssKb;

    // In zor: from the key to the picture's bytes.
    zor::ProgramState state;
    // Answers every question at once with no or nothing, so that no call waits for a user.
    struct Quiet final : zor::Ui {
        void message(zor::MessageKind, std::string_view) override {}
        zor::Answer ask(zor::MessageKind, std::string_view) override { return zor::Answer::No; }
        bool askBlockLength(std::string&) override { return false; }
        std::optional<std::string> askFileName(std::string_view, std::string_view) override {
            return std::nullopt;
        }
    } ui;
    zor::ReadNamedDataFile(state.data, state.formatEntered, ui, dir + "/DATA");
    zor::LoadFormFile(state.form, ui, dir + "/FORM.ZOR");
    // The copy has to follow the loading of the form and precede the fit.
    state.form.workingForm = state.form.enteredForm;
    zor::ComputeFit(state.fitContext(ui));
    std::vector<zor::Text> fields;
    std::string problem;
    zor::ReadGraphFile(dir + "/graph.txt", fields, problem);
    // Plays the user of the format dialog: it fills in the fields by index and confirms. f must be
    // set before run is called and hold at least GraphFieldCount texts.
    struct Fields final : zor::GraphFormatDialog {
        std::vector<zor::Text>* f;
        Result run(zor::GraphFormat& format) override {
            for (int i = 0; i < zor::GraphFieldCount; ++i)
                format.field(i) = (*f)[std::size_t(i)];
            return Result::Ok;
        }
    } dialog;
    dialog.f = &fields;
    zor::GraphContext ctx = state.graphContext(ui);
    // Both timed paths below draw from this ctx, so the format has to be entered before they
    // start.
    zor::EditGraphFormat(ctx, dialog);
    const auto kitty = zor::gfx::MakeDisplay(zor::sys::PictureProtocol::Kitty);
    // 240 columns of 8 pixels are 1920; 67 rows of 16 are 1072, the whole rows that fit into 1080.
    zor::gfx::PictureArea area;
    area.columns = 240;
    area.rows = 67;
    area.cellWidth = 8;
    area.cellHeight = 16;
    area.pixelsKnown = true;
    std::size_t bytes = 0;
    std::vector<double> reportTimes, classicTimes, drawTimes;
    const double inZor = MedianOfRatios(
        [&] {
            const double t = ThreadSeconds();
            const zor::PlotModel model = zor::BuildPlotModel(ctx);
            const auto surface = zor::gfx::MakeSurface(zor::gfx::SurfaceFormat::Png, 1920, 1080);
            zor::DrawReportPlot(model, *surface);
            // Taken from the same start as the full time, so this is a part of the report's time
            // and not an addition to it.
            drawTimes.push_back(ThreadSeconds() - t);
            bytes += kitty->renderPixels(*surface->pixels(), area).bytes.size();
            reportTimes.push_back(ThreadSeconds() - t);
            return reportTimes.back();
        },
        [&] {
            const double t = ThreadSeconds();
            zor::gfx::Canvas canvas(zor::gfx::AdapterMode::EgaVga);
            zor::NoKeyboard keys;
            zor::DrawPlot(ctx, canvas, keys);
            // The cell size is kept from area: 80 x 8 by 30 x 16 gives the classic 640x480.
            zor::gfx::PictureArea small = area;
            small.columns = 80;
            small.rows = 30;
            bytes += kitty->render(canvas, small).bytes.size();
            classicTimes.push_back(ThreadSeconds() - t);
            return classicTimes.back();
        },
        15);

    // These are separate medians, so their quotient can differ a little from inZor, which is the
    // median of the ratios round by round.
    std::printf("In zor (ms): report 1920x1080 %.2f (of which model and drawing %.2f), "
                "classic 640x480 %.2f\n",
                Median(reportTimes) * 1e3, Median(drawTimes) * 1e3, Median(classicTimes) * 1e3);
    std::puts("");
    for (const auto& [name, ratio] : goals)
        PrintGoal(("zorfit report " + name + " / gnuplot").c_str(), ratio, 0.5);
    // The report has 2073600 pixels against 307200, 6.75 times as many.
    PrintGoal("zor report 1920x1080 / classic 640x480", inZor, 10);
    // The lower bound of 1 keeps the division defined if no peak was recorded.
    const double rss = double(reportRss) / double(std::max(classic.aMaxRssKb, 1L));
    std::printf("%-44s %8.2f   goal <= %5.2f   %s   (%.1f MB / %.1f MB)\n",
                "peak RSS report PNG / classic PNG", rss, 3.0, rss <= 3 ? "met" : "MISSED",
                double(reportRss) / 1024, double(classic.aMaxRssKb) / 1024);
    if (bytes == 0) std::puts("no picture made");
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
