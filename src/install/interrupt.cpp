#include "install/interrupt.h"

#include "platform/os/atomic_file.h"
#include "platform/os/ending_signals.h"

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

volatile sig_atomic_t g_ending = 0;

extern "C" void OnInterrupt(int sig) {
    if (!g_ending) {
        g_ending = 1;
        zor::sys::RemoveUnfinishedFiles();
        if (g_fd >= 0) {
            tcsetattr(g_fd, TCSADRAIN, &g_shellModes);
            if (g_restoreLen > 0)
                zor::sys::WriteAll(g_fd, g_restore, static_cast<std::size_t>(g_restoreLen));
        }
    }
    // Die of the signal, so the calling shell sees why.
    zor::sys::EndBySignal(sig);
}

// The ending signals but the faults, which cannot wait.
sigset_t HeldSignals() {
    sigset_t set = zor::sys::EndingSignals();
    for (int sig = 1; sig < NSIG; ++sig)
        if (zor::sys::IsFaultSignal(sig)) sigdelset(&set, sig);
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
    zor::sys::CatchEndingSignals(OnInterrupt);
}

InterruptHold::InterruptHold() {
    sigset_t set = HeldSignals();
    sigprocmask(SIG_BLOCK, &set, &old_);
}

InterruptHold::~InterruptHold() {
    sigprocmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace install
