/*
 * Turns a bitmap of colour indices into the text of a sixel escape sequence. The overload without
 * a palette builds one and hands on to the other, which writes the header, defines the colours
 * that occur, then works down the picture in bands of six rows. Within a band each colour present
 * gets its own pass over the same columns, as run-length coded characters.
 */
#include "platform/gfx/display.h"

#include "platform/gfx/png_file.h"

#include <array>

namespace zor::gfx {
namespace {

// The short form with ! and a count starts at four, where it first saves a byte: four of ~ become
// !4~, while !3~ would be as long as the run itself.
void AppendRun(std::string& out, char ch, int count) {
    if (count >= 4) {
        out += '!';
        out += std::to_string(count);
        out += ch;
    } else {
        out.append(std::size_t(count), ch);
    }
}

// Sixel colour parts run from 0 to 100. Adding 127 rounds to the nearest, so 128 gives 50 and 255
// gives 100.
int Percent(std::uint8_t v) {
    return (v * 100 + 127) / 255;
}

} // namespace

std::string EncodeSixel(const Bitmap& bitmap) {
    std::vector<Rgb> palette;
    for (int c = 0; c <= std::min(bitmap.maxColor, 255); ++c)
        palette.push_back(PaletteColour(c, bitmap.maxColor));
    return EncodeSixel(bitmap, palette);
}

std::string EncodeSixel(const Bitmap& bitmap, const std::vector<Rgb>& palette) {
    const int w = bitmap.width, h = bitmap.height;
    std::string out = "\x1BP0;1;0q\"1;1;" + std::to_string(w) + ";" + std::to_string(h);
    const int colours = std::min(bitmap.maxColor, 255) + 1;
    std::vector<bool> used(static_cast<std::size_t>(colours), false);
    used[0] = true;
    for (std::uint8_t p : bitmap.pixels)
        if (p < colours) used[p] = true;
    for (int c = 0; c < colours; ++c) {
        if (!used[std::size_t(c)]) continue;
        const Rgb rgb = palette[std::size_t(c)];
        out += "#" + std::to_string(c) + ";2;" + std::to_string(Percent(rgb.r)) + ";" +
               std::to_string(Percent(rgb.g)) + ";" + std::to_string(Percent(rgb.b));
    }
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w));
    std::vector<bool> inBand(static_cast<std::size_t>(colours));
    for (int top = 0; top < h; top += 6) {
        const int rows = std::min(6, h - top);
        std::fill(inBand.begin(), inBand.end(), false);
        for (int k = 0; k < rows; ++k) {
            const std::uint8_t* line = bitmap.pixels.data() + std::size_t(top + k) * w;
            for (int x = 0; x < w; ++x)
                inBand[line[x] < colours ? line[x] : 0] = true;
        }
        bool firstColour = true;
        for (int c = 0; c < colours; ++c) {
            if (!inBand[std::size_t(c)]) continue;
            std::fill(bits.begin(), bits.end(), std::uint8_t{0});
            for (int k = 0; k < rows; ++k) {
                const std::uint8_t* line = bitmap.pixels.data() + std::size_t(top + k) * w;
                // Bit k stands for row k of the band, the top row lowest: a column with this
                // colour in rows 0 and 2 gets 5, sent below as character 68, D.
                for (int x = 0; x < w; ++x)
                    if (line[x] == c) bits[std::size_t(x)] |= std::uint8_t(1u << k);
            }
            // Trailing columns without a dot of this colour need not be sent.
            int last = w;
            while (last > 0 && bits[std::size_t(last - 1)] == 0)
                --last;
            // The $ goes back to the band's left edge, so that the next colour draws over the same
            // six rows.
            if (!firstColour) out += '$';
            firstColour = false;
            out += '#';
            out += std::to_string(c);
            int x = 0;
            while (x < last) {
                int run = 1;
                while (x + run < last && bits[std::size_t(x + run)] == bits[std::size_t(x)])
                    ++run;
                AppendRun(out, char(63 + bits[std::size_t(x)]), run);
                x += run;
            }
        }
        if (top + 6 < h) out += '-';
    }
    out += "\x1B\\";
    return out;
}

} // namespace zor::gfx
