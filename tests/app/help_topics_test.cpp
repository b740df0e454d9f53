// Every menu entry and every window and dialog of the program finds its topic in ZOR.HLP,
// and every cross reference there leads to a topic.
#include "app/auxiliary_commands.h"
#include "app/file_prompt.h"
#include "app/fit_application.h"
#include "data/ui/data_format_dialog.h"
#include "fit/ui/form_dialog.h"
#include "fit/ui/weight_dialog.h"
#include "platform/tui/help/help_file.h"
#include "results/ui/single_value_dialog.h"
#include "results/ui/text_window.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

HelpFile PackageHelp() {
    HelpFile help;
    EXPECT_TRUE(HelpFile::Load(ZOR_SOURCE_DIR "/package/ZOR.HLP", help));
    return help;
}

void CollectMenu(const tui::Menu& menu, std::vector<std::pair<std::string, HelpContext>>& out) {
    for (const tui::MenuItem& item : menu.items) {
        if (item.name.empty()) continue; // a separator
        out.emplace_back(item.name, item.helpCtx);
        if (item.subMenu) CollectMenu(*item.subMenu, out);
    }
}

TEST(HelpTopics, EveryMenuEntryWindowAndDialogHasOne) {
    const HelpFile help = PackageHelp();
    std::vector<std::pair<std::string, HelpContext>> contexts;
    CollectMenu(*MakeMainMenu(), contexts);
    for (const auto& [name, context] : std::vector<std::pair<std::string, HelpContext>>{
             {"Ergebnisfenster", hcResultWindow},
             {"Einzelwertfenster", hcSingleValueWindow},
             {"Statistikfenster", hcStatisticsWindow},
             {"Residuenfenster", hcResidualWindow},
             {"Gewichtung", hcWeightDialog},
             {"Gewicht", hcWeightLine},
             {"Form der Funktion", hcFunctionFormDialog},
             {"Einzelwertberechnung", hcSingleValueDialog},
             {"Dateiname", app::hcFileName},
         })
        contexts.emplace_back(name, context);
    for (const auto& [name, context] : contexts)
        EXPECT_NE(help.find(context), nullptr) << name << " (" << context << ")";
    for (const HelpTopic& topic : help.topics())
        for (const HelpReference& reference : topic.references)
            EXPECT_NE(help.find(reference.target), nullptr)
                << topic.title << " refers to " << reference.target;
}

} // namespace
} // namespace zor
