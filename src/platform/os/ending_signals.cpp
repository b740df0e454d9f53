/*
 * Catches the signals that would end the program and later lets one of them end it after all.
 * EndingSignals() supplies the set that CatchEndingSignals() both installs the handler for and
 * blocks while it runs. EndBySignal() undoes both for one signal and raises it.
 */
#include "platform/os/ending_signals.h"

#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace zor::sys {

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS})
        sigaddset(&set, sig);
    // The C library may fix these bounds only at run time, hence a loop.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigaddset(&set, sig);
    return set;
}

bool IsFaultSignal(int sig) {
    switch (sig) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
        return true;
    default:
        return false;
    }
}

void CatchEndingSignals(void (*handler)(int), int except) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sa.sa_mask = EndingSignals();
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != except && sigismember(&sa.sa_mask, sig) == 1) sigaction(sig, &sa, nullptr);
}

void EndBySignal(int sig) noexcept {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // Inside the handler sig is blocked by sa_mask; raised without this, it would only stay
    // pending.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

} // namespace zor::sys
