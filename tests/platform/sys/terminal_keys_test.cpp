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
std::vector<TerminalKey> Take(TerminalKeyDecoder& d, const std::string& bytes,
                              std::chrono::milliseconds at) {
    const Clock::time_point t0{};
    for (unsigned char b : bytes)
        d.push(b, t0);
    std::vector<TerminalKey> keys;
    while (auto k = d.take(t0 + at))
        keys.push_back(*k);
    return keys;
}

std::vector<int> Keys(const std::string& bytes, std::chrono::milliseconds at) {
    TerminalKeyDecoder d(50ms);
    std::vector<int> codes;
    for (const TerminalKey& k : Take(d, bytes, at))
        codes.push_back(k.code());
    return codes;
}

TEST(TerminalKeys, OnlyALoneEscapeIsEscape) {
    const int Seq = TerminalSequenceBase, Alt = TerminalAltBase, Broken = TerminalBrokenSequence;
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
        {"old modified F1", "\x1BO2P", 0ms, {Seq + 'P'}},
        {"keypad divide", "\x1BOo", 0ms, {Seq + 'o'}},
        {"console F1", "\x1B[[A", 0ms, {Seq + 'A'}},
        {"sequence not yet complete", "\x1B[1;", 10ms, {}},
        {"sequence broken off", "\x1B[1;", 60ms, {Broken}},
        {"sequence broken by a control character", "\x1B[1\r", 0ms, {Broken, '\r'}},
        {"sequence without end", "\x1B[" + std::string(100, '1') + "~", 0ms, {Broken}},
        {"mouse report taken whole", "\x1B[M !!x", 0ms, {Seq + 'M', 'x'}},
        {"mouse report in parts", "\x1B[M !", 10ms, {}},
        {"alt and a letter", "\x1Bx", 0ms, {Alt + 'x'}},
        {"alt and O alone", "\x1BO", 60ms, {Alt + 'O'}},
        {"alt and O before a control character", "\x1BO\r", 0ms, {Alt + 'O', '\r'}},
        {"alt and a UTF-8 letter", "\x1B\xC3\xA4", 0ms, {Alt + 0xE4}},
        {"escape twice", "\x1B\x1B", 60ms, {27, 27}},
        {"escape then an arrow", "\x1B\x1B[D", 0ms, {27, Seq + 'D'}},
        {"keys around a sequence", "a\x1B[Bb", 0ms, {'a', Seq + 'B', 'b'}},
        {"utf-8 character", "\xC3\xA4!", 0ms, {0xE4, '!'}},
        {"euro sign", "\xE2\x82\xAC", 0ms, {0x20AC}},
        {"broken utf-8", "\xC3x", 0ms, {0xC3, 'x'}},
        // Answers of a terminal are never keys, expected or not.
        {"device attributes", "a\x1B[?63;1;2;4c", 0ms, {'a'}},
        {"window size in pixels", "\x1B[4;600;800tb", 0ms, {'b'}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Keys(k.bytes, k.at), k.keys) << k.name;
}

TEST(TerminalKeys, SequencesArriveWithTheirParameters) {
    TerminalKeyDecoder d;
    const auto keys = Take(d, "\x1B[1;5H\x1B[4~\x1BOF\x1B[<0;11;6M\x1B[[B", 0ms);
    ASSERT_EQ(keys.size(), 5u);
    for (const TerminalKey& k : keys)
        EXPECT_EQ(k.kind, TerminalKey::Kind::Sequence);
    EXPECT_EQ(keys[0].sequence, (TerminalSequence{'[', "1;5", "", 'H'}));
    EXPECT_EQ(keys[0].sequence.parameter(0), 1);
    EXPECT_EQ(keys[0].sequence.parameter(1), 5);
    EXPECT_EQ(keys[0].sequence.parameter(2), std::nullopt);
    EXPECT_EQ(keys[1].sequence.parameter(0), 4);
    EXPECT_EQ(keys[2].sequence, (TerminalSequence{'O', "", "", 'F'}));
    EXPECT_EQ(keys[2].sequence.parameter(0), 0);
    EXPECT_EQ(keys[3].sequence.parameter(0), std::nullopt) << "a private marker";
    EXPECT_EQ(keys[4].sequence, (TerminalSequence{'[', "", "[", 'B'}));
}

// Answers that come after the query's deadline (a long round trip) are taken out of the keys,
// also when they arrive in pieces, until the device attributes have come.
TEST(TerminalKeys, LateAnswersAreNoKeys) {
    const Clock::time_point t0{};
    const std::string kitty = "\x1B_Gi=31;OK\x1B\\";
    TerminalKeyDecoder d(50ms);
    d.expectReplies(t0 + 5s);
    EXPECT_TRUE(Take(d, "x" + kitty + "y", 0ms) ==
                (std::vector<TerminalKey>{{TerminalKey::Kind::Character, U'x', {}},
                                          {TerminalKey::Kind::Character, U'y', {}}}));
    // Half an answer is held well beyond the escape delay...
    EXPECT_TRUE(Take(d, "\x1B[4;60", 1000ms).empty());
    EXPECT_EQ(d.deadline(), t0 + 5s);
    // ...and dropped whole when the rest comes.
    EXPECT_TRUE(Take(d, "0;800t", 1000ms).empty());
    EXPECT_TRUE(Take(d, "\x1B_Gi=3", 1000ms).empty());
    EXPECT_TRUE(Take(d, "1;OK\x1B\\", 1000ms).empty());
    EXPECT_TRUE(Take(d, "\x1B[?62;", 1000ms).empty());
    EXPECT_TRUE(Take(d, "4c", 1000ms).empty());
    // The device attributes were the last answer: a broken sequence is no longer waited for.
    EXPECT_FALSE(d.expectingReplies(t0 + 1000ms));
    const auto broken = Take(d, "\x1B[1;", 1000ms);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].kind, TerminalKey::Kind::Broken);
    EXPECT_EQ(Keys("\x1B_G", 0ms), (std::vector<int>{TerminalAltBase + '_', 'G'}));

    // A lone Escape is still quick while answers are expected; an answer never finished is
    // dropped once the time is over.
    TerminalKeyDecoder e(50ms);
    e.expectReplies(t0 + 5s);
    EXPECT_EQ(Take(e, "\x1B", 60ms).front().kind, TerminalKey::Kind::Escape);
    EXPECT_TRUE(Take(e, "\x1B_Gi=31", 4000ms).empty());
    EXPECT_TRUE(Take(e, "", 6000ms).empty());
    EXPECT_EQ(e.held(), 0u);
}

TEST(TerminalKeys, ReaderWaitsOnlyToTellEscapeFromASequence) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    TerminalKeyReader reader(fds[0], 200ms);
    auto start = Clock::now();
    auto code = [&] {
        const auto key = reader.poll();
        return key ? std::optional<int>(key->code()) : std::nullopt;
    };
    EXPECT_EQ(code(), std::nullopt) << "nothing waiting";
    ASSERT_EQ(::write(fds[1], "\x1B[A", 3), 3);
    EXPECT_EQ(code(), TerminalSequenceBase + 'A');
    EXPECT_LT(Clock::now() - start, 150ms) << "no waiting without a lone ESC";

    ASSERT_EQ(::write(fds[1], "\x1B", 1), 1);
    start = Clock::now();
    EXPECT_EQ(code(), TerminalEscape);
    EXPECT_GE(Clock::now() - start, 199ms) << "it waited for the rest of a sequence";
    EXPECT_LT(Clock::now() - start, 2000ms);

    // The rest of a sequence arriving a little later still makes one key.
    ASSERT_EQ(::write(fds[1], "\x1B", 1), 1);
    std::thread late([&] {
        std::this_thread::sleep_for(10ms);
        (void)!::write(fds[1], "[B", 2);
    });
    EXPECT_EQ(code(), TerminalSequenceBase + 'B');
    late.join();

    // At the end of the input a lone ESC is still the Escape key.
    ASSERT_EQ(::write(fds[1], "\x1B", 1), 1);
    ::close(fds[1]);
    EXPECT_EQ(code(), TerminalEscape);
    EXPECT_EQ(code(), std::nullopt);
    ::close(fds[0]);
}

} // namespace
} // namespace zor::sys
