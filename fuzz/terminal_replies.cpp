// Any bytes as a terminal's answers to the picture questions: taking them apart keeps every
// byte that is no answer, in order, hands back a cut-off answer as the input's end, and only
// sees what is there.
#include "platform/sys/terminal_graphics.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace zor::sys;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TerminalReplies r = ParseReplies(bytes);
    if (r.other.size() + r.incomplete.size() > bytes.size()) std::abort();
    if (bytes.substr(bytes.size() - r.incomplete.size()) != r.incomplete) std::abort();
    // The other bytes are the input's bytes in their order.
    std::size_t at = 0;
    for (char c : r.other) {
        at = bytes.find(c, at);
        if (at == std::string_view::npos || at >= bytes.size() - r.incomplete.size()) std::abort();
        ++at;
    }
    if (r.kittyOk && bytes.find("OK") == std::string_view::npos) std::abort();
    if (r.deviceAttributes && bytes.find('c') == std::string_view::npos) std::abort();
    if (!r.deviceAttributes && !r.attributes.empty()) std::abort();
    for (int a : r.attributes)
        if (a < 0 || a > 1000000) std::abort();
    if (r.windowWidth < 0 || r.windowHeight < 0 || r.windowWidth > 1000000 ||
        r.windowHeight > 1000000)
        std::abort();
    // The decision takes any answers.
    for (const char* term : {"xterm", "xterm-kitty", "linux", "screen"}) {
        GraphicsEnvironment env;
        env.term = term;
        env.tty = true;
        for (bool pixels : {false, true}) {
            const PictureProtocol p = ChooseProtocol(env, r, pixels);
            if (p == PictureProtocol::Sixel && !pixels) std::abort();
            if (p == PictureProtocol::Kitty && !r.kittyOk) std::abort();
        }
    }
    return 0;
}
