#pragma once
// What the terminal's description (terminfo, for TERM) says, asked before the terminal is
// taken.

namespace zor::tui {

// True when TERM names a known terminal that can place the cursor (TERM=dumb cannot).
bool TerminalCanPlaceCursor(int fd);

} // namespace zor::tui
