/*
 * Turns a canvas or an already drawn picture into what a terminal is to show, with one class per
 * kind of output and MakeDisplay choosing between them. The kitty and sixel classes encode pixels
 * and pass the result through Placed, which adds the cursor movements that centre it; the text
 * class fills a grid of cells as large as the area. A canvas is fitted and scaled first, while
 * images, PNG bytes and raw pixels keep the size they arrive with.
 */
#include "platform/gfx/display.h"

#include "platform/gfx/png_file.h"

#include <algorithm>

namespace zor::gfx {
namespace {

using sys::PictureProtocol;

// Rounds up so that a partly covered cell counts whole: 100 pixels in cells of 8 give 107 / 8 =
// 13. A cell size of zero or less gives 0 rather than a division by zero.
int CeilDiv(int a, int b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

// The picture centred in the area: ESC 7, the cursor to its top-left cell, the picture, ESC 8.
std::string Placed(const PictureArea& area, Size pixels, const std::string& payload) {
    const int columns = CeilDiv(pixels.width, area.cellWidth);
    const int rows = CeilDiv(pixels.height, area.cellHeight);
    // An odd spare cell falls after the picture: 13 columns in 80 leave 67, so left is 33 and the
    // cursor goes to column 34, as terminals count from 1. A picture larger than the area starts
    // at its first cell.
    const int left = std::max(0, (area.columns - columns) / 2);
    const int top = std::max(0, (area.rows - rows) / 2);
    // The literals are split after the escape because a hex escape takes in the hex digits that
    // follow it, here the 7 and the 8.
    return "\x1B"
           "7\x1B[" +
           std::to_string(top + 1) + ";" + std::to_string(left + 1) + "H" + payload +
           "\x1B"
           "8";
}

// The pictures go out under one fixed id, so the single delete in removal fits whichever render
// method was used.
class KittyDisplay final : public Display {
  public:
    PictureProtocol protocol() const override { return PictureProtocol::Kitty; }
    Picture render(const Canvas& canvas, const PictureArea& area) const override {
        Picture p;
        p.size = FitPicture(canvas.width(), canvas.height(), area.columns * area.cellWidth,
                            area.rows * area.cellHeight);
        const std::string png = EncodePng(ScaleOr(canvas, p.size));
        // With a guessed cell size the terminal is told the cells, and scales into them.
        const int columns = area.pixelsKnown ? 0 : CeilDiv(p.size.width, area.cellWidth);
        const int rows = area.pixelsKnown ? 0 : CeilDiv(p.size.height, area.cellHeight);
        p.bytes = Placed(area, p.size, KittyCommands(png, kKittyImageId, columns, rows));
        return p;
    }
    Picture renderImage(const RgbImage& image, const PictureArea& area) const override {
        return renderPng(EncodeRgbPng(image.width, image.height, image.rgb),
                         {image.width, image.height}, area);
    }
    bool takesPng() const override { return true; }
    // The PNG is not opened here, so the size given by the caller decides the centring.
    Picture renderPng(const std::string& png, Size size, const PictureArea& area) const override {
        Picture p;
        p.size = size;
        // Zeros make KittyCommands leave out the cell counts, and the picture is shown at its own
        // pixel size.
        const int columns = area.pixelsKnown ? 0 : CeilDiv(p.size.width, area.cellWidth);
        const int rows = area.pixelsKnown ? 0 : CeilDiv(p.size.height, area.cellHeight);
        p.bytes = Placed(area, p.size, KittyCommands(png, kKittyImageId, columns, rows));
        return p;
    }
    bool takesPixels() const override { return true; }
    Picture renderPixels(const PixelView& pixels, const PictureArea& area) const override {
        Picture p;
        p.size = {pixels.width, pixels.height};
        const int columns = area.pixelsKnown ? 0 : CeilDiv(p.size.width, area.cellWidth);
        const int rows = area.pixelsKnown ? 0 : CeilDiv(p.size.height, area.cellHeight);
        // Raw RGB does not carry its dimensions as a PNG does, so the command has to state them.
        const std::string format = "f=24,s=" + std::to_string(pixels.width) +
                                   ",v=" + std::to_string(pixels.height) + ",o=z";
        p.bytes = Placed(
            area, p.size,
            KittyCommands(ZlibRgbOfBgrx(pixels.width, pixels.height, pixels.stride, pixels.data),
                          kKittyImageId, columns, rows, format));
        return p;
    }
    std::string removal() const override { return KittyDelete(kKittyImageId); }
};

class SixelDisplay final : public Display {
  public:
    PictureProtocol protocol() const override { return PictureProtocol::Sixel; }
    Picture render(const Canvas& canvas, const PictureArea& area) const override {
        Picture p;
        // Whole bands of six rows, so that the last band stays inside the area too.
        const int height = area.rows * area.cellHeight / 6 * 6;
        p.size = FitPicture(canvas.width(), canvas.height(), area.columns * area.cellWidth, height);
        p.bytes = Placed(area, p.size, EncodeSixel(ScaleOr(canvas, p.size)));
        return p;
    }
    // Has to round as render does, or the last band would reach below the area: 25 rows of 16
    // pixels are 400, and 400 / 6 * 6 gives 396.
    Size imageSize(const PictureArea& area) const override {
        return {area.columns * area.cellWidth, area.rows * area.cellHeight / 6 * 6};
    }
    Picture renderImage(const RgbImage& image, const PictureArea& area) const override {
        Picture p;
        p.size = {image.width, image.height};
        std::vector<Rgb> palette;
        const Bitmap bitmap = QuantiseRgb(image, palette);
        p.bytes = Placed(area, p.size, EncodeSixel(bitmap, palette));
        return p;
    }
};

class TextDisplay final : public Display {
  public:
    explicit TextDisplay(bool braille) : braille_(braille) {}
    PictureProtocol protocol() const override {
        return braille_ ? PictureProtocol::Braille : PictureProtocol::HalfBlocks;
    }
    Picture render(const Canvas& canvas, const PictureArea& area) const override {
        // With 8x16 cells the dots are square in both forms: the ratio passed below is 32 to 32
        // for braille and 16 to 16 for half blocks. Multiplying crosswise avoids the rounding of a
        // division.
        const int dx = braille_ ? 2 : 1, dy = braille_ ? 4 : 2;
        Picture p;
        // A dot is a cell's width / dx by its height / dy; only the ratio counts.
        p.size = FitPicture(canvas.width(), canvas.height(), area.columns * dx, area.rows * dy,
                            area.cellWidth * dy, area.cellHeight * dx);
        const CellPicture picture = CellsOf(ScaleOr(canvas, p.size), braille_);
        CellPicture& cells = p.cells;
        cells.columns = std::max(area.columns, 0);
        cells.rows = std::max(area.rows, 0);
        const std::size_t n = std::size_t(cells.columns) * cells.rows;
        cells.chars.assign(n, U' ');
        cells.colours.assign(n, 0);
        const int left = std::max(0, (cells.columns - picture.columns) / 2);
        const int top = std::max(0, (cells.rows - picture.rows) / 2);
        // The bounds on top + y and left + x cut off a picture larger than the grid, which keeps
        // the index inside chars and colours.
        for (int y = 0; y < picture.rows && top + y < cells.rows; ++y)
            for (int x = 0; x < picture.columns && left + x < cells.columns; ++x) {
                const std::size_t i = std::size_t(top + y) * cells.columns + left + x;
                cells.chars[i] = picture.at(x, y);
                cells.colours[i] = picture.colour(x, y);
            }
        return p;
    }

  private:
    bool braille_;
};

} // namespace

Bitmap QuantiseRgb(const RgbImage& image, std::vector<Rgb>& palette) {
    palette.clear();
    // Blue varies fastest, so entry r * 36 + g * 6 + b holds the colour of those levels. The index
    // computed for each pixel below depends on this nesting.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(
                    {std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51)});
    Bitmap bitmap;
    bitmap.width = image.width;
    bitmap.height = image.height;
    bitmap.maxColor = 215;
    bitmap.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    // Rounds to the nearest of six levels: 25 gives 252 / 255 = 0, 26 gives 257 / 255 = 1 and 255
    // gives 5. The largest index is therefore 180 + 30 + 5 = 215, which is maxColor.
    const auto level = [](std::uint8_t v) { return (v * 5 + 127) / 255; };
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const std::uint8_t* p = &image.rgb[3 * i];
        bitmap.pixels[i] = std::uint8_t(level(p[0]) * 36 + level(p[1]) * 6 + level(p[2]));
    }
    return bitmap;
}

std::unique_ptr<Display> MakeDisplay(PictureProtocol protocol) {
    switch (protocol) {
    case PictureProtocol::Kitty:
        return std::make_unique<KittyDisplay>();
    case PictureProtocol::Sixel:
        return std::make_unique<SixelDisplay>();
    case PictureProtocol::Braille:
        return std::make_unique<TextDisplay>(true);
    case PictureProtocol::HalfBlocks:
        return std::make_unique<TextDisplay>(false);
    case PictureProtocol::None:
        break;
    }
    // PictureProtocol::None arrives here, so callers have to be ready for null.
    return nullptr;
}

} // namespace zor::gfx
