#pragma once
// Child processes for tests: one without root's rights, one on a pseudo-terminal.
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace zor::test {

enum class Unprivileged { Passed, Failed, NotPossible };

// Runs attempt as an ordinary user: here when the test is not root, else in a child that
// drops to user and group 65534 (root ignores file modes), with dir open to everyone
// meanwhile so the child can work in it.
Unprivileged RunUnprivileged(const std::function<bool()>& attempt, const std::string& dir);

// Runs body in a child process and waits for it: the raw wait status (WIFEXITED...), with
// body's result as the exit status. The children of this and of StartOnTerminal take SIGHUP's
// default action, whatever the tests inherited.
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

// The signals whose default action ends a process, as a child shows it by dying of each one
// raised (SIGKILL, which no program can catch, left out).
std::vector<int> SignalsThatEndAProgram();

// How a program that holds a terminal ended on a signal, and what it left on the terminal.
struct SignalledEnd {
    std::optional<int> status; // raw wait status; nothing when it never showed `ready`
    std::string before;        // what it wrote until the signal
    std::string after;         // what it wrote afterwards
    termios modes{};           // the terminal's modes once it had ended
    termios initial{};         // the modes the terminal had before it started
};

// For each signal: starts argv[0] in dir on a new pseudo-terminal of 80 x 25
// (TERM=xterm-256color, no core dumps), waits at most 10 s until `ready` is among what it
// wrote, sends the signal and reads until the program has ended. Several run at once.
std::vector<SignalledEnd> EndOnTerminalByEachSignal(const std::vector<std::string>& argv,
                                                    const std::string& dir,
                                                    const std::string& ready,
                                                    const std::vector<int>& signals);

// A program run on a new pseudo-terminal with nothing but env in its environment, until it
// ends by itself (at most 5 s): its raw wait status (nothing when it kept running and was
// killed), all it wrote, and whether the terminal's modes afterwards are those it found.
struct TerminalRun {
    std::optional<int> status;
    std::string output;
    bool modesKept = false;
};
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& env);

// What the program left changed on the terminal: each mode it switched on (application
// keypad, alternate screen, mouse reports, hidden cursor, meta keys, colours) not switched
// off again after the last time, and the terminal's modes if they differ. Empty when the
// terminal is as it was.
std::vector<std::string> TerminalLeftChanged(const SignalledEnd& end);

} // namespace zor::test
