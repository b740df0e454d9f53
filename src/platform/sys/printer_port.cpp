#include "platform/sys/printer_port.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zor::sys {
namespace {

// A print command that exits early must not kill us with SIGPIPE; the failed write says it.
class IgnoreSigpipe {
  public:
    IgnoreSigpipe() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
    ~IgnoreSigpipe() {
        if (previous_ != SIG_ERR) std::signal(SIGPIPE, previous_);
    }

  private:
    void (*previous_)(int);
};

// Bytes are taken from the buffer in pieces of this size.
constexpr std::size_t kBufferSize = 4096;

// Commands left running; reaped whenever a port is used again.
std::vector<pid_t>& Detached() {
    static std::vector<pid_t> pids;
    return pids;
}

void ReapDetached() {
    auto& pids = Detached();
    std::erase_if(pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Starts "sh -c command" with its standard input from a new pipe, in a process group of its
// own; the pipe's writing end, or -1.
int Spawn(const std::string& command, pid_t& pid) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Whatever we ignore: reading or setting the terminal from its own group stops it.
    sigaddset(&defaults, SIGTTIN);
    sigaddset(&defaults, SIGTTOU);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    const int failed = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (failed != 0) {
        ::close(fds[1]);
        return -1;
    }
    return fds[1];
}

enum class Wait { Exited, Stopped, Running };

// Waits at most waitMs for the child to end (its status) or to stop.
Wait WaitFor(pid_t pid, int waitMs, int& status) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (r == pid) return WIFSTOPPED(status) ? Wait::Stopped : Wait::Exited;
        if (r < 0 && errno != EINTR) {
            status = -1;
            return Wait::Exited; // not ours to wait for any more
        }
        if (std::chrono::steady_clock::now() >= until) return Wait::Running;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Ends the command's process group; what does not end even so is left to run.
void EndCommand(pid_t pid) {
    ::kill(-pid, SIGTERM);
    ::kill(-pid, SIGCONT);
    int status = 0;
    if (WaitFor(pid, 1000, status) == Wait::Exited) return;
    ::kill(-pid, SIGKILL);
    if (WaitFor(pid, 1000, status) != Wait::Exited) Detached().push_back(pid);
}

} // namespace

std::string PrinterPort::ConfiguredTarget() {
    const char* value = std::getenv("ZOR_LPT1");
    return value && *value ? std::string(value) : std::string(kDefaultDevice);
}

PrinterPort::PrinterPort() : target_(ConfiguredTarget()), deadlineMs_(kDefaultDeadlineMs) {
    const char* value = std::getenv("ZOR_LPT1");
    mayCreate_ = value && *value;
}

PrinterPort::PrinterPort(std::string target, int deadlineMs)
    : target_(std::move(target)), mayCreate_(true), deadlineMs_(deadlineMs) {}

PrinterPort::~PrinterPort() {
    close();
}

bool PrinterPort::open() {
    if (fd_ >= 0) return true;
    failed_ = false;
    buffer_.clear();
    ReapDetached();
    if (isCommand()) {
        const std::string command = target_.substr(1);
        if (command.find_first_not_of(' ') == std::string::npos) return false;
        std::fflush(nullptr); // the command must not inherit our unwritten output
        fd_ = Spawn(command, pid_);
        if (fd_ < 0) return false;
    } else {
        // A device that is not ready must not block the open nor any write.
        int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        if (mayCreate_) flags |= O_CREAT;
        fd_ = ::open(target_.c_str(), flags, 0666);
        if (fd_ < 0) return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool PrinterPort::send(std::string_view bytes) {
    IgnoreSigpipe guard;
    while (!bytes.empty()) {
        const ssize_t w = ::write(fd_, bytes.data(), bytes.size());
        if (w > 0) {
            bytes.remove_prefix(std::size_t(w));
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Wait for room; no progress within the deadline means the printer is not ready.
            pollfd p{fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, deadlineMs_);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            continue; // writable, or an error the next write reports
        }
        return false;
    }
    return true;
}

bool PrinterPort::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    if (failed_) return false;
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) {
        if (!send(buffer_)) failed_ = true;
        buffer_.clear();
    }
    return !failed_;
}

bool PrinterPort::flush() {
    if (fd_ < 0) return false;
    if (!failed_ && !buffer_.empty() && !send(buffer_)) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool PrinterPort::close() {
    commandEnd_ = CommandEnd::Exited;
    if (fd_ < 0) return true;
    bool ok = flush();
    IgnoreSigpipe guard;
    if (pid_ > 0) {
        ::close(fd_);
        int status = 0;
        switch (WaitFor(pid_, deadlineMs_, status)) {
        case Wait::Exited:
            ok = ok && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            break;
        case Wait::Stopped:
            EndCommand(pid_);
            commandEnd_ = CommandEnd::Stopped;
            ok = false;
            break;
        case Wait::Running:
            if (ok) {
                Detached().push_back(pid_);
                commandEnd_ = CommandEnd::RunsOn;
            } else {
                EndCommand(pid_); // its printout is incomplete anyway
                commandEnd_ = CommandEnd::Ended;
            }
            break;
        }
        pid_ = -1;
    } else {
        ok = ::close(fd_) == 0 && ok;
    }
    fd_ = -1;
    return ok;
}

bool PrinterPort::commandReading() const {
    if (pid_ <= 0) return false;
    // Decided by what the command does, not by how fast this machine starts it: taking the
    // bytes makes it a printer, ending first does not. One that does neither within the
    // deadline is a busy queue, whose pipe holds the printout meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs_);
    for (;;) {
        // A pipe's writing end reports an error once nobody reads at the other end.
        pollfd p{fd_, 0, 0};
        const int r = ::poll(&p, 1, 10);
        if (r < 0 && errno == EINTR) continue;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
        int waiting = 0;
        if (::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting == 0) return true;
        // Stopped for the terminal, as a queue asking for a password: it stays the printer,
        // and the printout's close tells the stop and ends it.
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid_), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_)
            return true;
        if (std::chrono::steady_clock::now() >= until) return true;
    }
}

bool TestPrinter(PrinterPort& port) {
    if (!port.open()) return false;
    const bool written = port.write(" \r\n") && port.flush();
    if (port.isCommand()) {
        if (written && port.commandReading()) return true;
        port.close();
        return false;
    }
    return port.close() && written;
}

} // namespace zor::sys
