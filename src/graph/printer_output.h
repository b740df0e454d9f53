#pragma once
// Pixel dumps of the plot canvas for the three printer types: 9-needle and 24-needle ESC/P
// dot-matrix printers and HP PCL laser printers. Every pixel that is not 0 becomes a dot.
#include "common/ui.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/printer_port.h"

#include <cstdint>
#include <string_view>

namespace zor {

// Shown when the printer stops taking bytes; the rest of the printout is dropped.
inline constexpr std::string_view kPrinterWriteFault =
    "Druckausgabe abgebrochen:\rDer Drucker nimmt keine Daten an.";

// The laser printer's text channel: every string is flushed at once and its result tested.
class PrinterText {
  public:
    enum class Status { Ok, OutOfPaper, DeviceWriteFault };
    explicit PrinterText(sys::ByteSink& sink) : sink_(sink) {}
    // Our ports report no paper state, so every failed write or flush is a device write fault.
    Status write(std::string_view text);

  private:
    sys::ByteSink& sink_;
};

// Each returns true when the whole dump was taken; otherwise it stops, shows
// kPrinterWriteFault through ui and returns false. The needle dumps print the whole canvas
// and leave the viewport as they found it; the laser dump prints the current viewport.
bool PrintNeedle9(gfx::Canvas& canvas, sys::ByteSink& port, Ui& ui);
bool PrintNeedle24(gfx::Canvas& canvas, sys::ByteSink& port, Ui& ui);
bool PrintLaser(gfx::Canvas& canvas, sys::ByteSink& port, Ui& ui);

// The dump for an output target (1 9-needle, 2 24-needle, 3 laser); 0 prints nothing.
bool PrintCanvas(std::uint16_t target, gfx::Canvas& canvas, sys::ByteSink& port, Ui& ui);

} // namespace zor
