#pragma once
// The printer port: the device or file named by ZOR_LPT1 (default /dev/lp0), opened for
// appending, or, when the name starts with "|", a command that gets the bytes on its standard
// input (a print queue such as "|lp -o raw"). The channel is 8-bit clean.
#include <cstdio>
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
    // The configured target: $ZOR_LPT1, or /dev/lp0 when it is unset or empty.
    static std::string ConfiguredTarget();

    explicit PrinterPort(std::string target = ConfiguredTarget());
    ~PrinterPort() override;
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    const std::string& target() const { return target_; }
    bool isCommand() const { return !target_.empty() && target_[0] == '|'; }

    // Opens the device or file for appending, or starts the command. Already open: true.
    bool open();
    bool isOpen() const { return file_ != nullptr; }
    bool write(std::string_view bytes) override;
    bool flush() override;
    // Flushes and closes; for a command, waits for it and fails unless it exits with 0.
    // Also false when an earlier write failed. Closing a closed port is true.
    bool close();

  private:
    std::string target_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// The printer test before a plot: the port takes a blank, CR and LF and closes cleanly.
bool TestPrinter(PrinterPort& port);

} // namespace zor::sys
