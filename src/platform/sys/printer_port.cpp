#include "platform/sys/printer_port.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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
    if (isCommand()) {
        const std::string command = target_.substr(1);
        if (command.find_first_not_of(' ') == std::string::npos) return false;
        std::fflush(nullptr); // the command must not inherit our unwritten output
        pipe_ = ::popen(command.c_str(), "we");
        if (!pipe_) return false;
        fd_ = fileno(pipe_);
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
    if (fd_ < 0) return true;
    bool ok = flush();
    IgnoreSigpipe guard;
    if (pipe_) {
        const int status = ::pclose(pipe_);
        ok = ok && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pipe_ = nullptr;
    } else {
        ok = ::close(fd_) == 0 && ok;
    }
    fd_ = -1;
    return ok;
}

bool PrinterPort::commandReading(int waitMs) const {
    if (!pipe_) return false;
    // A pipe's writing end reports an error once nobody reads at the other end.
    pollfd p{fd_, 0, 0};
    while (::poll(&p, 1, waitMs) < 0 && errno == EINTR) {
    }
    return !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

bool TestPrinter(PrinterPort& port) {
    if (!port.open()) return false;
    const bool written = port.write(" \r\n") && port.flush();
    if (port.isCommand()) {
        if (written && port.commandReading(100)) return true;
        port.close();
        return false;
    }
    return port.close() && written;
}

} // namespace zor::sys
