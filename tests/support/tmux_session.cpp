/*
 * Drives a private tmux server through shell commands, each naming the same socket in the scratch
 * directory. start creates the detached session "t", which the key, capture and liveness commands
 * then address. The waits poll captures of its screen.
 */
#include "support/tmux_session.h"

#include "support/command_output.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace zor::test {

TmuxSession::~TmuxSession() {
    // The body runs before dir_ is destroyed, so the socket still exists for this command.
    if (started_) run("kill-server");
}

bool TmuxSession::Available() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

std::string TmuxSession::run(const std::string& args) const {
    return CommandOutput("tmux -u -f /dev/null -S " + ShellQuote(dir_ / "socket") + " " + args +
                         " 2>/dev/null");
}

bool TmuxSession::start(const std::string& command, int cols, int rows) {
    const std::string socket = ShellQuote(dir_ / "socket");
    const std::string line = "tmux -u -f /dev/null -S " + socket + " new-session -d -s t -x " +
                             std::to_string(cols) + " -y " + std::to_string(rows) + " " +
                             ShellQuote(command);
    started_ = std::system(line.c_str()) == 0;
    return started_;
}

void TmuxSession::keys(const std::string& keys) const {
    // The keys reach the shell unquoted, so it splits them into separate arguments; special
    // characters need the caller's quoting.
    run("send-keys -t t " + keys);
}

bool TmuxSession::alive() const {
    const std::string line =
        "tmux -f /dev/null -S " + ShellQuote(dir_ / "socket") + " has-session -t t 2>/dev/null";
    // Needs the exit status, which run does not return.
    return std::system(line.c_str()) == 0;
}

std::string TmuxSession::screen() const {
    return run("capture-pane -p -t t");
}

std::string TmuxSession::line(int y) const {
    std::istringstream in(screen());
    std::string l;
    for (int i = 0; i <= y && std::getline(in, l); ++i) {
    }
    return l;
}

bool TmuxSession::waitUntil(const std::function<bool(const std::string&)>& done, int ms) const {
    // Counts only the sleeps, so captures add to the real time. With ms = 100 the screen is read
    // at t = 0, 50 and 100, then it gives up.
    for (int t = 0;; t += 50) {
        last_ = screen();
        if (done(last_)) return true;
        if (t >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool TmuxSession::waitFor(const std::string& text, int ms) const {
    return waitUntil([&](const std::string& s) { return s.find(text) != std::string::npos; }, ms);
}

bool TmuxSession::waitGone(const std::string& text, int ms) const {
    // Also true at once if the text has not appeared yet.
    return waitUntil([&](const std::string& s) { return s.find(text) == std::string::npos; }, ms);
}

} // namespace zor::test
