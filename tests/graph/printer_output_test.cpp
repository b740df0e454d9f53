/*
 * Checks the screen dumps for three printer types by reading them back: a canvas is printed into a
 * MemorySink, a decoder for that printer turns the bytes into a grid of dots, and the grid must
 * equal the canvas. The decoders also check the framing, with a lead-in, a header per band, a
 * lead-out and nothing after it. DumpCase drives this over several screen modes, while the
 * separate tests pin exact header bytes, viewport handling, flushing and what the user is told
 * when the sink fails.
 */
#include "graph/printer_output.h"

#include "support/recording_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zor {
namespace {

using gfx::AdapterMode;
using gfx::Canvas;

// Keeps the bytes; can refuse from a given write on, as a printer that stops would.
class MemorySink : public sys::ByteSink {
  public:
    bool write(std::string_view bytes) override {
        // Counted before the check, so a refused write is included. With failFrom at 7, seven
        // writes succeed and the eighth is the first refused.
        ++writes;
        if (failFrom >= 0 && writes > failFrom) return false;
        data.append(bytes);
        return true;
    }
    bool flush() override {
        ++flushes;
        // Flushing depends on the number of writes, not of flushes: it starts to fail once a write
        // has been refused.
        if (failFrom >= 0 && writes > failFrom) return false;
        flushed = data.size();
        return true;
    }
    std::string data;
    std::size_t flushed = 0; // bytes sent on by the last flush
    int writes = 0, flushes = 0;
    // A negative value means the sink accepts everything; 0 refuses the very first write.
    int failFrom = -1;
};

// A canvas with pixels everywhere, the corners included, and no regular pattern.
Canvas Scribbled(AdapterMode mode) {
    Canvas c(mode);
    c.line(0, 0, c.maxX(), c.maxY());
    c.circle(c.maxX() / 2, c.maxY() / 2, 100);
    c.drawTextAt(20, 20, "Grafik");
    // Roughly one pixel in 13 is set. The unsigned factors make the sum wrap harmlessly, and the
    // colour passed is 1 to 15, not the background 0.
    for (int y = 0; y <= c.maxY(); ++y)
        for (int x = 0; x <= c.maxX(); ++x)
            if ((x * 7919u + y * 104729u + x * y) % 13 == 0) c.setPixel(x, y, 1 + (x + y) % 15);
    // Corners are set explicitly because an error in the first or last band, row or bit shows up
    // there first.
    for (auto [x, y] : {std::pair{0, 0}, {c.maxX(), 0}, {0, c.maxY()}, {c.maxX(), c.maxY()}})
        c.setPixel(x, y, c.maxColor());
    return c;
}

// Reads a byte stream back; fails the test at the first byte out of place.
class Reader {
  public:
    explicit Reader(const std::string& s) : s_(s) {}
    // On a mismatch the position stays where it is and the failure is not fatal, so decoding goes
    // on. A stream that ends too early also counts as a mismatch, since the compared piece is then
    // shorter.
    bool expect(std::string_view bytes) {
        if (s_.compare(pos_, bytes.size(), bytes) != 0) {
            ADD_FAILURE() << "expected other bytes at offset " << pos_;
            return false;
        }
        pos_ += bytes.size();
        return true;
    }
    // At the end of the data this is false for non-empty bytes, which is what ends the decoders'
    // loops.
    bool peek(std::string_view bytes) const { return s_.compare(pos_, bytes.size(), bytes) == 0; }
    // Past the end the result is 0x100, which no real byte can be. Its low eight bits are zero, so
    // a stream cut short decodes as blank dots.
    unsigned byte() { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_++]) : 0x100; }
    int word() {
        // Low byte first: C0 03 is 0x03C0 = 960. The separate initialisers fix the order of the
        // two reads; as operands of a single expression they could be evaluated either way round.
        const unsigned lo = byte(), hi = byte();
        return int(lo | hi << 8);
    }
    bool atEnd() const { return pos_ == s_.size(); }

  private:
    // Only a reference is kept, so the string has to outlive the reader.
    const std::string& s_;
    std::size_t pos_ = 0;
};

// The counts are in the printer's own units: needle bands and dot columns, or raster rows for the
// laser, where columns stays 0. The dots are always in screen orientation, whichever way the paper
// picture runs.
struct Decoded {
    int bands = 0, columns = 0;
    std::vector<std::vector<bool>> dots; // [row][column] of the screen
};

// A band covers eight screen rows, one byte per column with the top row in the highest bit. Row
// 347 is 8 * 43 + 3, so it sits in band 43 under mask 0x10.
Decoded DecodeNeedle9(const std::string& bytes, int width, int height) {
    Decoded d;
    d.dots.assign(std::size_t(height), std::vector<bool>(std::size_t(width)));
    Reader r(bytes);
    // Sets the line spacing to the height of one band so that bands join without a gap; the
    // closing sequence goes back to the default spacing.
    r.expect("\x1B\x33\x18");
    while (r.peek("\x1BL")) {
        r.expect("\x1BL");
        d.columns = r.word();
        for (int x = 0; x < d.columns; ++x) {
            const unsigned b = r.byte();
            for (int k = 0; k < 8; ++k) {
                const int y = 8 * d.bands + k;
                const bool on = b & (0x80u >> k);
                // The last band may reach past the screen, as with 348 rows in 44 bands of 8,
                // where four rows are left over. Those must be blank.
                if (y < height && x < width) {
                    d.dots[y][x] = on;
                } else {
                    EXPECT_FALSE(on) << "dot below the screen";
                }
            }
        }
        r.expect("\n");
        ++d.bands;
    }
    r.expect("\x1B\x32");
    EXPECT_TRUE(r.atEnd());
    return d;
}

// The picture is turned on the paper: a band covers eight screen columns, and its dot columns run
// up the screen from the bottom row. A pixel takes three needles by two dot columns, so 480 rows
// become 960 columns of three bytes.
Decoded DecodeNeedle24(const std::string& bytes, int width, int height) {
    Decoded d;
    d.dots.assign(std::size_t(height), std::vector<bool>(std::size_t(width)));
    Reader r(bytes);
    r.expect("\x1B\x33\x18");
    while (r.peek("\x1B*")) {
        r.expect("\x1B*\x21");
        d.columns = r.word();
        for (int j = 0; j < d.columns; ++j) {
            const std::uint32_t hi = r.byte(), mid = r.byte(), lo = r.byte();
            const std::uint32_t col = hi << 16 | mid << 8 | lo;
            const int y = height - 1 - j / 2; // bottom screen row first, each one twice
            for (int k = 0; k < 8; ++k) {
                // The leftmost pixel of the band is in bits 23 to 21 and the eighth in bits 2 to
                // 0.
                const unsigned three = (col >> (21 - 3 * k)) & 7;
                EXPECT_TRUE(three == 0 || three == 7) << "a pixel is three needles";
                const int x = 8 * d.bands + k;
                if (x < width && y >= 0) {
                    // The even column has just stored the pixel, so the odd one can be compared
                    // with it. For j = 0 and 1 the row is height - 1.
                    if (j % 2 == 1) {
                        EXPECT_EQ(d.dots[y][x], three == 7) << "second copy differs";
                    }
                    d.dots[y][x] = three == 7;
                } else {
                    EXPECT_EQ(three, 0u);
                }
            }
        }
        r.expect("\n");
        ++d.bands;
    }
    r.expect("\x1B\x32");
    EXPECT_TRUE(r.atEnd());
    return d;
}

// Each screen row arrives as two identical raster rows, leftmost pixel in the highest bit. The row
// length is part of the header text, so the caller supplies it; 8 * bytesPerRow must not exceed
// width, because the dots are indexed directly.
Decoded DecodeLaser(const std::string& bytes, int width, int height, int bytesPerRow) {
    Decoded d;
    d.dots.assign(std::size_t(height), std::vector<bool>(std::size_t(width)));
    Reader r(bytes);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape \x1B.
    r.expect("\x1B"
             "E\x1B*t100R\x1B&a5C\x1B*r1A");
    const std::string header = "\x1B*b" + std::to_string(bytesPerRow) + "W";
    int raster = 0;
    while (r.peek(header)) {
        r.expect(header);
        const int y = raster / 2;
        for (int i = 0; i < bytesPerRow; ++i) {
            const unsigned b = r.byte();
            for (int k = 0; k < 8; ++k) {
                const bool on = b & (0x80u >> k);
                if (raster % 2 == 1) {
                    EXPECT_EQ(d.dots[y][8 * i + k], on) << "second copy differs";
                }
                d.dots[y][8 * i + k] = on;
            }
        }
        ++raster;
    }
    d.bands = raster;
    r.expect("\x1B*rB\x1B"
             "E");
    EXPECT_TRUE(r.atEnd());
    return d;
}

std::vector<std::vector<bool>> DotsOf(const Canvas& c) {
    std::vector<std::vector<bool>> out(std::size_t(c.height()),
                                       std::vector<bool>(std::size_t(c.width())));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            out[y][x] = c.at(x, y) != 0;
    return out;
}

enum class Printer { Needle9, Needle24, Laser };

struct DumpCase {
    AdapterMode mode;
    Printer printer;
    int bands;   // needle bands; for the laser, raster rows (each screen row twice)
    int columns; // columns of a band; for the laser, bytes of a raster row
};

// Every printer returns from within the switch; the final return only serves values outside the
// enum.
bool Print(Printer printer, Canvas& c, sys::ByteSink& sink, Ui& ui) {
    switch (printer) {
    case Printer::Needle9:
        return PrintNeedle9(c, sink, ui);
    case Printer::Needle24:
        return PrintNeedle24(c, sink, ui);
    case Printer::Laser:
        return PrintLaser(c, sink, ui);
    }
    return false;
}

Decoded Decode(const DumpCase& k, const std::string& bytes, const Canvas& c) {
    switch (k.printer) {
    case Printer::Needle9:
        return DecodeNeedle9(bytes, c.width(), c.height());
    case Printer::Needle24:
        return DecodeNeedle24(bytes, c.width(), c.height());
    case Printer::Laser:
        return DecodeLaser(bytes, c.width(), c.height(), k.columns);
    }
    return {};
}

// The bytes of a whole dump: the lead-in, every band with its header and line end, the
// lead-out.
std::size_t DumpSize(const DumpCase& k) {
    // Worked for EgaVga: 3 + 60 * (4 + 640 + 1) + 2 = 38705 bytes on nine needles. The laser sends
    // 19 bytes of lead-in, 960 rows of 6 + 80, and 6 bytes of lead-out, 82585 in all.
    const std::size_t bands = std::size_t(k.bands), columns = std::size_t(k.columns);
    switch (k.printer) {
    case Printer::Needle9:
        return 3 + bands * (4 + columns + 1) + 2;
    case Printer::Needle24:
        return 3 + bands * (5 + 3 * columns + 1) + 2;
    case Printer::Laser:
        return 2 + 7 + 5 + 5 +
               bands * (("\x1B*b" + std::to_string(k.columns) + "W").size() + columns) + 4 + 2;
    }
    return 0;
}

std::string DumpName(const ::testing::TestParamInfo<DumpCase>& info) {
    // Both arrays are indexed by the enum's numeric value, so their order has to follow the
    // enumerators. The joined names must stay alphanumeric and unique, as GoogleTest requires.
    const char* modes[] = {"Cga", "EgaVga", "Hercules", "Att", "Pc3270"};
    const char* printers[] = {"Needle9", "Needle24", "Laser"};
    return std::string(modes[int(info.param.mode)]) + printers[int(info.param.printer)];
}

class PrinterDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(PrinterDump, BandsDecodeBackToTheCanvas) {
    const DumpCase& k = GetParam();
    Canvas c = Scribbled(k.mode);
    MemorySink sink;
    test::RecordingUi ui;
    ASSERT_TRUE(Print(k.printer, c, sink, ui));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(sink.data.size(), DumpSize(k));
    const Decoded d = Decode(k, sink.data, c);
    EXPECT_EQ(d.bands, k.bands);
    EXPECT_EQ(d.dots, DotsOf(c));
    if (k.printer == Printer::Laser) {
        // Every string goes out on its own and is flushed at once.
        EXPECT_EQ(sink.writes, 4 + k.bands + 2);
        EXPECT_EQ(sink.flushes, sink.writes);
    } else {
        EXPECT_EQ(d.columns, k.columns);
    }
}

// The figures follow from the screen size. Hercules has 720 by 348 pixels: 348 / 8 rounded up is
// 44 bands for nine needles, 720 / 8 is 90 bands of 2 * 348 = 696 columns for 24 needles, and the
// laser swaps those last two numbers.
INSTANTIATE_TEST_SUITE_P(
    Modes, PrinterDump,
    ::testing::Values(DumpCase{AdapterMode::EgaVga, Printer::Needle9, 60, 640},
                      DumpCase{AdapterMode::EgaVga, Printer::Needle24, 80, 960},
                      DumpCase{AdapterMode::EgaVga, Printer::Laser, 960, 80},
                      DumpCase{AdapterMode::Hercules, Printer::Needle9, 44, 720},
                      DumpCase{AdapterMode::Hercules, Printer::Needle24, 90, 696},
                      DumpCase{AdapterMode::Hercules, Printer::Laser, 696, 90},
                      DumpCase{AdapterMode::Cga, Printer::Needle9, 25, 640},
                      DumpCase{AdapterMode::Cga, Printer::Needle24, 80, 400},
                      DumpCase{AdapterMode::Cga, Printer::Laser, 400, 80}),
    DumpName);

TEST(PrinterDump, HeadersOfTheColourScreen) {
    Canvas c(AdapterMode::EgaVga);
    test::RecordingUi ui;
    MemorySink n9, n24, laser;
    PrintNeedle9(c, n9, ui);
    PrintNeedle24(c, n24, ui);
    PrintLaser(c, laser, ui);
    // After the three bytes of lead-in comes the band header, whose last two bytes give the column
    // count: 80 02 is 0x0280 = 640.
    EXPECT_EQ(n9.data.substr(0, 7), std::string("\x1B\x33\x18\x1B\x4C\x80\x02"));
    EXPECT_EQ(n24.data.substr(0, 8), std::string("\x1B\x33\x18\x1B\x2A\x21\xC0\x03"));
    // The laser's lead-in is 19 bytes long, and this header takes 6 more, so the first row's data
    // starts at 25.
    EXPECT_EQ(laser.data.substr(19, 6), "\x1B*b80W");
    // A blank screen still sends every band, as zero bytes (the paper advances).
    EXPECT_EQ(n9.data.substr(7, 640), std::string(640, '\0'));
    EXPECT_EQ(laser.data.substr(25, 80), std::string(80, '\0'));
}

TEST(PrinterDump, HerculesLastNeedle9BandHoldsFourRows) {
    Canvas c(AdapterMode::Hercules);
    c.line(0, 347, 719, 347); // the last row: bit 4 of the 44th band
    c.line(0, 344, 719, 344);
    MemorySink sink;
    test::RecordingUi ui;
    PrintNeedle9(c, sink, ui);
    // Skips the lead-in and 43 complete bands of 725 bytes, which leads to offset 31178.
    const std::size_t lastBand = 3 + 43 * (4 + 720 + 1);
    EXPECT_EQ(sink.data.substr(lastBand, 4), std::string("\x1BL\xD0\x02"));
    // Row 344 is the band's top row, 0x80, and row 347 is the fourth, 0x10; together 0x90.
    EXPECT_EQ(static_cast<unsigned char>(sink.data[lastBand + 4]), 0x90u);
}

TEST(PrinterDump, NeedleDumpsPrintTheWholeScreenAndRestoreTheViewport) {
    Canvas c(AdapterMode::EgaVga);
    c.setPixel(0, 0, 15);
    const gfx::Viewport small{100, 100, 200, 150, true};
    c.setViewport(small);
    // The viewport excludes pixel (0, 0), so finding it in the output shows that the dump covers
    // the whole screen, and the viewport must be back in place afterwards.
    for (auto dump : {&PrintNeedle9, &PrintNeedle24}) {
        MemorySink sink;
        test::RecordingUi ui;
        ASSERT_TRUE(dump(c, sink, ui));
        EXPECT_EQ(c.viewport(), small);
        const Decoded d = dump == &PrintNeedle9 ? DecodeNeedle9(sink.data, 640, 480)
                                                : DecodeNeedle24(sink.data, 640, 480);
        EXPECT_TRUE(d.dots[0][0]) << "the pixel outside the viewport is printed";
    }
    // The laser dump prints the current viewport: 101 columns make 12 bytes a row.
    MemorySink sink;
    test::RecordingUi ui;
    ASSERT_TRUE(PrintLaser(c, sink, ui));
    // Columns 100 to 200 and rows 100 to 150 are inclusive, hence 101 by 51. Twelve whole bytes
    // hold 96 columns, and 51 rows sent twice make 102.
    const Decoded d = DecodeLaser(sink.data, 101, 51, 12);
    EXPECT_EQ(d.bands, 102);
}

TEST(PrinterDump, AFailedWriteAbandonsThePrintoutAndTellsTheUser) {
    // The values hit the first write, the second and later ones. Each dump needs more than 40
    // writes, or the last value would not cause a failure.
    for (int failFrom : {0, 1, 7, 40}) {
        for (std::uint16_t target : {1, 2, 3}) {
            Canvas c(AdapterMode::EgaVga);
            MemorySink sink;
            sink.failFrom = failFrom;
            test::RecordingUi ui;
            EXPECT_FALSE(PrintCanvas(target, c, sink, ui)) << target;
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(ui.messages[0].text, kPrinterWriteFault);
            EXPECT_EQ(sink.writes, failFrom + 1) << "nothing is sent after the failure";
        }
    }
    Canvas c(AdapterMode::EgaVga);
    MemorySink sink;
    test::RecordingUi ui;
    // Target 0 prints nothing and still reports success.
    EXPECT_TRUE(PrintCanvas(0, c, sink, ui));
    EXPECT_TRUE(sink.data.empty());
}

TEST(PrinterDump, EveryDumpEndsWithItsBytesSentOn) {
    for (std::uint16_t target : {1, 2, 3}) {
        Canvas c(AdapterMode::EgaVga);
        MemorySink sink;
        test::RecordingUi ui;
        ASSERT_TRUE(PrintCanvas(target, c, sink, ui)) << target;
        // Bytes written after the last flush would make flushed smaller than the data, so equality
        // shows that nothing is left waiting at the end.
        EXPECT_EQ(sink.flushed, sink.data.size()) << target;
    }
}

TEST(PrinterDump, AFailedFinalFlushIsReported) {
    // Every write succeeds here, so only a dump that checks the result of its flush can notice the
    // fault. The override may be private because it is called through the ByteSink reference.
    class FlushFails : public MemorySink {
        bool flush() override { return false; }
    };
    for (std::uint16_t target : {1, 2, 3}) {
        Canvas c(AdapterMode::EgaVga);
        FlushFails sink;
        test::RecordingUi ui;
        EXPECT_FALSE(PrintCanvas(target, c, sink, ui)) << target;
        ASSERT_EQ(ui.messages.size(), 1u) << target;
        EXPECT_EQ(ui.messages[0].text, kPrinterWriteFault);
    }
}

TEST(PrinterDump, LaserFlushFailureIsADeviceWriteFault) {
    class FlushFails : public MemorySink {
        bool flush() override { return false; }
    } sink;
    PrinterText text(sink);
    // The three bytes are accepted by the sink, yet the status is a fault: write flushes and
    // reports that result too.
    EXPECT_EQ(text.write("abc"), PrinterText::Status::DeviceWriteFault);
    MemorySink good;
    EXPECT_EQ(PrinterText(good).write("abc"), PrinterText::Status::Ok);
}

} // namespace
} // namespace zor
