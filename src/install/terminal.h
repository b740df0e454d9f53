#pragma once
// The terminal backend of the installer's screen, on ncurses.
#include "install/text_screen.h"
#include "platform/os/terminal_hangup.h"

#include <deque>
#include <string>

namespace install {

class TerminalScreen : public Screen {
  public:
    // Starts ncurses on the terminal in the normal screen (no alternate screen), so whatever
    // the installer writes last stays visible after it ends. Returns null when the terminal
    // cannot be used; `why` tells the reason.
    static TerminalScreen* Open(std::string& why);
    // Puts the terminal back for the shell; `cursorRow` (1-based) is where the shell goes on,
    // 0 for the bottom row.
    void Close(int cursorRow);

    Key readKey() override;
    void waitForKey() override;
    void present() override;

    // What puts the terminal back when the installer is interrupted.
    static std::string RestoreBytes();

  private:
    TerminalScreen(int cols, int rows) : Screen(cols, rows) {}
    Key decode();
    std::deque<Key> pending_;
    zor::sys::HangUpWatch hangUp_;
};

} // namespace install
