// Every subsystem that supplies command handlers adds its registration call here.
#include "app/command_table.h"

namespace zor {

void RegisterAllCommands(CommandTable& table) {
    RegisterShellCommands(table);
    RegisterAuxiliaryCommands(table);
    RegisterFitCommands(table);
    RegisterDataCommands(table);
    RegisterResultsCommands(table);
    RegisterGraphCommands(table);
}

} // namespace zor
