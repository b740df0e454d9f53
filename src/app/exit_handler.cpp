#include "app/exit_handler.h"

#include "platform/sys/atomic_file.h"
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

void FatalSignal(int) {
    RunTimeErrorExit();
}

void EndSignal(int sig) {
    if (!gInHandler) {
        gInHandler = 1;
        tui::CursesBackend::emergencyRestore();
    }
    // End as the signal would have ended us, so the parent sees why.
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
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
    if (!gInHandler) {
        gInHandler = 1;
        tui::CursesBackend::emergencyRestore();
        WriteRunTimeErrorReport();
    }
    ::_exit(1);
}

void InstallExitHandler() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = FatalSignal;
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGFPE, SIGBUS, SIGABRT, SIGILL})
        sigaction(sig, &sa, nullptr);
    sa.sa_handler = EndSignal;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &sa, nullptr);
    sa.sa_handler = BrokenPipe;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &sa, nullptr);
    std::set_terminate(OnTerminate);
}

} // namespace zor
