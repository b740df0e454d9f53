#include "platform/tui/backends/terminal_description.h"

#include <curses.h>
#include <term.h>

namespace zor::tui {

bool TerminalCanPlaceCursor(int fd) {
    // setupterm, unlike newterm, keeps nothing of an unknown terminal.
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) return false;
    const char* cup = tigetstr("cup");
    const bool can = cup && cup != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return can;
}

} // namespace zor::tui
