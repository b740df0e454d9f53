/*
 * Builds the escape sequences that show and remove a picture in the kitty graphics protocol, and
 * compresses raw pixels for them. KittyCommands turns its payload, a PNG or the output of
 * ZlibRgbOfBgrx, into base64 and cuts that into commands. The compressor walks the picture once,
 * picking a run, a copy from the row above or literal bytes, and sends the codes through BitWriter
 * while keeping the checksum in step.
 */
#include "platform/gfx/display.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace zor::gfx {

// Three bytes make 24 bits and then four digits: "Man" is 4D616E, whose top six bits are 19, the
// digit T, and the whole gives TWFu. The casts to unsigned char keep a negative char from
// spreading its sign over the other bits.
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = unsigned((unsigned char)bytes[i]) << 16 |
                           unsigned((unsigned char)bytes[i + 1]) << 8 |
                           unsigned((unsigned char)bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // Padding keeps the length a multiple of four: a lone "M" becomes TQ==, and two bytes give
    // three digits and one equals sign.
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

std::string KittyCommands(std::string_view png, unsigned id, int columns, int rows,
                          std::string_view format) {
    const std::string data = Base64(png);
    std::string out;
    out.reserve(data.size() + data.size() / kKittyChunk * 16 + 64);
    std::size_t at = 0;
    bool first = true;
    // An empty payload still gives one command, with m=0. Ten thousand digits go out as 4096, 4096
    // and 1808, marked m=1, m=1 and m=0; since 4096 is a multiple of four, no base64 group is
    // split.
    do {
        const std::string_view chunk = std::string_view(data).substr(at, kKittyChunk);
        at += chunk.size();
        const bool more = at < data.size();
        out += "\x1B_G";
        if (first) {
            // Transmit and show; the cursor stays where it is.
            out += "a=T,";
            out += format;
            out += ",i=" + std::to_string(id) + ",C=1,";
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

namespace zor::gfx {
namespace {

// Bits in deflate's order: the first bit is the lowest of the first byte.
struct BitWriter {
    std::string& out;
    std::uint64_t bits = 0;
    int count = 0;
    // value must have no bits set at n or above, as it is merged without a mask. Fewer than 32
    // bits wait between calls, so up to 32 more fit.
    void put(std::uint32_t value, int n) {
        bits |= std::uint64_t(value) << count;
        count += n;
        if (count >= 32) {
            const char four[4] = {char(bits), char(bits >> 8), char(bits >> 16), char(bits >> 24)};
            out.append(four, 4);
            bits >>= 32;
            count -= 32;
        }
    }
    // Zero bits fill the last byte: 11 waiting bits become two bytes and leave count at -5, hence
    // the reset.
    void flush() {
        for (; count > 0; count -= 8, bits >>= 8)
            out += char(bits);
        count = 0;
    }
};

// Deflate's fixed Huffman codes, reversed into the order they are written in.
struct FixedCodes {
    std::uint16_t code[288];
    std::uint8_t length[288];
    std::uint16_t lengthSymbol[259];
    std::uint8_t lengthExtraBits[259];
    std::uint16_t lengthExtra[259];
    FixedCodes() {
        for (int s = 0; s < 288; ++s) {
            const auto [first, base, n] = s < 144   ? std::tuple{0, 0x30, 8}
                                          : s < 256 ? std::tuple{144, 0x190, 9}
                                          : s < 280 ? std::tuple{256, 0, 7}
                                                    : std::tuple{280, 0xC0, 8};
            code[s] = Reversed(unsigned(base + s - first), n);
            length[s] = std::uint8_t(n);
        }
        static constexpr int kBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                          15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        // A length takes the largest base not above it and sends the rest as extra bits: 30 has
        // base 27, so symbol 271 and the value 3 in two bits. The bound 259 keeps the last round
        // from reading past kBase.
        for (int i = 0; i < 29; ++i)
            for (int l = kBase[i]; l < (i == 28 ? 259 : kBase[i + 1]); ++l) {
                lengthSymbol[l] = std::uint16_t(257 + i);
                lengthExtraBits[l] = std::uint8_t(kExtra[i]);
                lengthExtra[l] = std::uint16_t(l - kBase[i]);
            }
    }
    // Huffman codes are sent highest bit first but BitWriter starts at the lowest, so 3 in five
    // bits, 00011, is stored as 11000.
    static std::uint16_t Reversed(unsigned value, int n) {
        unsigned r = 0;
        for (int i = 0; i < n; ++i)
            r |= ((value >> i) & 1u) << (n - 1 - i);
        return std::uint16_t(r);
    }
};

struct Distance {
    std::uint16_t code = 0;
    int extraBits = 0;
    unsigned extra = 0;
};

// d has to be from 1 to 32768, or the search would run below the first base. A row of 640 pixels
// is 1920 bytes: base 1537 gives code 21, with 383 in 21 / 2 - 1 = 9 extra bits. Extra bits are
// not reversed.
Distance DistanceCode(unsigned d) {
    static constexpr unsigned kBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    int i = 29;
    while (kBase[i] > d)
        --i;
    return {FixedCodes::Reversed(unsigned(i), 5), i < 4 ? 0 : i / 2 - 1, d - kBase[i]};
}

} // namespace

std::string ZlibRgbOfBgrx(int width, int height, int stride, const std::uint8_t* data) {
    static const FixedCodes codes;
    std::string out = "\x78\x01";
    out.reserve(std::size_t(width) * std::size_t(height) / 8);
    BitWriter w{out};
    w.put(1, 1); // the last block
    w.put(1, 2); // with the fixed codes
    const auto literal = [&](unsigned byte) { w.put(codes.code[byte], codes.length[byte]); };
    // Runs are copies of the pixel before (3 bytes back) or of the row above.
    const auto match = [&](int pixels, const Distance& d) {
        // 86 pixels are 258 bytes, deflate's longest match, and one pixel is 3, its shortest. A
        // run of 100 pixels goes out as 258 and 42 bytes.
        for (; pixels > 0; pixels -= 86) {
            const int bytes = 3 * std::min(pixels, 86);
            const unsigned symbol = codes.lengthSymbol[bytes];
            w.put(codes.code[symbol], codes.length[symbol]);
            if (codes.lengthExtraBits[bytes])
                w.put(codes.lengthExtra[bytes], codes.lengthExtraBits[bytes]);
            w.put(d.code, 5);
            if (d.extraBits) w.put(d.extra, d.extraBits);
        }
    };
    const Distance previous = DistanceCode(3);
    // Deflate reaches back 32768 bytes, so rows wider than 10922 pixels do without copies from
    // above.
    const bool aboveReachable = 3 * width <= 32768;
    const Distance above = aboveReachable ? DistanceCode(unsigned(3 * width)) : Distance{};
    std::uint64_t a = 1, b = 0; // the Adler-32 sums of the RGB bytes
    // Adds a repeated pixel without a step per byte; a grows by s from one copy to the next, which
    // gives the triangular term. Two pixels of 1, 2, 3 at the start make b = 6 + 18 + 20 = 44 and
    // a = 13, the same as byte by byte. b goes first because it needs the old a.
    const auto sums = [&](std::uint32_t p, std::uint64_t times) {
        const std::uint64_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
        const std::uint64_t s = r + g + bl;
        b += 3 * times * a + 3 * s * (times * (times - 1) / 2) + times * (3 * r + 2 * g + bl);
        a += times * s;
    };
    // Masks off the unused byte so that its contents cannot break a run. The words are read as
    // little-endian, with red in bits 16 to 23.
    constexpr std::uint32_t kRgb = 0xFFFFFF;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        const auto* up =
            y > 0 && aboveReachable
                ? reinterpret_cast<const std::uint32_t*>(data + std::size_t(y - 1) * stride)
                : nullptr;
        for (int x = 0; x < width;) {
            const std::uint32_t p = row[x] & kRgb;
            int run = 0;
            // Runs are tried first because distance 3 costs no extra bits.
            if (x > 0) {
                const std::uint32_t before = row[x - 1] & kRgb;
                while (x + run < width && (row[x + run] & kRgb) == before)
                    ++run;
                if (run > 0) {
                    sums(before, std::uint64_t(run));
                    match(run, previous);
                    x += run;
                    continue;
                }
            }
            // A row equal to the one above is a single run: 640 pixels take eight matches. Its
            // pixels may differ among themselves, so they are summed singly.
            if (up) {
                while (x + run < width && (row[x + run] & kRgb) == (up[x + run] & kRgb))
                    sums(row[x + run++] & kRgb, 1);
                if (run > 0) {
                    match(run, above);
                    x += run;
                    continue;
                }
            }
            sums(p, 1);
            literal((p >> 16) & 0xFF);
            literal((p >> 8) & 0xFF);
            literal(p & 0xFF);
            ++x;
        }
        a %= 65521;
        b %= 65521;
    }
    // Symbol 256 ends the block. The flush has to come before the checksum, which starts on a byte
    // boundary, highest byte first.
    w.put(codes.code[256], codes.length[256]);
    w.flush();
    const std::uint32_t adler = std::uint32_t(b << 16 | a);
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(adler >> shift);
    return out;
}

} // namespace zor::gfx
