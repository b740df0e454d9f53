#pragma once
// How the program ends when something goes wrong: the terminal is restored on every way
// out, a run-time error is reported in two lines and gives a non-zero exit status.

namespace zor {

inline constexpr const char* kRunTimeErrorText =
    "Das Programm konnte nicht fehlerfrei beendet werden.";

// Installs the handlers for every signal that would end zor (platform/os/ending_signals; a
// broken pipe is a failed write instead) and for std::terminate. Each removes unfinished
// files and restores the terminal; a fault (SIGSEGV, SIGABRT, ...) writes the run-time
// error report; then zor ends by the signal. They use async-signal-safe calls only.
void InstallExitHandler();

// Removes unfinished files, restores the terminal, clears it and writes the run-time error
// report, with async-signal-safe calls only. Does not return: ends with exit status 1.
[[noreturn]] void RunTimeErrorExit() noexcept;

// Writes the report (empty line, the message, empty line) after the terminal has been given
// back normally.
void WriteRunTimeErrorReport() noexcept;

} // namespace zor
