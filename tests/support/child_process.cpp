#include "support/child_process.h"

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zor::test {

Unprivileged RunUnprivileged(const std::function<bool()>& attempt, const std::string& dir) {
    if (::geteuid() != 0) return attempt() ? Unprivileged::Passed : Unprivileged::Failed;
    struct stat st {};
    ::stat(dir.c_str(), &st);
    ::chmod(dir.c_str(), 0777);
    const int status = RunInChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
        return attempt() ? 0 : 1;
    });
    ::chmod(dir.c_str(), st.st_mode & 07777);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 1) return Unprivileged::Failed;
    return WEXITSTATUS(status) == 2 ? Unprivileged::NotPossible : Unprivileged::Passed;
}

int RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(body());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

PtyPair::PtyPair(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) master = slave = -1;
}

PtyPair::~PtyPair() {
    closeMaster();
    if (slave >= 0) ::close(slave);
}

void PtyPair::closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
}

bool PtyPair::waitFor(const std::string& text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (output.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || master < 0) return false;
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) != 1) continue;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return false;
        output.append(buf, std::size_t(n));
    }
    return true;
}

pid_t StartOnTerminal(PtyPair& pty, const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setsid();
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(pty.slave, fd);
    ::close(pty.master);
    ::close(pty.slave);
    body();
    ::_exit(127);
}

std::optional<int> WaitForChild(pid_t pid, int ms) {
    int status = 0;
    for (int waited = 0; waited <= ms; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

} // namespace zor::test
