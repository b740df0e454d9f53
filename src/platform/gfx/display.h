#pragma once
// Showing a finished canvas in a terminal: kitty graphics (an in-memory PNG), sixel, or text
// cells (braille dots, or half blocks). A display turns the canvas into what the terminal is
// to get; writing it is the caller's. Every display keeps the canvas's aspect, fits the cells
// it is given and down-scales without losing one-pixel lines (see scale.h).
#include "platform/gfx/canvas.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/scale.h"
#include "platform/gfx/surface.h"
#include "platform/sys/terminal_graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zor::gfx {

// The text cells a picture may cover (the terminal's rows above its last one, so that nothing
// scrolls) and the size of one cell in pixels.
struct PictureArea {
    int columns = 80, rows = 24;
    int cellWidth = 8, cellHeight = 16;
    bool pixelsKnown = false; // the cell size is the terminal's, not a guess
};

// A picture made of text cells, as large as the area, the picture centred in it.
struct CellPicture {
    int columns = 0, rows = 0;
    std::vector<char32_t> chars;       // U' ' where nothing is drawn
    std::vector<std::uint8_t> colours; // the text colour (0..15) of each cell, on black
    char32_t at(int x, int y) const { return chars[std::size_t(y) * columns + x]; }
    std::uint8_t colour(int x, int y) const { return colours[std::size_t(y) * columns + x]; }
};

struct Picture {
    std::string bytes; // for the terminal as they are (kitty, sixel)
    CellPicture cells; // for the text screen (text displays)
    Size size;         // of the scaled picture, in pixels or dots
};

class Display {
  public:
    virtual ~Display() = default;
    virtual sys::PictureProtocol protocol() const = 0;
    // Raw bytes (kitty, sixel) or cells (text).
    bool writesBytes() const {
        return protocol() == sys::PictureProtocol::Kitty ||
               protocol() == sys::PictureProtocol::Sixel;
    }
    virtual Picture render(const Canvas& canvas, const PictureArea& area) const = 0;
    // The pixels a picture drawn for the area takes (kitty and sixel; sixel in whole bands).
    virtual Size imageSize(const PictureArea& area) const {
        return {area.columns * area.cellWidth, area.rows * area.cellHeight};
    }
    // A picture already drawn at imageSize (kitty and sixel); nothing for the text displays.
    virtual Picture renderImage(const RgbImage&, const PictureArea&) const { return {}; }
    // Whether renderPng takes the picture as PNG bytes (kitty), which saves copying it.
    virtual bool takesPng() const { return false; }
    virtual Picture renderPng(const std::string&, Size, const PictureArea&) const { return {}; }
    // Whether renderPixels takes a raster surface's pixels as they are (kitty).
    virtual bool takesPixels() const { return false; }
    virtual Picture renderPixels(const PixelView&, const PictureArea&) const { return {}; }
    // The bytes that take a shown picture off the terminal again; empty where clearing the
    // cells does it.
    virtual std::string removal() const { return {}; }
};

// Null for PictureProtocol::None.
std::unique_ptr<Display> MakeDisplay(sys::PictureProtocol protocol);

// The text colour (0..15) a canvas colour is shown in, matching PaletteColour.
std::uint8_t TextColour(int colour, int maxColor);

// The parts, for tests and benchmarks.
inline constexpr unsigned kKittyImageId = 5117;
inline constexpr std::size_t kKittyChunk = 4096;
std::string Base64(std::string_view bytes);
// The kitty commands that show a PNG (base64 in chunks, every command with q=2 so that no
// answer comes back); with columns and rows > 0 the terminal scales it into that many cells.
std::string KittyCommands(std::string_view png, unsigned id, int columns, int rows,
                          std::string_view format = "f=100");
// Pixels of 4 bytes (blue, green, red, unused) as the zlib stream of their RGB bytes, for
// kitty's f=24,o=z: runs of a pixel and copies of the row above, found by comparing whole
// pixels, with deflate's fixed codes. A plot, mostly background, is encoded in a fraction of
// the time PNG takes, at about one and a half times its size.
std::string ZlibRgbOfBgrx(int width, int height, int stride, const std::uint8_t* data);
std::string KittyDelete(unsigned id);
// A sixel image of the bitmap (colour registers = canvas colours, 0 painted too).
std::string EncodeSixel(const Bitmap& bitmap);
// The same with the colour of each register given.
std::string EncodeSixel(const Bitmap& bitmap, const std::vector<Rgb>& palette);
// An RGB image in 216 colours (six levels a channel), for sixel.
Bitmap QuantiseRgb(const RgbImage& image, std::vector<Rgb>& palette);
// The cells of a bitmap of 2x4 (braille) or 1x2 (half blocks) dots per cell.
CellPicture CellsOf(const Bitmap& bitmap, bool braille);

} // namespace zor::gfx
