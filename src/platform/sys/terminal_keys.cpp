/*
 * Turns a terminal's raw bytes into whole key codes. ReadWaiting() stamps the bytes it reads with
 * their arrival time and pushes them into the decoder's queue; take() looks at the front byte and
 * removes one key, or returns nothing while the bytes could still grow into a longer one. poll()
 * alternates the two and lets deadline() bound its wait, so an undecided key is settled by time.
 */
#include "platform/sys/terminal_keys.h"

#include <poll.h>
#include <thread>
#include <unistd.h>

namespace zor::sys {

void TerminalKeyDecoder::push(unsigned char byte, Clock::time_point when) {
    bytes_.push_back({byte, when});
}

void TerminalKeyDecoder::drop(std::size_t n) {
    for (; n > 0 && !bytes_.empty(); --n)
        bytes_.pop_front();
}

// Nothing means either an empty queue or an undecided key; deadline() tells the two apart.
std::optional<int> TerminalKeyDecoder::take(Clock::time_point now) {
    if (bytes_.empty()) return std::nullopt;
    const unsigned char first = bytes_.front().value;
    if (first == TerminalEscape) return takeEscape(now);
    if (first >= 0xC0) return takeUtf8(now);
    drop(1);
    return first;
}

std::optional<int> TerminalKeyDecoder::takeEscape(Clock::time_point now) {
    // The age of the ESC itself counts, not that of the newest byte, so later bytes do not extend
    // the wait.
    const bool waited = now - bytes_.front().when >= escapeDelay_;
    if (bytes_.size() == 1) {
        if (!waited) return std::nullopt;
        drop(1);
        return TerminalEscape;
    }
    const unsigned char second = bytes_[1].value;
    if (second == TerminalEscape) {
        // Escape pressed twice: the first one stands alone.
        drop(1);
        return TerminalEscape;
    }
    if (second == '[') {
        // Parameter and intermediate bytes up to a final byte in 0x40..0x7E.
        for (std::size_t i = 2; i < bytes_.size(); ++i) {
            const unsigned char b = bytes_[i].value;
            if (b >= 0x40 && b <= 0x7E) {
                drop(i + 1);
                return TerminalSequenceBase + b;
            }
            // A byte that can be neither parameter nor final byte stays queued and starts the next
            // key.
            if (b < 0x20 || b > 0x3F) {
                drop(i);
                return TerminalBrokenSequence;
            }
        }
        if (!waited) return std::nullopt;
        drop(bytes_.size());
        return TerminalBrokenSequence;
    }
    if (second == 'O') {
        if (bytes_.size() >= 3) {
            const unsigned char b = bytes_[2].value;
            drop(3);
            return TerminalSequenceBase + b;
        }
        if (!waited) return std::nullopt;
        drop(2);
        return TerminalAltBase + 'O';
    }
    // Any other second byte settles the key without waiting: ESC x gives 0x200 + 0x78 = 0x278.
    drop(2);
    return TerminalAltBase + second;
}

std::optional<int> TerminalKeyDecoder::takeUtf8(Clock::time_point now) {
    const unsigned char first = bytes_.front().value;
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    // The lead byte's payload bits come first, then six bits from each follower: E2 82 AC goes
    // 0x02, 0x82, 0x20AC.
    int code = first & (first >= 0xF0 ? 0x07 : first >= 0xE0 ? 0x0F : 0x1F);
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes_.size()) {
            if (now - bytes_.front().when < escapeDelay_) return std::nullopt;
            drop(i);
            return first; // a character that never completed
        }
        const unsigned char b = bytes_[i].value;
        // The byte that breaks the character stays queued; the lead byte is returned as its own
        // value.
        if ((b & 0xC0) != 0x80) {
            drop(i);
            return first;
        }
        code = code << 6 | (b & 0x3F);
    }
    drop(length);
    return code;
}

std::optional<TerminalKeyDecoder::Clock::time_point> TerminalKeyDecoder::deadline() const {
    if (bytes_.empty()) return std::nullopt;
    return bytes_.front().when + escapeDelay_;
}

namespace {

// Reads what is waiting, waiting at most timeoutMs for the first byte; false at the end.
bool ReadWaiting(int fd, int timeoutMs, TerminalKeyDecoder& decoder) {
    unsigned char buffer[64];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return true;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        const auto now = TerminalKeyDecoder::Clock::now();
        for (ssize_t i = 0; i < n; ++i)
            decoder.push(buffer[i], now);
        // After a full buffer more may be waiting, so the loop polls again, this time without
        // blocking.
        if (std::size_t(n) < sizeof buffer) return true;
        timeoutMs = 0;
    }
}

} // namespace

std::optional<int> TerminalKeyReader::poll() {
    using Clock = TerminalKeyDecoder::Clock;
    bool open = ReadWaiting(fd_, 0, decoder_);
    for (;;) {
        if (auto key = decoder_.take(Clock::now())) return key;
        const auto deadline = decoder_.deadline();
        if (!deadline) return std::nullopt;
        // Rounded up, so that a remainder of 0.3 ms becomes a wait of 1 ms and not a zero wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        if (open && left.count() > 0) {
            open = ReadWaiting(fd_, int(left.count()), decoder_);
        } else {
            // Nothing more can come in time: let the wait run out.
            std::this_thread::sleep_until(*deadline);
        }
    }
}

} // namespace zor::sys
