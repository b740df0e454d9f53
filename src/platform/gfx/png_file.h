#pragma once
// PNG files of a canvas: indexed colour, one palette entry per canvas colour.
#include "platform/gfx/canvas.h"

#include <cstdint>
#include <optional>
#include <string>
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

// An indexed image read back from a PNG file that WritePng (or any palette PNG) wrote.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // row-major palette indices
    std::vector<Rgb> palette;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};
std::optional<IndexedImage> ReadPng(const std::string& path, std::string* error = nullptr);

// An RGB image, for diff pictures.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels,
                 std::string* error = nullptr);

} // namespace zor::gfx
