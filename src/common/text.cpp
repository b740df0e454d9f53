/*
 * Byte-wise helpers that test a text, edit it in place or build an escaped copy, without
 * consulting the locale or keeping state between calls.
 */
#include "common/text.h"

#include <algorithm>

namespace zor {

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

void RemoveBlanks(std::string& text) {
    std::erase(text, ' ');
}

void UpperCase(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string EscapeControls(std::string_view text, QuotedEncoding encoding) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u == 0x7F) {
            out += '^';
            // Flipping bit 6 gives the caret form: ESC, 0x1B, becomes 0x5B, "[", and DEL, 0x7F,
            // becomes 0x3F, "?".
            out += static_cast<char>(u ^ 0x40);
        } else if (encoding == QuotedEncoding::Utf8 && u == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            static constexpr char kHex[] = "0123456789abcdef";
            // Advancing i consumes the second byte too, so C2 85 leaves no raw byte behind.
            const auto c1 = static_cast<unsigned char>(text[++i]);
            out += "\\x";
            out += kHex[c1 >> 4];
            out += kHex[c1 & 0x0F];
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace zor
