// Any bytes as a terminal's input, arriving at times taken from the input: the decoder hands
// out well-formed keys, never holds bytes it cannot decide by its deadline (a reader would
// spin), and has decided everything once every wait is over.
#include "platform/sys/terminal_keys.h"

#include <cstdint>
#include <cstdlib>

using namespace zor::sys;

namespace {

void Check(const TerminalKey& k) {
    using Kind = TerminalKey::Kind;
    switch (k.kind) {
    case Kind::Character:
    case Kind::Alt:
        if (k.character > 0x10FFFF) std::abort();
        break;
    case Kind::Sequence: {
        const TerminalSequence& s = k.sequence;
        if (s.introducer != '[' && s.introducer != 'O') std::abort();
        if (s.final < 0x40 || s.final > 0x7E) std::abort();
        if (s.parameters.size() > TerminalKeyDecoder::kMaxSequence) std::abort();
        for (std::size_t i = 0; i < 4; ++i)
            if (auto p = s.parameter(i); p && (*p < 0 || *p > 1000000)) std::abort();
        break;
    }
    case Kind::Escape:
    case Kind::Broken:
        break;
    }
}

} // namespace

// data[0]: bit 0 answers are expected for the first (data[0] >> 1) * 40 ms. Then pairs: the
// milliseconds that pass, the byte that arrives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    using Clock = TerminalKeyDecoder::Clock;
    using std::chrono::milliseconds;
    TerminalKeyDecoder decoder(milliseconds(25));
    Clock::time_point now{};
    if (data[0] & 1) decoder.expectReplies(now + milliseconds((data[0] >> 1) * 40));
    std::size_t pushed = 0, keys = 0;
    auto takeAll = [&] {
        while (auto k = decoder.take(now)) {
            Check(*k);
            if (++keys > pushed) std::abort(); // no key out of nothing
        }
        // What stays held is decided later, never at a time already past.
        if (decoder.held() > 0) {
            const auto deadline = decoder.deadline();
            if (!deadline || *deadline <= now) std::abort();
        }
    };
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        now += milliseconds(data[i]);
        takeAll();
        decoder.push(data[i + 1], now);
        ++pushed;
        takeAll();
    }
    now += std::chrono::hours(1);
    takeAll();
    if (decoder.held() != 0) std::abort();
    return 0;
}
