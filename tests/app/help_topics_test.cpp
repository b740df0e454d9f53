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
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace zor {
namespace {

// A failed load is recorded with EXPECT_TRUE, since ASSERT_TRUE returns without a value and does
// not compile in a function that returns one. The caller then goes on with help as Load left it,
// so the lookups that follow may fail as well.
HelpFile PackageHelp() {
    HelpFile help;
    EXPECT_TRUE(HelpFile::Load(ZOR_SOURCE_DIR "/package/ZOR.HLP", help));
    return help;
}

// Walks the menu depth first and appends to out without clearing it: an entry comes first, then
// the entries of its submenu. An entry that opens a submenu therefore needs a topic of its own
// too.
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
    // EXPECT rather than ASSERT lets one run list all the entries without a topic.
    for (const auto& [name, context] : contexts)
        EXPECT_NE(help.find(context), nullptr) << name << " (" << context << ")";
    for (const HelpTopic& topic : help.topics())
        for (const HelpReference& reference : topic.references)
            EXPECT_NE(help.find(reference.target), nullptr)
                << topic.title << " refers to " << reference.target;
}

// Two topics under one number leave the second unreachable and its entry showing the first,
// so each entry's topic must be its own: it names the entry.
TEST(HelpTopics, EachMenuEntryOpensATopicNamingIt) {
    // The raw text is scanned because a lookup by number yields a single topic and would not
    // reveal a duplicate.
    const std::string text = test::ReadFile(ZOR_SOURCE_DIR "/package/ZOR.HLP");
    std::map<int, int> defined;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(".topic ")) continue;
        // The numbers run from column 7 to the next blank: in ".topic 12,13 Datei" the blank is at
        // 12, so 5 characters, "12,13", are taken and both numbers are counted.
        std::istringstream list(line.substr(7, line.find(' ', 7) - 7));
        for (std::string context; std::getline(list, context, ',');)
            ++defined[std::stoi(context)];
    }
    for (const auto& [context, count] : defined)
        EXPECT_EQ(count, 1) << "topic " << context << " is defined " << count << " times";

    const HelpFile help = PackageHelp();
    std::vector<std::pair<std::string, HelpContext>> entries;
    CollectMenu(*MakeMainMenu(), entries);
    // Taken by value, because the hot key marks are erased from the name.
    for (auto [name, context] : entries) {
        std::erase(name, '~');
        // Only the first word has to appear: "Neu (F3)" gives "Neu", and a name without blank,
        // point or parenthesis is used whole.
        const std::string word = name.substr(0, name.find_first_of(" .("));
        const HelpTopic* topic = help.find(context);
        // Must be ASSERT, as the topic is dereferenced below.
        ASSERT_NE(topic, nullptr) << name;
        bool named = topic->title.find(word) != std::string::npos;
        for (const std::string& line : topic->lines)
            named = named || line.find(word) != std::string::npos;
        EXPECT_TRUE(named) << name << " opens topic " << context << " " << topic->title;
    }
}

} // namespace
} // namespace zor
