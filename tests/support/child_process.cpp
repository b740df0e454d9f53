/*
 * Runs code and programs in forked children and reports how they ended and, for those on a
 * pseudo-terminal, what they wrote and which modes they left. RunInChild waits for its child
 * itself, while StartOnTerminal leaves reading and waiting to the caller. PtyPair collects the
 * output across calls, and its slave stays open in the parent, so the modes can still be read
 * after the child has ended. They must be read once before the start as well, for comparison.
 * TerminalLeftChanged then judges a run from its output and both sets of modes.
 */
#include "support/child_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zor::test {

Unprivileged RunUnprivileged(const std::function<bool()>& attempt, const std::string& dir) {
    if (::geteuid() != 0) return attempt() ? Unprivileged::Passed : Unprivileged::Failed;
    // The old mode is put back afterwards; the mask 07777 keeps the permission, set-id and sticky
    // bits and drops the file type.
    struct stat st {};
    ::stat(dir.c_str(), &st);
    ::chmod(dir.c_str(), 0777);
    const int status = RunInChild([&] {
        // The group goes first: once setuid has given up root, setgid would be refused. Status 2
        // tells this failure apart from a failed attempt, which gives 1.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
        return attempt() ? 0 : 1;
    });
    ::chmod(dir.c_str(), st.st_mode & 07777);
    // A child killed by a signal counts as Failed, and so does the -1 of a failed fork, which
    // WIFEXITED does not take for an exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 1) return Unprivileged::Failed;
    return WEXITSTATUS(status) == 2 ? Unprivileged::NotPossible : Unprivileged::Passed;
}

namespace {
// A test's child meets a hang-up as a program on a terminal does, also when the tests run
// under nohup, which leaves SIGHUP ignored for every process it starts.
void ResetHangUp() {
    ::signal(SIGHUP, SIG_DFL);
}
} // namespace

// Only the low eight bits of body's result survive as exit status, so 256 would read as 0.
int RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    // The child leaves through _exit, so it neither returns into the test runner nor flushes
    // output buffers copied from the parent.
    if (pid == 0) {
        ResetHangUp();
        ::_exit(body());
    }
    int status = 0;
    // A signal handler can interrupt waitpid, which then returns -1 with the child still to be
    // waited for.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

PtyPair::PtyPair(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    // With both ends at -1, ok() is false and the destructor closes nothing.
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) master = slave = -1;
}

PtyPair::~PtyPair() {
    closeMaster();
    if (slave >= 0) ::close(slave);
}

// Setting master to -1 lets the destructor run after an early close without closing a descriptor
// number that is in use again.
void PtyPair::closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
}

// Searches everything collected so far, so text that appeared during an earlier call returns true
// at once. Callers that only want to drain the terminal pass a text that is not expected and let
// the time run out.
bool PtyPair::waitFor(const std::string& text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (output.find(text) == std::string::npos) {
        // The time left is worked out anew on each turn, so a steady trickle of output cannot
        // extend the wait.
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
    ResetHangUp();
    ::setsid();
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(pty.slave, fd);
    ::close(pty.master);
    ::close(pty.slave);
    // If body returns, for example because execve failed, the child ends with 127 instead of
    // running on as a second copy of the tests.
    body();
    ::_exit(127);
}

// Checks every 10 ms. With ms = 0 there is one check and one 10 ms sleep before the kill; the
// waitpid after it collects the child so that no zombie remains.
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

std::vector<int> SignalsThatEndAProgram() {
    std::vector<int> ending;
    for (int sig = 1; sig < NSIG; ++sig) {
        // These stop a process instead; 32 and 33 belong to the C library.
        if (sig == SIGKILL || sig == SIGSTOP || sig == SIGTSTP || sig == SIGTTIN ||
            sig == SIGTTOU || (sig > SIGSYS && sig < SIGRTMIN))
            continue;
        const int status = RunInChild([sig] {
            // Signals such as SIGSEGV and SIGABRT would otherwise be able to leave core files.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(sig, SIG_DFL);
            // A blocked signal stays blocked across fork, and raise would then leave it pending
            // instead of ending the child.
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, sig);
            ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
            ::raise(sig);
            // Reached for signals ignored by default, such as SIGCHLD; the normal exit keeps them
            // out of the list.
            return 0;
        });
        if (WIFSIGNALED(status) && WTERMSIG(status) == sig) ending.push_back(sig);
    }
    return ending;
}

namespace {

// Of the control characters only VMIN and VTIME are compared; line speeds and the other characters
// are left out.
bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

SignalledEnd EndOnTerminalBySignal(const std::vector<std::string>& argv, const std::string& dir,
                                   const std::string& ready, int sig) {
    SignalledEnd end;
    PtyPair pty;
    if (!pty.ok()) return end;
    ::tcgetattr(pty.slave, &end.initial);
    // All made before the fork: the child of a process with threads may only exec.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The inherited TERM is skipped below, so the program finds just one.
    std::vector<std::string> environment = {"TERM=xterm-256color"};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 5) != "TERM=") environment.emplace_back(*e);
    // Pointers are taken only once environment is complete, since growing the vector may move its
    // strings.
    std::vector<char*> env;
    for (std::string& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    const pid_t pid = StartOnTerminal(pty, [&] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execve(args[0], args.data(), env.data());
    });
    const bool shown = pty.waitFor(ready, 10000);
    // Whatever it draws right after, so that the signal meets a program at rest.
    pty.waitFor("\x01never\x01", 100);
    end.before = pty.output;
    ::kill(pid, shown ? sig : SIGKILL);
    // Until the program has ended and its last bytes are read.
    std::optional<int> status;
    // Reading goes on while waiting, because a program whose output fills the terminal's buffer
    // would block and not end.
    for (int waited = 0; waited < 10000 && !status; waited += 50) {
        pty.waitFor("\x01never\x01", 50);
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) == pid) status = raw;
    }
    // A program still running after 10 s gets a last check and is then killed, which leaves status
    // empty.
    if (!status) status = WaitForChild(pid, 0);
    pty.waitFor("\x01never\x01", 100);
    // Output only grows, so what follows the length of before was written after the signal was
    // sent.
    end.after = pty.output.substr(end.before.size());
    ::tcgetattr(pty.slave, &end.modes);
    // Without `ready` the program was ended by SIGKILL from here, which says nothing about sig.
    if (shown) end.status = status;
    return end;
}

} // namespace

std::vector<SignalledEnd> EndOnTerminalByEachSignal(const std::vector<std::string>& argv,
                                                    const std::string& dir,
                                                    const std::string& ready,
                                                    const std::vector<int>& signals) {
    // Sized beforehand, so each thread writes to elements of its own without a lock, and the
    // results keep the order of signals. The atomic counter hands out each index once.
    std::vector<SignalledEnd> ends(signals.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> runs;
    for (int t = 0; t < 6; ++t)
        runs.emplace_back([&] {
            for (std::size_t i; (i = next++) < signals.size();)
                ends[i] = EndOnTerminalBySignal(argv, dir, ready, signals[i]);
        });
    for (std::thread& run : runs)
        run.join();
    return ends;
}

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& env) {
    TerminalRun run;
    PtyPair pty;
    if (!pty.ok()) return run;
    termios before{}, after{};
    ::tcgetattr(pty.slave, &before);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t pid = StartOnTerminal(pty, [&] { ::execve(argv[0], argv, envp.data()); });
    // Ends at the first newline; later output waits in the terminal until the drain below.
    pty.waitFor("\n", 5000);
    run.status = WaitForChild(pid, 5000);
    pty.waitFor("\x01never\x01", 100);
    run.output = pty.output;
    ::tcgetattr(pty.slave, &after);
    run.modesKept = SameModes(before, after);
    return run;
}

std::vector<std::string> TerminalLeftChanged(const SignalledEnd& end) {
    std::vector<std::string> changed;
    // Joined, because a mode switched on before the signal may be switched off after it.
    const std::string all = end.before + end.after;
    struct Mode {
        const char* what;
        std::vector<std::string> on, off;
    };
    // The cursor's pair looks reversed because ?25l hides it and ?25h shows it.
    const Mode modes[] = {
        {"application keypad", {"\033[?1h"}, {"\033[?1l"}},
        {"alternate screen", {"\033[?1049h"}, {"\033[?1049l"}},
        {"mouse reports", {"\033[?1000h", "\033[?1006;1000h"}, {"\033[?1000l", "\033[?1006;1000l"}},
        {"mouse drag reports", {"\033[?1002h"}, {"\033[?1002l"}},
        {"hidden cursor", {"\033[?25l"}, {"\033[?25h"}},
        {"meta key mode", {"\033[?1034h"}, {"\033[?1034l"}},
        {"meta sends escape", {"\033[?1036h"}, {"\033[?1036l"}},
    };
    const auto last = [&](const std::vector<std::string>& texts) {
        std::size_t at = std::string::npos;
        for (const std::string& t : texts) {
            const std::size_t p = all.rfind(t);
            // npos is the largest size_t, so without its own test no position would ever count as
            // later.
            if (p != std::string::npos && (at == std::string::npos || p > at)) at = p;
        }
        return at;
    };
    for (const Mode& m : modes) {
        const std::size_t on = last(m.on);
        const std::size_t off = last(m.off);
        // The last switch decides: on at 10, off at 50 and on again at 80 is reported, as 50 < 80.
        if (on != std::string::npos && (off == std::string::npos || off < on))
            changed.push_back(std::string(m.what) + " left on");
    }
    // Colours and attributes: after the last SGR that sets one, one that resets them all.
    bool set = false;
    for (std::size_t p = all.find("\033["); p != std::string::npos; p = all.find("\033[", p + 2)) {
        std::size_t q = p + 2;
        // Sequences such as \033[?25l stop at the question mark, are not taken for SGR and are
        // skipped.
        while (q < all.size() && ((all[q] >= '0' && all[q] <= '9') || all[q] == ';'))
            ++q;
        if (q >= all.size() || all[q] != 'm') continue;
        const std::string params = all.substr(p + 2, q - p - 2);
        if (params.empty() || params == "0") {
            set = false;
            continue;
        }
        bool fg = false, bg = false;
        for (std::size_t i = 0; i < params.size();) {
            // The last number has no semicolon after it, so the end of the text stands in. "1;31"
            // gives 1 with i moving to 2, then 31 with i moving to 5, which ends the loop.
            const std::size_t semi = std::min(params.find(';', i), params.size());
            const int n = std::atoi(params.substr(i, semi - i).c_str());
            if (n == 39) fg = true;
            if (n == 49) bg = true;
            if (n != 39 && n != 49) set = true;
            i = semi + 1;
        }
        // Five characters holding both numbers can only be "39;49" or "49;39". In "39;49;1" the 1
        // sets something, and the length of 7 keeps set true.
        if (fg && bg && params.size() == 5) set = false;
    }
    if (set) changed.push_back("colours or attributes left set");
    if (!SameModes(end.initial, end.modes)) changed.push_back("terminal modes changed");
    return changed;
}

} // namespace zor::test
