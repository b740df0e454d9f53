/*
 * Finds out what kind of picture the terminal can show and how large its window is. The
 * environment is gathered once, GraphicsQuery turns it into the bytes worth sending, QueryTerminal
 * sends them and collects raw answers until the device attributes arrive or time runs out,
 * ParseReplies takes those bytes apart, and ChooseProtocol weighs environment and answers. Only
 * the query and the window size touch a descriptor; the other steps work on values alone. The
 * device-attributes question goes last in every query, so its answer marks the end of waiting.
 */
#include "platform/sys/terminal_graphics.h"

#include "platform/os/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zor::sys {
namespace {

constexpr char ESC = '\x1B';
// Asks whether the kitty graphics protocol is there: a 1x1 query that stores nothing.
constexpr std::string_view kKittyQuery = "\x1B_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1B\\";
constexpr std::string_view kPixelQuery = "\x1B[14t";
constexpr std::string_view kDeviceAttributes = "\x1B[c";

// An unset variable reads as an empty string, since building a std::string from a null pointer is
// undefined; callers therefore cannot tell unset from empty.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// substr clips to the length of s, so a text shorter than the prefix compares unequal instead of
// reading past its end.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A hint only decides whether the kitty question is sent. Without a user setting, ChooseProtocol
// wants the OK answer as well.
bool KittyHint(const GraphicsEnvironment& env) {
    return env.term == "xterm-kitty" || !env.kittyWindowId.empty() || env.term == "xterm-ghostty" ||
           env.termProgram == "ghostty";
}

// Terminals whose answers are not worth waiting for, or that must not get DCS and APC strings.
bool TextOnly(const GraphicsEnvironment& env) {
    return env.term == "linux" || !env.tmux.empty() || StartsWith(env.term, "screen") ||
           StartsWith(env.term, "tmux");
}

// Parameters of a control sequence body "1;22;3": false on anything but digits and ';'.
bool Parameters(std::string_view body, std::vector<int>& out) {
    // "1;;3" gives 1, 0, 3, and an empty body gives a single 0, because the last field is pushed
    // even when it has no digits.
    out.clear();
    int value = 0;
    bool digit = false;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            // The cap is applied at each digit, so value * 10 + 9 stays near ten million and a
            // long run of digits cannot overflow int.
            value = std::min(value * 10 + (c - '0'), 1000000);
            digit = true;
        } else if (c == ';') {
            out.push_back(digit ? value : 0);
            value = 0;
            digit = false;
        } else {
            return false;
        }
    }
    out.push_back(digit ? value : 0);
    return true;
}

// The answer to our query in its own form, "i=31;OK" (keys, then the message): an OK
// somewhere in an error text is no yes.
bool KittyQueryAnswered(std::string_view body) {
    const std::size_t semicolon = body.find(';');
    // The message is everything after the first ';' and must equal OK exactly, so "i=31;ERROR:OK"
    // is refused.
    if (semicolon == std::string_view::npos || body.substr(semicolon + 1) != "OK") return false;
    std::string_view keys = body.substr(0, semicolon);
    bool ours = false;
    while (!keys.empty()) {
        const std::size_t comma = keys.find(',');
        const std::string_view pair = keys.substr(0, comma);
        const std::size_t eq = pair.find('=');
        // A key without '=' or without a name spoils the whole answer, even if i=31 was already
        // seen.
        if (eq == std::string_view::npos || eq == 0) return false;
        if (pair == "i=31") ours = true;
        // The last pair has no comma. npos + 1 wraps round to 0, so without this test the same
        // pair would be cut out again for ever.
        keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
    }
    return ours;
}

} // namespace

GraphicsEnvironment GraphicsEnvironment::FromProcess(bool tty) {
    GraphicsEnvironment env;
    env.term = Env("TERM");
    env.tmux = Env("TMUX");
    env.kittyWindowId = Env("KITTY_WINDOW_ID");
    env.termProgram = Env("TERM_PROGRAM");
    env.setting = Env("ZOR_GRAPHICS");
    env.tty = tty;
    return env;
}

// Returns nullopt for an empty or unknown setting, which leaves the choice to the query and
// ChooseProtocol. "text" depends on TERM: half blocks on the Linux console, braille elsewhere.
std::optional<PictureProtocol> ProtocolSetting(const GraphicsEnvironment& env) {
    const std::string& s = env.setting;
    if (s == "kitty") return PictureProtocol::Kitty;
    if (s == "sixel") return PictureProtocol::Sixel;
    if (s == "text")
        return env.term == "linux" ? PictureProtocol::HalfBlocks : PictureProtocol::Braille;
    if (s == "blocks") return PictureProtocol::HalfBlocks;
    if (s == "none") return PictureProtocol::None;
    return std::nullopt;
}

// Walks the bytes once. Recognised answers are consumed whole, an answer cut off at the end goes
// to incomplete, and everything else goes to other byte by byte in its order.
TerminalReplies ParseReplies(std::string_view bytes) {
    TerminalReplies r;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // An ESC as the very last byte has nothing after it to show an answer, so it counts as
        // typed.
        if (bytes[i] != ESC || i + 1 >= bytes.size()) {
            r.other += bytes[i++];
            continue;
        }
        const char kind = bytes[i + 1];
        if (kind == '_' && i + 2 < bytes.size() && bytes[i + 2] == 'G') {
            // A graphics answer: ESC _ G ... ESC backslash. Cut off: an answer still arriving.
            const std::size_t end = bytes.find("\x1B\\", i + 3);
            if (end == std::string_view::npos) {
                // Everything from the ESC on is kept here, so joining it with later bytes gives
                // the whole answer again.
                r.incomplete = bytes.substr(i);
                break;
            }
            const std::string_view body = bytes.substr(i + 3, end - i - 3);
            // An OK that comes after the device attributes is consumed but does not count, which
            // keeps kittyOk tied to the order of the questions.
            if (!r.deviceAttributes && KittyQueryAnswered(body)) r.kittyOk = true;
            i = end + 2;
            continue;
        }
        if (kind == '[') {
            // A control sequence: parameters, then a final byte.
            std::size_t j = i + 2;
            const bool privateMarker = j < bytes.size() && bytes[j] == '?';
            if (privateMarker) ++j;
            const std::size_t start = j;
            while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'))
                ++j;
            if (j >= bytes.size()) {
                // An answer still arriving; a bare ESC [ may be the start of a typed key.
                if (privateMarker || j > i + 2) {
                    r.incomplete = bytes.substr(i);
                    break;
                }
                r.other += bytes.substr(i);
                break;
            }
            std::vector<int> params;
            const bool numeric = Parameters(bytes.substr(start, j - start), params);
            // ESC [ ? 62 ; 4 c stores 62 and 4 as attributes; ChooseProtocol looks for the 4 to
            // pick sixel.
            if (numeric && privateMarker && bytes[j] == 'c') {
                r.deviceAttributes = true;
                r.attributes = params;
                i = j + 1;
                continue;
            }
            if (numeric && !privateMarker && bytes[j] == 't' && j > start) {
                // The height comes before the width: 4;600;800 means 800 wide and 600 high. Other
                // numeric reports ending in 't' are swallowed without being stored.
                if (params.size() == 3 && params[0] == 4) {
                    r.windowHeight = params[1];
                    r.windowWidth = params[2];
                }
                i = j + 1;
                continue;
            }
        }
        // Only one byte moves on here, even at the ESC of an unknown sequence. An arrow key ESC [
        // A thus reaches other as its three bytes, intact for whoever decodes the keys.
        r.other += bytes[i++];
    }
    return r;
}

std::string GraphicsQuery(const GraphicsEnvironment& env, bool needPixelSize) {
    const auto setting = ProtocolSetting(env);
    // A setting already names the kind, so the pixel size is then the only thing left to ask.
    // Nothing is sent without a terminal or to a text-only one.
    if (!env.tty || (setting && !needPixelSize) || TextOnly(env)) return {};
    if (setting && *setting != PictureProtocol::Kitty && *setting != PictureProtocol::Sixel)
        return {};
    std::string q;
    // The kitty question is left out when a setting exists or no hint speaks for it, which also
    // keeps the APC string from terminals that gave no sign of knowing it.
    if (!setting && KittyHint(env)) q += kKittyQuery;
    if (needPixelSize) q += kPixelQuery;
    q += kDeviceAttributes;
    return q;
}

// The order of the tests matters: the user's setting beats even a missing terminal, and a
// confirmed kitty answer beats sixel. The sixel check at the end applies to a setting too, so
// "sixel" without a known pixel size becomes braille.
PictureProtocol ChooseProtocol(const GraphicsEnvironment& env, const TerminalReplies& replies,
                               bool pixelSizeKnown) {
    PictureProtocol p;
    if (const auto setting = ProtocolSetting(env))
        p = *setting;
    else if (!env.tty)
        p = PictureProtocol::None;
    else if (env.term == "linux")
        p = PictureProtocol::HalfBlocks;
    else if (TextOnly(env))
        p = PictureProtocol::Braille;
    else if (KittyHint(env) && replies.kittyOk)
        p = PictureProtocol::Kitty;
    else if (std::find(replies.attributes.begin(), replies.attributes.end(), 4) !=
             replies.attributes.end())
        p = PictureProtocol::Sixel;
    else
        p = PictureProtocol::Braille;
    // A sixel picture of a guessed size could be taller than the window and scroll it.
    if (p == PictureProtocol::Sixel && !pixelSizeKnown) p = PictureProtocol::Braille;
    return p;
}

std::string QueryTerminal(int inFd, int outFd, std::string_view query, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed before writing, so the write and each retry share one time limit.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A query sent only in part may lack its final question, so no answer is waited for.
    if (WriteAll(outFd, query.data(), query.size()) != query.size()) return {};
    std::string got;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The remainder is cut down to whole milliseconds, so less than one left ends the wait.
        if (left <= 0) break;
        pollfd p{inFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout, a poll error or a hangup without data ends the loop; what was read so far is
        // still returned.
        if (ready <= 0 || !(p.revents & POLLIN)) break;
        char buffer[256];
        const ssize_t n = ::read(inFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        got.append(buffer, std::size_t(n));
        // The whole buffer is parsed again after each read, since an answer may be split between
        // two reads.
        if (ParseReplies(got).deviceAttributes) break;
    }
    return got;
}

WindowSize TerminalWindowSize(int fd) {
    WindowSize size;
    winsize ws{};
    // On a negative descriptor or a failed call all sizes stay 0. The pixel fields may be 0 even
    // on success, as a terminal need not fill them in.
    if (fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &ws) == 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
        size.width = ws.ws_xpixel;
        size.height = ws.ws_ypixel;
    }
    return size;
}

} // namespace zor::sys
