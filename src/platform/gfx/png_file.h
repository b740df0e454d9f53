#pragma once
// PNG files of a canvas: indexed colour, one palette entry per canvas colour.
#include "platform/gfx/canvas.h"
#include "platform/gfx/scale.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor::gfx {

// The colour a canvas colour is shown in (0 black, the drawing colour white).
struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb PaletteColour(int colour, int maxColor);

// Writes the canvas; on failure returns false and, if asked, the reason.
bool WritePng(const Canvas& canvas, const std::string& path, std::string* error = nullptr);

// A bitmap as the bytes of an indexed PNG, in memory; empty when it cannot be encoded.
std::string EncodePng(const Bitmap& bitmap);
// RGB pixels (3 bytes each, row-major) as PNG bytes, fast rather than small; empty on failure.
std::string EncodeRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb);
// The same from rows of 4 bytes a pixel, blue, green, red and one unused (Cairo's RGB24 on a
// little-endian machine), stride bytes apart.
std::string EncodeBgrxPng(int width, int height, int stride, const std::uint8_t* data);
// The same a band of rows at a time, so that only one band's pixels need exist: band(first,
// count, stride) makes the rows first..first+count-1 and returns where they begin.
using BgrxBand = std::function<const std::uint8_t*(int first, int count, int& stride)>;
std::string EncodeBgrxPngInBands(int width, int height, int bandRows, const BgrxBand& band);

// An image read back from a PNG file: a palette PNG as it is, any other kind indexed by the
// colours it uses (at most 256).
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // row-major palette indices
    std::vector<Rgb> palette;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};
std::optional<IndexedImage> ReadPng(const std::string& path, std::string* error = nullptr);
std::optional<IndexedImage> DecodePng(std::string_view bytes, std::string* error = nullptr);

// An RGB image, for diff pictures.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels,
                 std::string* error = nullptr);

} // namespace zor::gfx
