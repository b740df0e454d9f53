#include "platform/sys/printer_port.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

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

} // namespace

std::string PrinterPort::ConfiguredTarget() {
    const char* value = std::getenv("ZOR_LPT1");
    return value && *value ? std::string(value) : std::string("/dev/lp0");
}

PrinterPort::PrinterPort(std::string target) : target_(std::move(target)) {}

PrinterPort::~PrinterPort() {
    close();
}

bool PrinterPort::open() {
    if (file_) return true;
    failed_ = false;
    if (isCommand()) {
        const std::string command = target_.substr(1);
        if (command.find_first_not_of(' ') == std::string::npos) return false;
        std::fflush(nullptr); // the command must not inherit our unwritten output
        file_ = ::popen(command.c_str(), "w");
    } else {
        file_ = std::fopen(target_.c_str(), "ab");
    }
    return file_ != nullptr;
}

bool PrinterPort::write(std::string_view bytes) {
    if (!file_) return false;
    IgnoreSigpipe guard;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    return !failed_;
}

bool PrinterPort::flush() {
    if (!file_) return false;
    IgnoreSigpipe guard;
    if (std::fflush(file_) != 0) failed_ = true;
    return !failed_;
}

bool PrinterPort::close() {
    if (!file_) return true;
    bool ok = flush();
    IgnoreSigpipe guard;
    if (isCommand()) {
        const int status = ::pclose(file_);
        ok = ok && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        ok = std::fclose(file_) == 0 && ok;
    }
    file_ = nullptr;
    return ok;
}

bool TestPrinter(PrinterPort& port) {
    if (!port.open()) return false;
    const bool written = port.write(" \r\n");
    return port.close() && written;
}

} // namespace zor::sys
