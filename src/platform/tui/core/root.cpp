/*
 * Holds the tree-wide command set and the checks on newly built views. Edits to the set raise one
 * shared flag, which takeCommandSetChanged hands out and lowers, so several edits between two
 * polls are reported once.
 */
#include "platform/tui/core/root.h"

#include "platform/tui/core/view.h"

namespace zor::tui {

void Root::enableCommand(Command c) {
    if (!commands_.has(c)) {
        commands_.enable(c);
        commandsChanged_ = true;
    }
}

void Root::disableCommand(Command c) {
    if (commands_.has(c)) {
        commands_.disable(c);
        commandsChanged_ = true;
    }
}

void Root::enableCommands(const CommandSet& s) {
    if (commands_.enable(s)) commandsChanged_ = true;
}

void Root::disableCommands(const CommandSet& s) {
    if (commands_.disable(s)) commandsChanged_ = true;
}

void Root::setCommands(const CommandSet& s) {
    // Compare before assigning, and keep a change that is still waiting to be reported.
    commandsChanged_ = commandsChanged_ || !(s == commands_);
    commands_ = s;
}

bool Root::takeCommandSetChanged() {
    bool changed = commandsChanged_;
    commandsChanged_ = false;
    return changed;
}

View* Root::validView(View* p) {
    if (!p) return nullptr;
    // After the delete the caller's own pointer dangles, so only the returned one may be used.
    if (!p->valid(cmValid)) {
        delete p;
        return nullptr;
    }
    return p;
}

void Root::outOfMemory() {
    if (lowMemoryHandler) lowMemoryHandler();
}

} // namespace zor::tui
