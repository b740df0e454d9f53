#include "install/interrupt.h"

#include "platform/sys/atomic_file.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace install {
namespace {

// Everything the handler touches is fixed-size and set before it can run.
char g_restore[512];
volatile sig_atomic_t g_restoreLen = 0;
termios g_shellModes;
int g_fd = -1;

extern "C" void OnInterrupt(int sig) {
    zor::sys::RemoveUnfinishedFiles();
    if (g_fd >= 0) {
        tcsetattr(g_fd, TCSADRAIN, &g_shellModes);
        if (g_restoreLen > 0) {
            ssize_t ignored = ::write(g_fd, g_restore, static_cast<size_t>(g_restoreLen));
            (void)ignored;
        }
    }
    // Die of the signal, so the calling shell sees an interrupted program.
    signal(sig, SIG_DFL);
    raise(sig);
}

sigset_t HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void SetTerminalRestoreBytes(const std::string& restore) {
    g_restoreLen = 0;
    std::size_t n = std::min(restore.size(), sizeof g_restore);
    std::memcpy(g_restore, restore.data(), n);
    g_restoreLen = static_cast<sig_atomic_t>(n);
}

void InstallInterruptHandlers(int fd, const termios& shellModes, std::string restore) {
    g_shellModes = shellModes;
    g_fd = fd;
    SetTerminalRestoreBytes(restore);
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_mask = HeldSignals();
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

InterruptHold::InterruptHold() {
    sigset_t set = HeldSignals();
    sigprocmask(SIG_BLOCK, &set, &old_);
}

InterruptHold::~InterruptHold() {
    sigprocmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace install
