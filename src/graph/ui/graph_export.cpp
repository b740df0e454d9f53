/*
 * Turns the current plot into a picture file after a row of checks and questions, each of which
 * can end the command before anything is written. The file name decides the format and the format
 * decides the size; WriteReportPlot then draws and writes, and its result is told as messages.
 */
#include "graph/ui/graph_export.h"

#include "common/cp437.h"
#include "common/line_files.h"
#include "graph/plot_model.h"
#include "graph/report_plot.h"
#include "graph/ui/graphics_mode.h"
#include "results/form_result_files.h"

#include <sys/stat.h>

namespace zor {

using namespace zor::literals;

void ExportGraph(GraphContext& ctx) {
    if (!PlotReady(ctx)) return;
    // Checked before the file dialog, so nobody picks a name for an export that cannot run.
    if (const std::string problem = gfx::ReportBackendProblem(); !problem.empty()) {
        ctx.ui.error("Der Export braucht die Bibliothek Cairo:\r" + Utf8ToCp437(problem));
        return;
    }
    const std::optional<std::string> name = ctx.ui.askFileName("*.png", "Grafik exportieren");
    if (!name) return;
    const std::string path = WithDefaultExtension(*name, ".png");
    const std::optional<gfx::SurfaceFormat> format = PlotFileFormat(path);
    if (!format) {
        ctx.ui.error("Grafiken werden als .png, .svg oder .pdf exportiert,\rnicht als " +
                     Utf8ToCp437(path));
        return;
    }
    struct stat st {};
    // Only an existing regular file brings up the question; a new name goes straight on.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !ConfirmOverwrite(ctx.ui)) return;
    const bool png = *format == gfx::SurfaceFormat::Png;
    // Both sizes are 4:3, 1280 x 960 for PNG and 480 x 360 for SVG and PDF; the empty options
    // leave the residual panel off.
    const ReportFileResult written =
        WriteReportPlot(BuildPlotModel(ctx), *format, png ? 1280 : 480, png ? 960 : 360, {}, path);
    TellFontProblems(ctx.ui, written.missingGlyphs);
    switch (written.kind) {
    case ReportFileResult::Kind::Written:
        break;
    case ReportFileResult::Kind::Overflow:
        ctx.ui.error(kPlotOverflow);
        break;
    case ReportFileResult::Kind::Encode:
        ctx.ui.error(CannotWrite(Utf8ToCp437(path), written.encodeError));
        break;
    case ReportFileResult::Kind::File:
        ctx.ui.error(CannotWrite(Utf8ToCp437(path), WriteFailureReason(written.file)));
        break;
    }
}

} // namespace zor
