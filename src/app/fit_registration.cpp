// The fit's command in the dispatcher's table.
#include "app/command_table.h"
#include "app/workflow_contexts.h"
#include "fit/ui/weight_dialog.h"

namespace zor {

void RegisterFitCommands(CommandTable& table) {
    table.add(cmFunctionForm,
              [](CommandContext& c) { FunctionFormDialog(FormDialogContextOf(c.app)); });
    table.add(cmWeighting,
              [](CommandContext& c) { WeightDialog(c.app, c.app.ui(), c.app.state.form); });
}

} // namespace zor
