// The fit's command in the dispatcher's table.
#include "app/command_table.h"
#include "app/workflow_contexts.h"

namespace zor {

void RegisterFitCommands(CommandTable& table) {
    table.add(cmFunctionForm,
              [](CommandContext& c) { FunctionFormDialog(FormDialogContextOf(c.app)); });
}

} // namespace zor
