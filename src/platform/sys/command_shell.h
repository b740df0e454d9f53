#pragma once
// Running the user's command shell while the program waits.
#include <string>

namespace zor {

// The shell to run: COMSPEC when it names an executable file, else SHELL when it does,
// else /bin/sh.
std::string ChooseShell();

// Runs the program directly (no command string, no arguments) and waits for it to end.
// SIGINT and SIGQUIT are ignored by the waiting program and left to the shell. Returns the
// child's exit status (127 when it could not be run, 128 + n after signal n), or -1 when no
// process could be made.
int RunProgramAndWait(const std::string& program);

} // namespace zor
