#pragma once
// Whole keys from a terminal's byte stream. A key that sends an escape sequence (arrows,
// function keys: ESC [ ... final, ESC O x) arrives as one key, so only a lone Escape reads as
// KeyEscape. A lone ESC is told from the start of a sequence by time: when nothing follows it
// within the escape delay, it was the Escape key.
//
// After questions to the terminal whose answers are overdue, answers that still arrive are
// taken out of the stream (expectReplies): they are no keys, and their ESC would be Escape.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zor::sys {

inline constexpr int TerminalEscape = 27;
// Codes of the other kinds of key: a sequence's final byte, or Alt with a character.
inline constexpr int TerminalSequenceBase = 0x100;
inline constexpr int TerminalAltBase = 0x200;
// A sequence that broke off before its final byte.
inline constexpr int TerminalBrokenSequence = 0x300;

// A control sequence taken apart: ESC [ (CSI) or ESC O (SS3), parameter bytes (digits, ';'
// and the private markers '<' '=' '>' '?'), intermediate bytes, the final byte. The Linux
// console's function keys ESC [ [ A..E have '[' as their only intermediate.
struct TerminalSequence {
    char introducer = 0; // '[' or 'O'
    std::string parameters;
    std::string intermediates;
    char final = 0;
    // The numbers of the parameters ("1;5" gives 1 and 5), missing ones as 0; nothing when a
    // private marker starts them.
    std::optional<int> parameter(std::size_t index) const;
    bool operator==(const TerminalSequence&) const = default;
};

struct TerminalKey {
    enum class Kind {
        Character, // a character typed (a UTF-8 character as its code point)
        Escape,    // the Escape key alone
        Alt,       // ESC and a character: Alt with that character
        Sequence,  // a whole control sequence
        Broken,    // a sequence that broke off: no key
    };
    Kind kind = Kind::Character;
    char32_t character = 0; // Character, Alt
    TerminalSequence sequence;
    // One number a key: the character, TerminalEscape, TerminalAltBase + the character's
    // low byte, TerminalSequenceBase + the final byte, TerminalBrokenSequence.
    int code() const;
    bool operator==(const TerminalKey&) const = default;
};

class TerminalKeyDecoder {
  public:
    using Clock = std::chrono::steady_clock;
    // The longest sequence kept (a longer one is read to its end and dropped as broken), and
    // the longest answer waited for.
    static constexpr std::size_t kMaxSequence = 64;
    static constexpr std::size_t kMaxAnswer = 4096;

    explicit TerminalKeyDecoder(
        std::chrono::milliseconds escapeDelay = std::chrono::milliseconds(50))
        : escapeDelay_(escapeDelay) {}

    void push(unsigned char byte, Clock::time_point when);
    // The next whole key, if one is complete (or its wait is over) at the given time.
    // Answers of the terminal expected meanwhile are dropped, never handed out.
    std::optional<TerminalKey> take(Clock::time_point now);
    // When the bytes held are an incomplete key, the time by which take() decides it.
    std::optional<Clock::time_point> deadline() const;
    // Bytes held that are not yet a key.
    std::size_t held() const { return bytes_.size(); }
    // Takes the held bytes back out, undecided.
    std::string release();

    // Answers to the terminal's questions may still arrive until the given time, or until
    // the answer to the device-attributes question (always asked last) has come: device
    // attributes (CSI ? ... c) and kitty graphics answers (ESC _ G ... ESC \) are dropped, and
    // a started answer is waited for until then.
    void expectReplies(Clock::time_point until);
    bool expectingReplies(Clock::time_point now) const;

  private:
    struct Byte {
        unsigned char value;
        Clock::time_point when;
    };
    enum class Scan { Key, Dropped, Incomplete };
    Scan scanEscape(Clock::time_point now, TerminalKey& key);
    Scan scanControlSequence(TerminalKey& key);
    Scan scanGraphicsAnswer();
    std::optional<TerminalKey> takeUtf8(std::size_t at, Clock::time_point now, bool alt);
    bool waited(Clock::time_point now) const;
    void drop(std::size_t n);

    std::chrono::milliseconds escapeDelay_;
    std::deque<Byte> bytes_;
    std::optional<Clock::time_point> repliesUntil_;
};

// Reads whatever a file descriptor (a terminal in raw mode) has waiting and hands out whole
// keys. It blocks only after an ESC with nothing behind it, for at most the escape delay, to
// tell the Escape key from the start of a sequence.
class TerminalKeyReader {
  public:
    explicit TerminalKeyReader(
        int fd, std::chrono::milliseconds escapeDelay = std::chrono::milliseconds(50))
        : fd_(fd), decoder_(escapeDelay) {}
    std::optional<TerminalKey> poll();

  private:
    int fd_;
    TerminalKeyDecoder decoder_;
};

} // namespace zor::sys
