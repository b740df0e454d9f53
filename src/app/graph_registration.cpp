// The graphics menu's commands in the dispatcher's table.
#include "app/command_table.h"
#include "app/fit_application.h"
#include "app/settings_file.h"
#include "common/line_files.h"
#include "graph/ui/choice_dialogs.h"
#include "graph/ui/graph_export.h"
#include "graph/ui/graphics_mode.h"

namespace zor {

// The handlers capture nothing and take the application from their context; a graph context is
// built anew for each run of a command, so it starts from the state at that moment.
void RegisterGraphCommands(CommandTable& table) {
    table.add(cmShowGraph, [](CommandContext& c) {
        GraphContext ctx = c.app.state.graphContext(c.app.ui());
        ShowGraph(c.app.graphics(), ctx);
    });
    table.add(cmGraphFormat, [](CommandContext& c) {
        GraphContext ctx = c.app.state.graphContext(c.app.ui());
        GraphFormatCommand(c.app.graphics(), ctx);
    });
    table.add(cmOutputTarget,
              [](CommandContext& c) { SelectOutputTarget(c.app, c.app.state.graph); });
    table.add(cmPlotMode, [](CommandContext& c) { SelectPlotMode(c.app, c.app.state.graph); });
    table.add(cmPlotStyle, [](CommandContext& c) {
        // A false result ends the command before the settings file is touched.
        if (!SelectPlotStyle(c.app, c.app.state.graph)) return;
        sys::FileError error;
        // The style written is the one now in state.graph; a failed write leaves it there, so it
        // holds for this run, and the user is told the reason.
        if (!app::WritePlotStyle(app::SettingsPath(), c.app.state.graph.plotStyle, error))
            c.app.ui().error("Der Grafikstil kann nicht gespeichert werden:\r" +
                             WriteFailureReason(error));
    });
    table.add(cmExportGraph, [](CommandContext& c) {
        GraphContext ctx = c.app.state.graphContext(c.app.ui());
        ExportGraph(ctx);
    });
}

} // namespace zor
