#pragma once
// The signals whose default action ends a program, caught so that the program can put back
// what it changed (the terminal, half-written files) and then end by the signal after all,
// so that its parent sees why. zor, zorfit and the installer use it alike.
#include <csignal>

namespace zor::sys {

// Every signal that ends a program by default and can be caught: HUP, INT, QUIT, ILL, TRAP,
// ABRT, BUS, FPE, USR1, SEGV, USR2, PIPE, ALRM, TERM, STKFLT, XCPU, XFSZ, VTALRM, PROF, IO,
// PWR, SYS and the real-time signals. KILL cannot be caught.
sigset_t EndingSignals();

// True for the signals a fault of the program itself raises (SEGV, BUS, FPE, ILL, ABRT,
// TRAP, SYS): a run-time error rather than a request to end.
bool IsFaultSignal(int sig);

// Installs handler for every ending signal but except (0 for none); it runs with all of them
// held back, so that a second one cannot cut it short. It should end with EndBySignal.
void CatchEndingSignals(void (*handler)(int), int except = 0);

// Ends the program by sig as if it had not been caught (the default action, the signal let
// through and raised); exit status 128 + sig should that not end it. Async-signal-safe.
[[noreturn]] void EndBySignal(int sig) noexcept;

} // namespace zor::sys
