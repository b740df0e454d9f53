// The graphics menu's commands in the dispatcher's table.
#include "app/command_table.h"
#include "app/fit_application.h"
#include "graph/ui/choice_dialogs.h"
#include "graph/ui/graphics_mode.h"

namespace zor {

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
}

} // namespace zor
