#include "app/exit_handler.h"

#include "platform/os/atomic_file.h"
#include "platform/os/ending_signals.h"
#include "platform/tui/backends/curses_backend.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace zor {
namespace {

void WriteStr(const char* s) {
    sys::WriteAll(STDOUT_FILENO, s, std::strlen(s));
}

volatile sig_atomic_t gInHandler = 0;

// What every way out of a failing zor does, once however many of them meet: no half-written
// file stays, the terminal goes back as it was, and a run-time error is reported.
void CleanUpOnce(bool report) {
    if (gInHandler) return;
    gInHandler = 1;
    sys::RemoveUnfinishedFiles();
    tui::CursesBackend::emergencyRestore();
    if (report) WriteRunTimeErrorReport();
}

// Every signal that would end zor: only a fault is a run-time error, and zor ends by the
// signal after all, so the parent sees why.
void EndSignal(int sig) {
    CleanUpOnce(sys::IsFaultSignal(sig));
    sys::EndBySignal(sig);
}

// A broken pipe is a failed write for zor, not its end. A caught signal, unlike an ignored
// one, goes back to the default in programs it starts (the command shell).
void BrokenPipe(int) {}

void OnTerminate() {
    RunTimeErrorExit();
}

} // namespace

void WriteRunTimeErrorReport() noexcept {
    WriteStr("\033[H\033[2J\n");
    WriteStr(kRunTimeErrorText);
    WriteStr("\n\n");
}

void RunTimeErrorExit() noexcept {
    CleanUpOnce(true);
    ::_exit(1);
}

void InstallExitHandler() {
    sys::CatchEndingSignals(EndSignal, SIGPIPE);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = BrokenPipe;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &sa, nullptr);
    std::set_terminate(OnTerminate);
}

} // namespace zor
