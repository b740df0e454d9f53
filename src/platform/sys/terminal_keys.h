#pragma once
// Whole keys from a terminal's byte stream. A key that sends an escape sequence (arrows,
// function keys: ESC [ ... final, ESC O x) arrives as one key, so only a lone Escape reads as
// KeyEscape. A lone ESC is told from the start of a sequence by time: when nothing follows it
// within the escape delay, it was the Escape key.
#include <chrono>
#include <deque>
#include <optional>

namespace zor::sys {

inline constexpr int TerminalEscape = 27;
// Codes of the other kinds of key: a sequence's final byte, or Alt with a character.
inline constexpr int TerminalSequenceBase = 0x100;
inline constexpr int TerminalAltBase = 0x200;
// A sequence that broke off before its final byte.
inline constexpr int TerminalBrokenSequence = 0x300;

class TerminalKeyDecoder {
  public:
    using Clock = std::chrono::steady_clock;
    explicit TerminalKeyDecoder(
        std::chrono::milliseconds escapeDelay = std::chrono::milliseconds(50))
        : escapeDelay_(escapeDelay) {}

    void push(unsigned char byte, Clock::time_point when);
    // The next whole key, if one is complete (or its wait is over) at the given time.
    // Plain characters come back as themselves (a UTF-8 character as its code point).
    std::optional<int> take(Clock::time_point now);
    // When the bytes held are an incomplete key, the time by which take() decides it.
    std::optional<Clock::time_point> deadline() const;

  private:
    struct Byte {
        unsigned char value;
        Clock::time_point when;
    };
    std::optional<int> takeEscape(Clock::time_point now);
    std::optional<int> takeUtf8(Clock::time_point now);
    void drop(std::size_t n);

    std::chrono::milliseconds escapeDelay_;
    std::deque<Byte> bytes_;
};

// Reads whatever a file descriptor (a terminal in raw mode) has waiting and hands out whole
// keys. It blocks only after an ESC with nothing behind it, for at most the escape delay, to
// tell the Escape key from the start of a sequence.
class TerminalKeyReader {
  public:
    explicit TerminalKeyReader(
        int fd, std::chrono::milliseconds escapeDelay = std::chrono::milliseconds(50))
        : fd_(fd), decoder_(escapeDelay) {}
    std::optional<int> poll();

  private:
    int fd_;
    TerminalKeyDecoder decoder_;
};

} // namespace zor::sys
