#pragma once
// The dialog that asks how many values form one record of a file in line format.
#include <string>

namespace zor::tui {
class Program;
}

namespace zor {

// Shows "Blocklänge" on the program's desktop with the current text; on any end but Cancel stores
// the edited text and answers true. False when cancelled or when there is no memory for it.
bool BlockLengthDialog(tui::Program& program, std::string& blockLength);

} // namespace zor
