// The data commands in the dispatcher's table.
#include "app/command_table.h"
#include "app/fit_application.h"
#include "data/reader.h"
#include "data/ui/data_format_dialog.h"

namespace zor {

// Both handlers reach the same state.data through the context of each call, so data input and
// format dialog work on one application's data.
void RegisterDataCommands(CommandTable& table) {
    table.add(cmReadData, [](CommandContext& c) {
        ProgramState& s = c.app.state;
        ReadDataCommand(s.data, s.formatEntered, c.app.ui(), c.pattern.empty() ? "*.*" : c.pattern);
    });
    table.add(cmDataFormat, [](CommandContext& c) { DataFormatDialog(c.app, c.app.state.data); });
}

} // namespace zor
