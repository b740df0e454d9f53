/*
 * Checks how bytes from a terminal become key codes, first in TerminalKeyDecoder with invented
 * times, then in TerminalKeyReader on a pipe with the real clock. The decoder gets each byte with
 * its arrival time through push, and the time given to take decides whether an unfinished escape
 * still waits or has run out. The reader's poll gives one key or nothing, and waits only while a
 * lone ESC may still grow into a sequence.
 */
#include "platform/sys/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zor::sys {
namespace {

using namespace std::chrono_literals;
using Clock = TerminalKeyDecoder::Clock;

// Feeds the bytes at time 0 and collects keys at the given time.
std::vector<int> Keys(const std::string& bytes, std::chrono::milliseconds at) {
    TerminalKeyDecoder d(50ms);
    const Clock::time_point t0{};
    for (unsigned char b : bytes)
        d.push(b, t0);
    std::vector<int> keys;
    // The time stays the same for each take, so an escape that is still waiting ends the loop
    // without a key.
    while (auto k = d.take(t0 + at))
        keys.push_back(*k);
    return keys;
}

// A sequence becomes the base plus its final byte and its parameters are dropped: ESC [ 1 ; 5 C
// gives Seq + 'C', as a plain right arrow would. The 50 ms limit is inclusive: a lone ESC gives
// nothing at 10 ms and 27 at exactly 50 ms.
TEST(TerminalKeys, OnlyALoneEscapeIsEscape) {
    const int Seq = TerminalSequenceBase, Alt = TerminalAltBase;
    struct Case {
        const char* name;
        std::string bytes;
        std::chrono::milliseconds at;
        std::vector<int> keys;
    } cases[] = {
        {"lone escape, still waiting", "\x1B", 10ms, {}},
        {"lone escape after the delay", "\x1B", 50ms, {27}},
        {"arrow up", "\x1B[A", 0ms, {Seq + 'A'}},
        {"arrow with modifiers", "\x1B[1;5C", 0ms, {Seq + 'C'}},
        {"page down", "\x1B[6~", 0ms, {Seq + '~'}},
        {"application cursor key", "\x1BOB", 0ms, {Seq + 'B'}},
        {"function key F1", "\x1BOP", 0ms, {Seq + 'P'}},
        {"sequence not yet complete", "\x1B[1;", 10ms, {}},
        {"sequence broken off", "\x1B[1;", 60ms, {TerminalBrokenSequence}},
        {"alt and a letter", "\x1Bx", 0ms, {Alt + 'x'}},
        {"escape twice", "\x1B\x1B", 60ms, {27, 27}},
        {"escape then an arrow", "\x1B\x1B[D", 0ms, {27, Seq + 'D'}},
        {"keys around a sequence", "a\x1B[Bb", 0ms, {'a', Seq + 'B', 'b'}},
        {"utf-8 character", "\xC3\xA4!", 0ms, {0xE4, '!'}},
        {"euro sign", "\xE2\x82\xAC", 0ms, {0x20AC}},
        {"broken utf-8", "\xC3x", 0ms, {0xC3, 'x'}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Keys(k.bytes, k.at), k.keys) << k.name;
}

TEST(TerminalKeys, ReaderWaitsOnlyToTellEscapeFromASequence) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    TerminalKeyReader reader(fds[0], 200ms);
    auto start = Clock::now();
    EXPECT_EQ(reader.poll(), std::nullopt) << "nothing waiting";
    ASSERT_EQ(::write(fds[1], "\x1B[A", 3), 3);
    EXPECT_EQ(reader.poll(), TerminalSequenceBase + 'A');
    EXPECT_LT(Clock::now() - start, 150ms) << "no waiting without a lone ESC";

    ASSERT_EQ(::write(fds[1], "\x1B", 1), 1);
    start = Clock::now();
    EXPECT_EQ(reader.poll(), TerminalEscape);
    EXPECT_GE(Clock::now() - start, 199ms) << "it waited for the rest of a sequence";
    EXPECT_LT(Clock::now() - start, 2000ms);

    // The rest of a sequence arriving a little later still makes one key.
    ASSERT_EQ(::write(fds[1], "\x1B", 1), 1);
    // The write needs its own thread because poll blocks meanwhile; 10 ms lies well within the 200
    // ms delay.
    std::thread late([&] {
        std::this_thread::sleep_for(10ms);
        (void)!::write(fds[1], "[B", 2);
    });
    EXPECT_EQ(reader.poll(), TerminalSequenceBase + 'B');
    // The thread uses fds by reference, so it must be finished before the write end is closed.
    late.join();

    // At the end of the input a lone ESC is still the Escape key.
    ASSERT_EQ(::write(fds[1], "\x1B", 1), 1);
    ::close(fds[1]);
    EXPECT_EQ(reader.poll(), TerminalEscape);
    EXPECT_EQ(reader.poll(), std::nullopt);
    ::close(fds[0]);
}

} // namespace
} // namespace zor::sys
