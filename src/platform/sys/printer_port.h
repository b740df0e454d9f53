#pragma once
// The printer port: the device or file named by ZOR_LPT1 (default /dev/lp0), opened for
// appending, or, when the name starts with "|", a command that gets the bytes on its standard
// input (a print queue such as "|lp -o raw"). The channel is 8-bit clean.
//
// A printer that is switched off or out of paper must not freeze the program: the device is
// opened without blocking and every write waits at most a deadline for the device to take
// more bytes. The default device is never created (a plain file in /dev would swallow every
// printout); a path the user named may be.
//
// Nor may a command that never ends (a stopped queue, a password prompt): closing waits the
// deadline for it, then leaves it running on its own. It runs in a process group of its own,
// so that it cannot read the keys meant for the program; one that stops for terminal input
// is ended.
#include <string>
#include <string_view>

namespace zor::sys {

// Where printer bytes go. Writes report whether every byte was taken.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool write(std::string_view bytes) = 0;
    virtual bool flush() = 0;
};

class PrinterPort final : public ByteSink {
  public:
    static constexpr std::string_view kDefaultDevice = "/dev/lp0";
    // How long a write may wait without the device taking a byte, and how long a command is
    // waited for after the printout (the messages about it say 5 seconds).
    static constexpr int kDefaultDeadlineMs = 5000;

    // The configured target: $ZOR_LPT1, or /dev/lp0 when it is unset or empty.
    static std::string ConfiguredTarget();

    // The configured target.
    PrinterPort();
    // A target named by the caller; a file of that name may be created.
    explicit PrinterPort(std::string target, int deadlineMs = kDefaultDeadlineMs);
    ~PrinterPort() override;
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    const std::string& target() const { return target_; }
    bool isCommand() const { return !target_.empty() && target_[0] == '|'; }

    // Opens the device or file for appending, or starts the command. Already open: true.
    bool open();
    bool isOpen() const { return fd_ >= 0; }
    bool write(std::string_view bytes) override;
    bool flush() override;
    // Flushes and closes; for a command, waits for it and fails unless it exits with 0 or
    // runs on (commandEnd). Also false when an earlier write failed. Closing a closed port is
    // true.
    bool close();
    // How the command of the last close ended.
    enum class CommandEnd {
        Exited,  // within the deadline (or no command)
        RunsOn,  // every byte taken, but not done within the deadline: it goes on alone
        Stopped, // it waited for input from the terminal and was ended
        Ended,   // it took not every byte and did not end: it was ended
    };
    CommandEnd commandEnd() const { return commandEnd_; }
    // For a command: true once it has taken every byte written so far, has stopped, or still
    // runs after the deadline; false when it ends first.
    bool commandReading() const;

  private:
    bool send(std::string_view bytes);

    std::string target_;
    bool mayCreate_;
    int deadlineMs_;
    int fd_ = -1;
    int pid_ = -1;
    std::string buffer_;
    bool failed_ = false;
    CommandEnd commandEnd_ = CommandEnd::Exited;
};

// The printer test before a plot: the port takes a blank, CR and LF. A device or file is
// closed again (and must close cleanly); a command's pipe stays open for the printout that
// follows, so that one plot is one print job, unless the command ended meanwhile.
bool TestPrinter(PrinterPort& port);

} // namespace zor::sys
