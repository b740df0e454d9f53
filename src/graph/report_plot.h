#pragma once
// The report style of a plot, drawn on a vector surface: round tick steps with labels that
// never overlap, everything clipped to the frame, one colour and line style per curve from a
// colour-blind-safe palette, a legend where it covers least, adaptive curve sampling and,
// if asked, a residual panel.
#include "graph/plot_model.h"
#include "platform/gfx/surface.h"
#include "platform/os/atomic_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

struct ReportOptions {
    bool residuals = false;
};

// What was drawn where, for tests and the text display.
struct ReportLayout {
    gfx::RectF frame, residualFrame; // residualFrame empty without the panel
    struct Label {
        std::string text; // UTF-8
        gfx::RectF box;
    };
    std::vector<Label> xTicks, yTicks, residualTicks;
    gfx::RectF legend; // empty without a legend
    std::vector<std::string> legendEntries;
    // Characters of the texts the font has no glyph for, each once (UTF-8).
    std::string missingGlyphs;
    // The ranges leave the numbers a picture can show: only the frame is drawn.
    bool overflow = false;
};

// The ticks of an axis from..to: round steps (1, 2, 2.5 or 5 x 10^k) over the range, or
// the typed step from `from` on. Labels are the shortest that tell neighbours apart; with
// a common factor (10^k, k a multiple of 3) when they would be long.
struct AxisTicks {
    std::vector<double> values;
    std::vector<std::string> labels;
    int exponent = 0; // labels are value / 10^exponent
};
AxisTicks RoundTicks(double from, double to, int maxTicks);
AxisTicks TypedTicks(double from, double to, double step);

// The palette: 7 colours of Okabe and Ito, and 5 line styles, so that 15 curves differ in
// both. Kind 1..15.
gfx::Colour SeriesColour(int kind);
gfx::Dash SeriesDash(int kind);

// The file format of a plot file by its extension (.png, .svg, .pdf, any case); nothing for
// any other name.
std::optional<gfx::SurfaceFormat> PlotFileFormat(std::string_view path);

// A report plot written to a file: drawn whole in memory, then put in place atomically, so
// that a failure leaves the old file as it was.
struct ReportFileResult {
    enum class Kind { Written, Overflow, Encode, File } kind = Kind::Written;
    sys::FileError file;       // for File
    std::string encodeError;   // for Encode
    std::string missingGlyphs; // UTF-8, each character once
};
ReportFileResult WriteReportPlot(const PlotModel& model, gfx::SurfaceFormat format, double width,
                                 double height, const ReportOptions& options,
                                 const std::string& path);

ReportLayout DrawReportPlot(const PlotModel& model, gfx::Surface& surface,
                            const ReportOptions& options = {});

} // namespace zor
