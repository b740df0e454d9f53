/*
 * Converts text between code page 437 and UTF-8, with Unicode code points as the step between. Two
 * tables give the code point of a byte, and a map built from the same tables leads back, so the
 * two directions agree. DecodeUtf8 is the strict decoder behind Utf8ToCp437 and IsValidUtf8,
 * whereas Utf8CodePoints trusts its input. ASCII passes through unchanged, and what has no
 * counterpart becomes a question mark instead of an error.
 */
#include "common/cp437.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace zor {
namespace {

// Indexed by the byte itself, for the bytes below 32 when they are shown as pictures and not
// obeyed as control characters.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by the byte less 128: byte 0x84 reads entry 4, which is 0x00E4.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

const std::unordered_map<char32_t, unsigned char>& ReverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, unsigned char> t;
        for (int i = 1; i < 32; ++i)
            t.emplace(kLowGlyphs[static_cast<std::size_t>(i)], i);
        t.emplace(0x2302, 127);
        for (int i = 0; i < 128; ++i)
            t.emplace(kHigh[static_cast<std::size_t>(i)], 128 + i);
        // Common stand-ins typed in UTF-8 sources and files.
        t.emplace(0x03B2, 0xE1); // Greek beta for sharp s
        t.emplace(0x2211, 0xE4); // n-ary summation for capital sigma
        return t;
    }();
    return table;
}

} // namespace

// The flag matters only below 128: byte 13 stays a carriage return without it and becomes the note
// 0x266A with it.
char32_t Cp437ToUnicode(unsigned char byte, bool graphic) {
    if (byte >= 128) return kHigh[byte - 128u];
    if (graphic) {
        if (byte == 0) return 0x0020;
        if (byte < 32) return kLowGlyphs[byte];
        if (byte == 127) return 0x2302;
    }
    return byte;
}

unsigned char UnicodeToCp437(char32_t cp) {
    if (cp < 128) return static_cast<unsigned char>(cp);
    const auto& t = ReverseTable();
    auto it = t.find(cp);
    // The result does not tell a replaced character from a real question mark; a caller that must
    // know has to compare code points.
    return it == t.end() ? '?' : it->second;
}

std::u32string Utf8CodePoints(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The length comes from the first byte alone and the following bytes are not checked, so
        // the input should be valid UTF-8.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // A sequence cut off by the end of the text is dropped, which also keeps the loop below
        // from reading past it.
        if (i + n > utf8.size()) break;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

// Expects a valid code point and does not check it. 0x00E4 takes the second branch and gives the
// bytes 0xC3 0xA4.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {
// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is invalid.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    // The smallest code point that needs a sequence of this length, for the check at the end.
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode and surrogates. The bytes 0xC0 0xAF, for
    // instance, give 0x2F, which is below the 0x80 that two bytes must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}
} // namespace

std::string Utf8ToCp437(std::string_view utf8) {
    std::string out;
    // Enough for the whole result, since each step writes one byte for one or more bytes read.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {
            out += '?';
            ++i;
        } else {
            out += static_cast<char>(UnicodeToCp437(cp));
            i += len;
        }
    }
    return out;
}

void AppendCp437AsUtf8(std::string& out, std::string_view cp437) {
    // ASCII is itself in both, and most of what is converted; a run of it is found eight
    // bytes at a time and copied at once.
    const char* p = cp437.data();
    const char* const end = p + cp437.size();
    while (p < end) {
        const char* run = p;
        for (std::uint64_t word; end - run >= 8; run += 8) {
            // memcpy reads the word at any alignment. The mask tests the top bit of each of the
            // eight bytes, so the byte order does not matter.
            std::memcpy(&word, run, 8);
            if ((word & 0x8080808080808080ULL) != 0) break;
        }
        // Finds the exact end of the run, inside the word that stopped the loop above or among the
        // last bytes, fewer than eight.
        while (run < end && static_cast<unsigned char>(*run) < 128)
            ++run;
        out.append(p, std::size_t(run - p));
        if (run == end) break;
        AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(*run)));
        p = run + 1;
    }
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    // An estimate, not a limit: characters from 0x0800 on, such as the box lines, take three
    // bytes, and the string then grows by itself.
    out.reserve(cp437.size() * 2);
    AppendCp437AsUtf8(out, cp437);
    return out;
}

// Stops at the first bad sequence; an empty text is valid.
bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

} // namespace zor
