/*
 * Turns the canvas into printer bytes, with PrintCanvas choosing the routine by target. The needle
 * dumps switch to the full viewport, set the line spacing, send one band of eight pixels per line
 * and finally reset the spacing and flush. The laser dump keeps the current viewport and sends
 * raster rows through PrinterText, which flushes after each string. A failed write or flush shows
 * the message once and ends the dump.
 */
#include "graph/printer_output.h"

#include <string>

namespace zor {
namespace {

constexpr char ESC = '\x1B';

// Sets the viewport to the whole canvas without clipping and puts the old one back.
class FullScreen {
  public:
    explicit FullScreen(gfx::Canvas& c) : canvas_(c), saved_(c.viewport()) {
        canvas_.setViewport({0, 0, c.maxX(), c.maxY(), false});
    }
    // Runs on the early returns too, so a dump broken off by the printer still restores the
    // caller's viewport.
    ~FullScreen() { canvas_.setViewport(saved_); }
    FullScreen(const FullScreen&) = delete;
    FullScreen& operator=(const FullScreen&) = delete;

  private:
    gfx::Canvas& canvas_;
    gfx::Viewport saved_;
};

std::string Esc(std::string_view rest) {
    return std::string(1, ESC) + std::string(rest);
}

// Low byte first, as the graphics commands expect their column count: 640 goes out as 0x80, 0x02.
void AppendWord(std::string& out, int n) {
    out += char(n & 0xFF);
    out += char((n >> 8) & 0xFF);
}

bool Send(sys::ByteSink& port, const std::string& bytes, Ui& ui) {
    if (port.write(bytes)) return true;
    ui.error(kPrinterWriteFault);
    return false;
}

// The needle bytes go out as they are made; a port that buffers must not keep the end of
// the page (nor a failure to take it) back until it is closed.
bool SendLast(sys::ByteSink& port, const std::string& bytes, Ui& ui) {
    if (!Send(port, bytes, ui)) return false;
    if (port.flush()) return true;
    ui.error(kPrinterWriteFault);
    return false;
}

// Rounds up so that a partial band is printed as well: 350 pixels give 43 full bands and one more
// for the last 6.
int Bands(int size) {
    return size / 8 + (size % 8 != 0 ? 1 : 0);
}

} // namespace

PrinterText::Status PrinterText::write(std::string_view text) {
    const bool written = sink_.write(text);
    // The flush is tried even after a failed write, and both must succeed for Ok.
    const bool flushed = sink_.flush();
    return written && flushed ? Status::Ok : Status::DeviceWriteFault;
}

bool PrintNeedle9(gfx::Canvas& canvas, sys::ByteSink& port, Ui& ui) {
    FullScreen full(canvas);
    const int maxX = canvas.maxX(), maxY = canvas.maxY();
    if (!Send(port, Esc("3\x18"), ui)) return false;
    std::string band;
    for (int b = 0; b < Bands(maxY + 1); ++b) {
        band = Esc("L");
        AppendWord(band, maxX + 1);
        for (int x = 0; x <= maxX; ++x) {
            unsigned byte = 0;
            // The top pixel of the band goes to the highest bit: dots in rows 0 and 2 give 0xA0.
            for (int k = 0; k < 8; ++k)
                if (canvas.pixel(x, 8 * b + k) != 0) byte |= 0x80u >> k;
            band += char(byte);
        }
        band += '\n';
        if (!Send(port, band, ui)) return false;
    }
    return SendLast(port, Esc("2"), ui);
}

// Prints the picture turned by 90 degrees: bands are cut along x, and each one runs through y from
// the bottom row to the top.
bool PrintNeedle24(gfx::Canvas& canvas, sys::ByteSink& port, Ui& ui) {
    FullScreen full(canvas);
    const int maxX = canvas.maxX(), maxY = canvas.maxY();
    if (!Send(port, Esc("3\x18"), ui)) return false;
    std::string band;
    for (int b = 0; b < Bands(maxX + 1); ++b) {
        band = Esc("*\x21");
        // The count is in needle columns, not bytes: each pixel row gives two columns of three
        // bytes, so it must stay in step with the two appends below.
        AppendWord(band, 2 * (maxY + 1));
        for (int y = maxY; y >= 0; --y) {
            // Each pixel is three needles high and two columns wide.
            std::uint32_t column = 0;
            // Pixel k = 0 sets bits 23 to 21 and k = 7 bits 2 to 0, so eight pixels fill all 24
            // needles.
            for (int k = 0; k < 8; ++k)
                if (canvas.pixel(8 * b + k, y) != 0) column |= 0x7u << (21 - 3 * k);
            const char bytes[3] = {char(column >> 16), char(column >> 8), char(column)};
            band.append(bytes, 3);
            band.append(bytes, 3);
        }
        band += '\n';
        if (!Send(port, band, ui)) return false;
    }
    return SendLast(port, Esc("2"), ui);
}

bool PrintLaser(gfx::Canvas& canvas, sys::ByteSink& port, Ui& ui) {
    const gfx::Viewport vp = canvas.viewport();
    const int bytesPerRow = ((vp.x2 - vp.x1 + 1) - 7) / 8 + 1;
    PrinterText printer(port);
    auto send = [&](const std::string& text) {
        if (printer.write(text) == PrinterText::Status::Ok) return true;
        ui.error(kPrinterWriteFault);
        return false;
    };
    // The order matters: reset, resolution and left column come before the start of raster
    // graphics, and the rows must follow that start and precede the closing *rB.
    for (const char* text : {"E", "*t100R", "&a5C", "*r1A"})
        if (!send(Esc(text))) return false;
    const std::string header = Esc("*b" + std::to_string(bytesPerRow) + "W");
    std::string row;
    for (int y = 0; y <= vp.y2 - vp.y1; ++y) {
        row = header;
        for (int i = 0; i < bytesPerRow; ++i) {
            unsigned byte = 0;
            for (int k = 0; k < 8; ++k)
                if (canvas.pixel(8 * i + k, y) != 0) byte |= 0x80u >> k;
            row += char(byte);
        }
        // Each screen row goes out twice: the picture is stretched 2:1 downwards.
        for (int copy = 0; copy < 2; ++copy)
            if (!send(row)) return false;
    }
    return send(Esc("*rB")) && send(Esc("E"));
}

bool PrintCanvas(std::uint16_t target, gfx::Canvas& canvas, sys::ByteSink& port, Ui& ui) {
    switch (target) {
    case 1:
        return PrintNeedle9(canvas, port, ui);
    case 2:
        return PrintNeedle24(canvas, port, ui);
    case 3:
        return PrintLaser(canvas, port, ui);
    default:
        // Other targets count as success, since nothing was to be sent.
        return true;
    }
}

} // namespace zor
