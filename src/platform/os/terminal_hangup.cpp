#include "platform/os/terminal_hangup.h"

#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zor::sys {

bool InputHasEnded(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1 || p.revents == 0) return false;
    // Bytes still waiting are input the reader did not take (a partial character), not the
    // end.
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0;
}

bool HangUpWatch::emptyRead(int fd) {
    if (!InputHasEnded(fd)) {
        emptyReads_ = 0;
        return false;
    }
    return ++emptyReads_ >= 3;
}

void EndAsHungUp() {
    ::raise(SIGHUP);
    ::_exit(128 + SIGHUP);
}

} // namespace zor::sys
