#pragma once
// A real terminal for end-to-end tests: a tmux server of its own (socket in a scratch
// directory) with one session, driven by keys and read back as text. tmux is one of the
// packages make setup installs, so a missing tmux fails the tests rather than skipping them.
#include "support/temp_dir.h"

#include <functional>
#include <string>

namespace zor::test {

class TmuxSession {
  public:
    TmuxSession() = default;
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    static bool Available();

    // Starts the session at the given size on the shell command line; false when tmux
    // refused.
    bool start(const std::string& command, int cols = 80, int rows = 25);
    // Runs a tmux command (its arguments as a command line) on this server: its output.
    std::string run(const std::string& args) const;
    // Sends keys in tmux's names ("Enter", "M-x", "-l text").
    void keys(const std::string& keys) const;
    // True while the session's program runs.
    bool alive() const;

    std::string screen() const;
    // Row y of the screen.
    std::string line(int y) const;
    // Waits until the screen satisfies done; false after ms.
    bool waitUntil(const std::function<bool(const std::string& screen)>& done, int ms = 5000) const;
    // Waits until the screen shows the text (or no longer shows it); false after ms.
    bool waitFor(const std::string& text, int ms = 5000) const;
    bool waitGone(const std::string& text, int ms = 5000) const;
    // The screen as the last wait read it.
    const std::string& lastScreen() const { return last_; }

  private:
    TempDir dir_;
    bool started_ = false;
    mutable std::string last_;
};

} // namespace zor::test
