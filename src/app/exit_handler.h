#pragma once
// How the program ends when something goes wrong: the terminal is restored on every way
// out, a run-time error is reported in two lines and gives a non-zero exit status.

namespace zor {

inline constexpr const char* kRunTimeErrorText =
    "Das Programm konnte nicht fehlerfrei beendet werden.";

// Installs the handlers for fatal signals (SIGSEGV, SIGFPE, SIGBUS, SIGABRT, SIGILL), for
// SIGTERM, SIGHUP and SIGINT, and for std::terminate. They use async-signal-safe calls only.
void InstallExitHandler();

// Restores the terminal, clears it and writes the run-time error report, with
// async-signal-safe calls only. Does not return: ends with exit status 1.
[[noreturn]] void RunTimeErrorExit() noexcept;

// Writes the report (empty line, the message, empty line) after the terminal has been given
// back normally.
void WriteRunTimeErrorReport() noexcept;

} // namespace zor
