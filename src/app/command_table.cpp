/*
 * Keeps one handler per command code and runs it with a fresh context of application and file
 * pattern.
 */
#include "app/command_table.h"

namespace zor {

void CommandTable::add(Command c, CommandHandler handler) {
    handlers_[c] = std::move(handler);
}

bool CommandTable::run(Command c, FitApplication& app) const {
    auto it = handlers_.find(c);
    if (it == handlers_.end()) return false;
    CommandContext ctx{app, patternFor(c)};
    it->second(ctx);
    return true;
}

std::string_view CommandTable::patternFor(Command c) {
    switch (c) {
    case cmSaveForm:
    case cmLoadForm:
        return "*.zor";
    case cmSaveResult:
        return "*.erg";
    case cmSaveStatistics:
        return "*.sta";
    case cmReadData:
        return "*.*";
    default:
        // Handlers that need a pattern replace the empty one themselves, as viewing and editing
        // do.
        return {};
    }
}

} // namespace zor
