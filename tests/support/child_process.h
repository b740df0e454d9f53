#pragma once
// Child processes for tests: one without root's rights, one on a pseudo-terminal.
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace zor::test {

enum class Unprivileged { Passed, Failed, NotPossible };

// Runs attempt as an ordinary user: here when the test is not root, else in a child that
// drops to user and group 65534 (root ignores file modes), with dir open to everyone
// meanwhile so the child can work in it.
Unprivileged RunUnprivileged(const std::function<bool()>& attempt, const std::string& dir);

// Runs body in a child process and waits for it: the raw wait status (WIFEXITED...), with
// body's result as the exit status.
int RunInChild(const std::function<int()>& body);

// A pseudo-terminal of the given size; both ends are closed with it.
class PtyPair {
  public:
    explicit PtyPair(int cols = 80, int rows = 25);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    bool ok() const { return master >= 0; }
    // What the terminal shows, read from the master for at most ms, until text appears.
    bool waitFor(const std::string& text, int ms);
    void closeMaster();

    int master = -1;
    int slave = -1;
    std::string output;
};

// Starts body in a child whose standard input, output and error are the terminal's slave,
// in a session of its own: the terminal is not its controlling terminal, so closing the
// master sends it no hang-up. body does not return (it execs or exits).
pid_t StartOnTerminal(PtyPair& pty, const std::function<void()>& body);

// Waits at most ms for the child: its raw wait status, or nothing when it was still running
// (it is then killed).
std::optional<int> WaitForChild(pid_t pid, int ms);

} // namespace zor::test
