#pragma once
// zorfit's plot options: after the fit, the plot as a PNG file and optionally a printer dump.
#include "batch/stderr_ui.h"
#include "state/program_state.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor::batch {

enum class PlotStyle { Classic, Report };

struct PlotOptions {
    std::optional<std::string> file;      // --plot OUT.png|.svg|.pdf
    std::optional<std::string> graphFile; // --graph GRAPHFILE
    std::uint16_t mode = 0;               // --mode 0..4
    std::uint16_t printer = 0;            // --printer 9|24|hp: 1, 2, 3
    std::optional<std::string> printerOut;
    std::optional<PlotStyle> style; // --style; by default classic for PNG, report otherwise
    std::optional<std::pair<int, int>> size; // --size WxH
    bool residuals = false;                  // --plot-residuals
};

// The largest --size, in pixels or points, either way.
inline constexpr int kMaxPlotSize = 20000;

// Takes the plot options out of args and leaves the others in rest; false with the problem
// when one is malformed or given without --plot.
bool ExtractPlotOptions(std::span<const std::string_view> args, PlotOptions& options,
                        std::vector<std::string_view>& rest, std::string& problem);

// After a computed fit: builds and checks the graph format, draws the plot (the classic one
// on a VGA canvas, or the report style on a surface of the file's format), writes the file
// and the printer dump (always the classic canvas). Returns the exit status.
// Messages about the printer file name it.
int RunPlot(ProgramState& state, StderrUi& ui, const PlotOptions& options);

} // namespace zor::batch
