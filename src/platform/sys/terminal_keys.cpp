/*
 * Turns a terminal's byte stream into whole keys and drops late answers to queries on the way.
 * Each byte is pushed with its arrival time into a queue; take looks at the front of it, hands ESC
 * to scanEscape, and removes bytes only once it has decided what they are. An undecided start
 * stays queued and is scanned afresh on the next call, until more bytes come or the time from
 * deadline has passed. TerminalKeyReader joins this to a descriptor: it reads what is waiting,
 * asks for a key, and waits no longer than that deadline for the rest.
 */
#include "platform/sys/terminal_keys.h"

#include <algorithm>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace zor::sys {
namespace {

bool PrivateMarker(char c) {
    return c == '<' || c == '=' || c == '>' || c == '?';
}

TerminalKey Simple(TerminalKey::Kind kind, char32_t character = 0) {
    TerminalKey key;
    key.kind = kind;
    key.character = character;
    return key;
}

} // namespace

// Counts fields by ';'. For "1;5", index 1 passes the separator and returns 5 after the loop;
// index 2 gives nullopt. An empty string still has a field 0 with the value 0.
std::optional<int> TerminalSequence::parameter(std::size_t index) const {
    if (!parameters.empty() && PrivateMarker(parameters[0])) return std::nullopt;
    std::size_t field = 0;
    int value = 0;
    // "4:3;2" therefore gives 4 and 2: the ':' stops the number until the next ';'.
    bool inNumber = true; // digits after a ':' (a sub-parameter) do not count
    for (char c : parameters) {
        if (c == ';') {
            if (field == index) return value;
            ++field;
            value = 0;
            inNumber = true;
        } else if (c >= '0' && c <= '9') {
            if (inNumber) value = std::min(value * 10 + (c - '0'), 1000000);
        } else {
            inNumber = false;
        }
    }
    if (field == index) return value;
    return std::nullopt;
}

// Up, ESC [ A, gives 0x100 + 0x41 = 0x141. Alt with a character keeps just the low byte, so Alt+é
// (U+00E9) gives 0x2E9.
int TerminalKey::code() const {
    switch (kind) {
    case Kind::Character:
        return int(character);
    case Kind::Escape:
        return TerminalEscape;
    case Kind::Alt:
        return TerminalAltBase + int(character & 0xFF);
    case Kind::Sequence:
        return TerminalSequenceBase + int(static_cast<unsigned char>(sequence.final));
    case Kind::Broken:
        break;
    }
    return TerminalBrokenSequence;
}

void TerminalKeyDecoder::push(unsigned char byte, Clock::time_point when) {
    bytes_.push_back({byte, when});
}

// Stops at an empty queue, so a count larger than what is held is harmless.
void TerminalKeyDecoder::drop(std::size_t n) {
    for (; n > 0 && !bytes_.empty(); --n)
        bytes_.pop_front();
}

// Empties the queue without changing the time until which replies are expected.
std::string TerminalKeyDecoder::release() {
    std::string out;
    for (const Byte& b : bytes_)
        out += char(b.value);
    bytes_.clear();
    return out;
}

void TerminalKeyDecoder::expectReplies(Clock::time_point until) {
    repliesUntil_ = until;
}

bool TerminalKeyDecoder::expectingReplies(Clock::time_point now) const {
    // The end time itself no longer counts as expecting, so a take at exactly that moment can
    // decide a started answer.
    return repliesUntil_ && now < *repliesUntil_;
}

// Needs at least one held byte. The time runs from the oldest one, so further bytes of the same
// sequence do not extend the wait.
bool TerminalKeyDecoder::waited(Clock::time_point now) const {
    return now - bytes_.front().when >= escapeDelay_;
}

// Loops because a dropped answer yields no key, and a real key may stand right behind it. Returns
// nullopt when the queue is empty or its front is still undecided.
std::optional<TerminalKey> TerminalKeyDecoder::take(Clock::time_point now) {
    while (!bytes_.empty()) {
        const unsigned char first = bytes_.front().value;
        if (first == TerminalEscape) {
            TerminalKey key;
            switch (scanEscape(now, key)) {
            case Scan::Key:
                return key;
            case Scan::Dropped:
                continue;
            case Scan::Incomplete:
                return std::nullopt;
            }
        }
        // Bytes from 0xC0 up start a UTF-8 character. A continuation byte with no start before it,
        // 0x80 to 0xBF, falls through and is given out as a character of its own value.
        if (first >= 0xC0) return takeUtf8(0, now, false);
        drop(1);
        return Simple(TerminalKey::Kind::Character, first);
    }
    return std::nullopt;
}

// Decides what the ESC at the front begins. The key is set only when Scan::Key is returned;
// Incomplete leaves the queue as it is.
TerminalKeyDecoder::Scan TerminalKeyDecoder::scanEscape(Clock::time_point now, TerminalKey& key) {
    using Kind = TerminalKey::Kind;
    if (bytes_.size() == 1) {
        if (!waited(now)) return Scan::Incomplete;
        drop(1);
        key = Simple(Kind::Escape);
        return Scan::Key;
    }
    const unsigned char second = bytes_[1].value;
    if (second == TerminalEscape) {
        // Escape pressed twice: the first one stands alone.
        drop(1);
        key = Simple(Kind::Escape);
        return Scan::Key;
    }
    if (second == '[') {
        // Time matters only if the bytes at hand do not settle the sequence.
        const Scan s = scanControlSequence(key);
        if (s != Scan::Incomplete) return s;
        // An answer split in transit is waited for as long as answers are expected.
        const bool over = expectingReplies(now) ? false : waited(now);
        if (!over) return Scan::Incomplete;
        // Nothing of the unfinished sequence may remain, or its parameters would come out as typed
        // digits.
        drop(bytes_.size());
        key = Simple(Kind::Broken);
        return Scan::Key;
    }
    if (second == 'O') {
        // SS3: a final byte (after old terminals' modifier digits) follows at once; ESC O
        // alone, or before anything else, is Alt+O.
        if (bytes_.size() >= 3 && bytes_[2].value >= 0x30 && bytes_[2].value <= 0x7E) {
            const Scan s = scanControlSequence(key);
            if (s != Scan::Incomplete) return s;
        } else if (bytes_.size() >= 3) {
            // The third byte stays in the queue and is read as the next key.
            drop(2);
            key = Simple(Kind::Alt, 'O');
            return Scan::Key;
        }
        if (!waited(now)) return Scan::Incomplete;
        // ESC O alone becomes Alt+O, while ESC O with digits but no final byte was a sequence that
        // broke off.
        const bool bare = bytes_.size() == 2;
        drop(bytes_.size());
        key = Simple(bare ? Kind::Alt : Kind::Broken, bare ? U'O' : 0);
        return Scan::Key;
    }
    // ESC _ is also what Alt+_ sends. It is taken for an answer only if replies were announced and
    // a 'G' follows; otherwise it falls through to the Alt case below.
    if (second == '_' && repliesUntil_) {
        if (bytes_.size() == 2 && expectingReplies(now) && !waited(now)) return Scan::Incomplete;
        if (bytes_.size() >= 3 && bytes_[2].value == 'G') {
            const Scan s = scanGraphicsAnswer();
            if (s != Scan::Incomplete || expectingReplies(now)) return s;
            drop(bytes_.size()); // the rest of it never came in time
            return Scan::Dropped;
        }
    }
    if (second >= 0xC0) {
        if (auto k = takeUtf8(1, now, true)) {
            key = *k;
            return Scan::Key;
        }
        return Scan::Incomplete;
    }
    // Any other byte after ESC, control characters included, makes an Alt key at once.
    drop(2);
    key = Simple(Kind::Alt, second);
    return Scan::Key;
}

// Handles both ESC [ and ESC O, starting behind the introducer. Every result but Incomplete has
// removed the bytes it covers.
TerminalKeyDecoder::Scan TerminalKeyDecoder::scanControlSequence(TerminalKey& key) {
    using Kind = TerminalKey::Kind;
    TerminalSequence seq;
    seq.introducer = char(bytes_[1].value);
    std::size_t i = 2;
    if (seq.introducer == '[' && bytes_.size() > 2 && bytes_[2].value == '[') {
        // The Linux console's F1..F5: ESC [ [ and a letter.
        if (bytes_.size() < 4) return Scan::Incomplete;
        const unsigned char b = bytes_[3].value;
        // The byte that does not fit is left in the queue, since it may be a key or the ESC of the
        // next sequence.
        if (b < 0x40 || b > 0x7E) {
            drop(3);
            key = Simple(Kind::Broken);
            return Scan::Key;
        }
        seq.intermediates = "[";
        seq.final = char(b);
        drop(4);
        key.kind = Kind::Sequence;
        key.sequence = std::move(seq);
        return Scan::Key;
    }
    for (; i < bytes_.size(); ++i) {
        const unsigned char b = bytes_[i].value;
        // An overlong sequence is read to its end all the same, so that no part of it
        // becomes typing, but kept short.
        const bool room = i - 2 < kMaxSequence;
        // Parameters must come before intermediates. In ESC [ 1 space 2 the '2' breaks the
        // sequence off and stays as typing.
        if (b >= 0x30 && b <= 0x3F && seq.intermediates.empty()) {
            if (room) seq.parameters += char(b);
        } else if (b >= 0x20 && b <= 0x2F) {
            if (room) seq.intermediates += char(b);
        } else if (b >= 0x40 && b <= 0x7E) {
            seq.final = char(b);
            std::size_t length = i + 1;
            if (!room) {
                drop(length);
                key = Simple(Kind::Broken);
                return Scan::Key;
            }
            const bool csi = seq.introducer == '[';
            // An X10 mouse report: CSI M and three bytes of button and position.
            if (csi && seq.final == 'M' && seq.parameters.empty() && seq.intermediates.empty()) {
                // The three bytes can have printable values, so the report must be complete before
                // it is removed, or they would be read as typed characters. They are dropped with
                // it and are not kept in the key.
                if (bytes_.size() < length + 3) return Scan::Incomplete;
                length += 3;
            }
            drop(length);
            if (csi && seq.final == 'c' && !seq.parameters.empty() && seq.parameters[0] == '?') {
                // The device attributes: the last answer of every query.
                repliesUntil_.reset();
                return Scan::Dropped;
            }
            // A window-size report is dropped whether or not replies are expected.
            if (csi && seq.final == 't' && !seq.parameters.empty()) return Scan::Dropped;
            key.kind = Kind::Sequence;
            key.sequence = std::move(seq);
            return Scan::Key;
        } else {
            // Not part of a sequence (a control character, an ESC): the sequence broke off
            // before it, and it stays.
            drop(i);
            key = Simple(Kind::Broken);
            return Scan::Key;
        }
    }
    return Scan::Incomplete;
}

TerminalKeyDecoder::Scan TerminalKeyDecoder::scanGraphicsAnswer() {
    // Starts behind ESC _ G. An ESC as the last byte held is not yet an end, because its backslash
    // may still be on the way.
    for (std::size_t i = 3; i + 1 < bytes_.size(); ++i) {
        if (bytes_[i].value == TerminalEscape && bytes_[i + 1].value == '\\') {
            drop(i + 2);
            return Scan::Dropped;
        }
    }
    // Bounds the queue when an answer has no end: past kMaxAnswer bytes everything held is thrown
    // away.
    if (bytes_.size() > kMaxAnswer) {
        drop(bytes_.size());
        return Scan::Dropped;
    }
    return Scan::Incomplete;
}

// The start byte stands at index 0, or at 1 behind the ESC of an Alt key. A nullopt means the
// character is incomplete and its wait is not over.
std::optional<TerminalKey> TerminalKeyDecoder::takeUtf8(std::size_t at, Clock::time_point now,
                                                        bool alt) {
    const TerminalKey::Kind kind = alt ? TerminalKey::Kind::Alt : TerminalKey::Kind::Character;
    const unsigned char first = bytes_[at].value;
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    // The mask strips the length bits. For é, C3 A9, the start gives 3, and 3 << 6 | 0x29 is 0xE9.
    char32_t code = first & (first >= 0xF0 ? 0x07 : first >= 0xE0 ? 0x0F : 0x1F);
    auto broken = [&] {
        // A character that never completed: its first byte alone.
        drop(at + 1);
        return Simple(kind, first);
    };
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes_.size()) {
            if (!waited(now)) return std::nullopt;
            return broken();
        }
        const unsigned char b = bytes_[at + i].value;
        if ((b & 0xC0) != 0x80) return broken();
        code = code << 6 | (b & 0x3F);
    }
    // F4 90 80 80 would give 0x110000, just past the last code point, and start bytes from F8 up
    // do not exist in UTF-8.
    if (first >= 0xF8 || code > 0x10FFFF) return broken();
    drop(at + length);
    return Simple(kind, code);
}

// Meant to be asked after take has returned nothing. A started ESC [ or ESC _ may wait until the
// replies are due, if that is later than the escape delay.
std::optional<TerminalKeyDecoder::Clock::time_point> TerminalKeyDecoder::deadline() const {
    if (bytes_.empty()) return std::nullopt;
    const Clock::time_point escape = bytes_.front().when + escapeDelay_;
    const bool answer = bytes_.front().value == TerminalEscape && bytes_.size() >= 2 &&
                        (bytes_[1].value == '[' || bytes_[1].value == '_');
    if (answer && repliesUntil_) return std::max(escape, *repliesUntil_);
    return escape;
}

namespace {

// Reads what is waiting, waiting at most timeoutMs for the first byte; false at the end.
bool ReadWaiting(int fd, int timeoutMs, TerminalKeyDecoder& decoder) {
    unsigned char buffer[64];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or a failed poll counts as still open, so the caller checks the clock and
        // tries again.
        if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return true;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        const auto now = TerminalKeyDecoder::Clock::now();
        for (ssize_t i = 0; i < n; ++i)
            decoder.push(buffer[i], now);
        // A short read means the descriptor was drained. After a full buffer more may be waiting,
        // and the timeout of 0 keeps that next look from blocking.
        if (std::size_t(n) < sizeof buffer) return true;
        timeoutMs = 0;
    }
}

} // namespace

// Returns nullopt only once no bytes are held; an undecided start is waited out here.
std::optional<TerminalKey> TerminalKeyReader::poll() {
    using Clock = TerminalKeyDecoder::Clock;
    bool open = ReadWaiting(fd_, 0, decoder_);
    for (;;) {
        if (auto key = decoder_.take(Clock::now())) return key;
        const auto deadline = decoder_.deadline();
        if (!deadline) return std::nullopt;
        // Rounded up, so that 0.4 ms left still waits 1 ms instead of counting as nothing left.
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
