/*
 * Wraps a PNG in kitty graphics commands. The image is turned into base64 text as a whole and then
 * cut into chunks, each in its own escape sequence, with the image's settings in the first one
 * only. KittyDelete builds the command that removes the image with the same id.
 */
#include "platform/gfx/display.h"

namespace zor::gfx {

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to unsigned char stop bytes from 0x80 up from being sign-extended and spoiling
        // the other bits of v.
        const unsigned v = unsigned((unsigned char)bytes[i]) << 16 |
                           unsigned((unsigned char)bytes[i + 1]) << 8 |
                           unsigned((unsigned char)bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // One or two bytes are left over. They are padded with zero bits and the output is filled up
    // with '=': "M" becomes "TQ==" and "Ma" becomes "TWE=".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = unsigned((unsigned char)bytes[i]) << 16 |
                           (two ? unsigned((unsigned char)bytes[i + 1]) << 8 : 0u);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string KittyCommands(std::string_view png, unsigned id, int columns, int rows) {
    const std::string data = Base64(png);
    std::string out;
    out.reserve(data.size() + data.size() / kKittyChunk * 16 + 64);
    std::size_t at = 0;
    bool first = true;
    // The body runs at least once, so even empty data yields a complete command.
    do {
        const std::string_view chunk = std::string_view(data).substr(at, kKittyChunk);
        at += chunk.size();
        // m=1 announces a further chunk: 5000 characters go out as 4096 with m=1 and 904 with m=0.
        // As 4096 is a multiple of 4, no base64 group is split.
        const bool more = at < data.size();
        out += "\x1B_G";
        if (first) {
            // Transmit and show a PNG; the cursor stays where it is.
            out += "a=T,f=100,i=" + std::to_string(id) + ",C=1,";
            if (columns > 0 && rows > 0)
                out += "c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",";
        }
        out += more ? "m=1,q=2;" : "m=0,q=2;";
        out += chunk;
        out += "\x1B\\";
        first = false;
    } while (at < data.size());
    return out;
}

std::string KittyDelete(unsigned id) {
    return "\x1B_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1B\\";
}

} // namespace zor::gfx
