#pragma once
// Ctrl+C, and every other signal that would end the installer (platform/os/ending_signals),
// ends it at once: the terminal is put back the way the shell had it and a half-written
// temporary file is removed (platform/os/atomic_file keeps track of them); then it ends by
// the signal. While a user's file is being replaced the signals are held back (all but a
// fault of the program itself), so the file is either the old one or the new one.
#include <csignal>
#include <string>
#include <termios.h>

namespace install {

// Installs the handlers for every ending signal. `restore` is written to the terminal (fd)
// after its modes are set back to `shellModes`.
void InstallInterruptHandlers(int fd, const termios& shellModes, std::string restore);
// Replaces the bytes written on interruption (ncurses knows them only after start-up).
void SetTerminalRestoreBytes(const std::string& restore);

// Holds the ending signals but the faults back for its lifetime; a held signal arrives
// afterwards.
class InterruptHold {
  public:
    InterruptHold();
    ~InterruptHold();
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;

  private:
    sigset_t old_;
};

} // namespace install
