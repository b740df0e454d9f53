// The three displays against decoders: the sixel and kitty bytes decoded back and compared
// pixel for pixel with the canvas scaled by the display's rule; the text cells compared with
// what they must show.
#include "platform/gfx/display.h"
#include "platform/gfx/png_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <map>

namespace zor::gfx {
namespace {

using sys::PictureProtocol;

// A canvas with one-pixel lines in every direction, a circle and text.
Canvas LineArt(AdapterMode mode = AdapterMode::EgaVga) {
    // The border runs along the outermost pixels, taken from maxX() and maxY(), so the outline
    // ends up at the picture's edges in any mode. A scaler that drops or clips an edge row then
    // shows up in the comparisons below.
    Canvas c(mode);
    c.line(0, 0, c.maxX(), 0);
    c.line(0, 0, 0, c.maxY());
    c.line(c.maxX(), 0, c.maxX(), c.maxY());
    c.line(0, c.maxY(), c.maxX(), c.maxY());
    c.line(10, 200, 600, 37);
    c.line(301, 5, 301, 470);
    c.line(5, 333, 630, 333);
    c.circle(320, 240, 100);
    c.drawTextAt(200, 100, "Grafik");
    return c;
}

// Reducing 640x480 to 160x120 folds each 4x4 block of the canvas into one pixel. Plain sampling at
// multiples of 4 would miss row 333 and column 301; here they must appear in row 83 and column 75.
TEST(Scale, OrReductionKeepsOnePixelLines) {
    Canvas c(640, 480, 15);
    c.line(0, 333, 639, 333); // one row, at no multiple of 4
    c.line(301, 0, 301, 479); // one column
    c.line(0, 0, 639, 479);   // a diagonal
    c.setPixel(7, 1, 9);      // a lone dot of another colour
    const Bitmap b = ScaleOr(c, {160, 120});
    for (int x = 0; x < 160; ++x)
        EXPECT_EQ(b.at(x, 333 / 4), 15) << "row lost at x " << x;
    for (int y = 0; y < 120; ++y) {
        EXPECT_EQ(b.at(301 / 4, y), 15) << "column lost at y " << y;
        EXPECT_EQ(b.at(y * 160 / 120, y), 15) << "diagonal lost at y " << y;
    }
    // Pixel (1, 0) covers columns 4 to 7 and rows 0 to 3, which hold both the lone dot of colour 9
    // and the diagonal passing through (4, 3) in colour 15.
    EXPECT_EQ(b.at(1, 0), 15) << "the drawing colour wins over the dot's";
    int lit = 0;
    for (std::uint8_t p : b.pixels)
        lit += p != 0;
    // The bound is 600: 160 for the row, 120 for the column, and at most two pixels in each of the
    // 160 columns for the diagonal. Without it, a scaler that lit everything would pass the checks
    // above.
    EXPECT_LE(lit, 160 + 120 + 2 * 160) << "lines stay at most two pixels thick";
    // Growing repeats each pixel a whole number of times.
    Canvas small(4, 3, 1);
    // From 4x3 to 12x9 the factor is 3, so pixel (1, 2) must fill columns 3 to 5 and rows 6 to 8
    // and nothing else.
    small.setPixel(1, 2, 1);
    const Bitmap big = ScaleOr(small, {12, 9});
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(big.at(x, y), x / 3 == 1 && y / 3 == 2 ? 1 : 0) << x << "," << y;
}

// The area is counted in dots, and dotW:dotH is the shape of one dot. With square dots, 312 rows
// allow 312 * 4 / 3 = 416 columns. With dots of 24:26 the picture needs more columns to look
// right: 96 * 4 / 3 * 26 / 24 = 138.67, cut to 138. 1600x1200 would allow a factor of 2.5 but gets
// 2. An empty area gives an empty size.
TEST(Scale, FitKeepsTheAspectWithinTheArea) {
    struct Case {
        int across, down, dotW, dotH;
        Size expected;
    } cases[] = {
        {484, 312, 1, 1, {416, 312}},    // xterm 80x24 at 6x13: the height limits
        {640, 960, 1, 1, {640, 480}},    // the width limits
        {1600, 1200, 1, 1, {1280, 960}}, // grows by a whole factor only
        {1000, 1000, 1, 1, {640, 480}},  {160, 96, 4, 4, {128, 96}}, // braille dots of an 8x16 cell
        {160, 96, 24, 26, {138, 96}}, // braille dots of a 6x13 cell, 12:13
        {80, 48, 8, 8, {64, 48}},     // half blocks
        {0, 10, 1, 1, {0, 0}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(FitPicture(640, 480, k.across, k.down, k.dotW, k.dotH), k.expected)
            << k.across << "x" << k.down;
}

// A decoder for the sixel the display writes: every pixel's colour register, -1 where no
// sixel set it.
struct SixelImage {
    int width = 0, height = 0;
    std::vector<int> pixels;
    std::map<int, Rgb> palette;
    bool transparentZero = false;
};

// One index walks the string: first the introducer and its parameters up to 'q', then the raster
// attributes with the size, then the data, in which colour, column and band are the running state.
// Malformed input is reported through EXPECT, so decoding goes on after a failure.
SixelImage DecodeSixel(std::string_view s) {
    SixelImage img;
    EXPECT_EQ(s.substr(0, 2), "\x1BP");
    EXPECT_EQ(s.substr(s.size() - 2), "\x1B\\");
    std::size_t i = s.find('q');
    img.transparentZero = s.substr(2, i - 2) == "0;1;0";
    ++i;
    // Reads the decimal digits at i and leaves i on the first character after them; without a
    // digit it gives 0 and does not move. The callers step over the separators themselves.
    auto number = [&] {
        int n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            n = n * 10 + (s[i++] - '0');
        return n;
    };
    EXPECT_EQ(s[i], '"');
    ++i;
    // The first two raster numbers, the pixel aspect ratio, are read only to get past them; width
    // and height follow.
    number(), ++i, number(), ++i;
    img.width = number();
    ++i;
    img.height = number();
    // No colour register is -1, so a pixel that no sixel painted stays distinguishable from one
    // painted in colour 0.
    img.pixels.assign(std::size_t(img.width) * img.height, -1);
    int x = 0, band = 0, colour = 0;
    // The last two bytes are the string terminator checked above, not picture data.
    while (i < s.size() - 2) {
        const char c = s[i];
        // "#5" selects register 5 for the sixels that follow; "#5;2;100;0;0" also defines it,
        // where 2 means RGB in percent. Here 100 becomes 255 and 20 becomes 51.
        if (c == '#') {
            ++i;
            colour = number();
            if (s[i] == ';') {
                ++i;
                EXPECT_EQ(number(), 2);
                int rgb[3];
                for (int& v : rgb) {
                    ++i;
                    v = number();
                }
                img.palette[colour] =
                    Rgb{std::uint8_t(rgb[0] * 255 / 100), std::uint8_t(rgb[1] * 255 / 100),
                        std::uint8_t(rgb[2] * 255 / 100)};
            }
            continue;
        }
        // For "!12~" the count is consumed here and i is left on the '~', which is then read below
        // as the sixel to repeat 12 times.
        int repeat = 1;
        if (c == '!') {
            ++i;
            repeat = number();
        } else if (c == '$') {
            // '$' goes back to the left edge of the same band, which lets another colour add its
            // pixels there.
            x = 0;
            ++i;
            continue;
        } else if (c == '-') {
            // '-' starts the next band, six pixel rows further down.
            x = 0;
            ++band;
            ++i;
            continue;
        }
        // A sixel character carries six pixels of one column, offset by 63, with the lowest bit at
        // the top. 'B' is 66, so bits is 3 and the top two pixels are set; '?' is 0 and only moves
        // x on.
        const int bits = s[i++] - 63;
        EXPECT_TRUE(bits >= 0 && bits < 64) << "at " << i;
        for (int r = 0; r < repeat; ++r, ++x)
            for (int k = 0; k < 6; ++k)
                if (bits & (1 << k)) {
                    const int y = band * 6 + k;
                    // EXPECT does not stop the decoder, so the same condition is tested again to
                    // keep the write inside the vector.
                    EXPECT_TRUE(x < img.width && y < img.height) << x << "," << y;
                    if (x < img.width && y < img.height)
                        img.pixels[std::size_t(y) * img.width + x] = colour;
                }
    }
    return img;
}

// The payload between a display's positioning and its cursor restore.
std::string_view Payload(std::string_view bytes) {
    // The literal is split because a hex escape takes every hex digit that follows: "\x1B7" would
    // be a single character, not ESC and '7'.
    EXPECT_EQ(bytes.substr(0, 2), "\x1B"
                                  "7");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\x1B"
                                              "8");
    // The first 'H' ends the cursor positioning. What remains after it is size - h - 1 bytes, less
    // the two of the cursor restore. The result is a view, so the picture's bytes must outlive it.
    const std::size_t h = bytes.find('H');
    return bytes.substr(h + 1, bytes.size() - h - 3);
}

// The expected pixels come from ScaleOr at the size the display reports, so this checks encoding
// and placement; the scaling rule has its own tests above.
TEST(SixelDisplay, DecodesToTheScaledCanvasWithEveryPixelPainted) {
    const Canvas c = LineArt();
    // xterm as a VT340, 80x25 at 6x13: 24 rows above the last.
    const PictureArea area{80, 24, 6, 13, true};
    const auto display = MakeDisplay(PictureProtocol::Sixel);
    ASSERT_TRUE(display->writesBytes());
    const Picture p = display->render(c, area);
    EXPECT_LE(p.size.width, 480);
    EXPECT_LE(p.size.height, 24 * 13);
    // 24 rows of 13 pixels make 312, or 52 bands of six. For column 6: a picture 416 pixels wide
    // covers 70 columns of 6, leaving 5 free on each side of the 80.
    EXPECT_EQ(p.size.height % 6, 0) << "whole bands";
    EXPECT_EQ(p.bytes.rfind("\x1B"
                            "7\x1B[1;6H\x1BP0;1;0q",
                            0),
              0u)
        << "centred, from the top row";
    const Bitmap expected = ScaleOr(c, p.size);
    const SixelImage img = DecodeSixel(Payload(p.bytes));
    ASSERT_EQ(img.width, expected.width);
    ASSERT_EQ(img.height, expected.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const int got = img.pixels[std::size_t(y) * img.width + x];
            // Colour 0 is painted too, so no text shows through a transparent background.
            ASSERT_EQ(got, expected.at(x, y)) << "pixel " << x << "," << y;
        }
    EXPECT_EQ(img.palette.at(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(img.palette.at(15), (Rgb{255, 255, 255}));
    EXPECT_TRUE(display->removal().empty());

    // The same bytes through libsixel's decoder, where it is installed.
    if (std::system("command -v sixel2png >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sixel2png (libsixel-bin, make setup) is missing: the bytes were not "
                        "decoded by libsixel";
    test::TempDir dir;
    const std::string six = dir.write("p.six", Payload(p.bytes));
    const std::string png = dir.file("p.png");
    ASSERT_EQ(std::system(("sixel2png -i " + six + " -o " + png + " 2>/dev/null").c_str()), 0);
    std::string error;
    const auto decoded = ReadPng(png, &error);
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(decoded->width, expected.width);
    ASSERT_EQ(decoded->height, expected.height);
    // The colours are compared, not the indices, since the PNG's palette may be numbered
    // differently from the canvas colours.
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            ASSERT_EQ(decoded->palette[decoded->at(x, y)],
                      PaletteColour(expected.at(x, y), expected.maxColor))
                << "sixel2png pixel " << x << "," << y;
}

// A report picture in RGB as sixel: six levels a channel, each pixel the nearest level.
TEST(SixelDisplay, RgbPicturesDecodeToTheirNearestColours) {
    // The image fits the area and is 18 rows high, exactly three bands, so it is expected back at
    // its own size.
    RgbImage image;
    image.width = 48;
    image.height = 18;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int k = 0; k < 3; ++k)
                image.rgb.push_back(std::uint8_t((x * 5 + y * 11 + k * 80) % 256));
    const PictureArea area{80, 24, 6, 13, true};
    const auto display = MakeDisplay(PictureProtocol::Sixel);
    EXPECT_EQ(display->imageSize(area), (Size{480, 312}));
    const Picture p = display->renderImage(image, area);
    const SixelImage img = DecodeSixel(Payload(p.bytes));
    ASSERT_EQ(img.width, 48);
    ASSERT_EQ(img.height, 18);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // at() throws for a register the stream never defined, and for the -1 of an unpainted
            // pixel.
            const Rgb got = img.palette.at(img.pixels[std::size_t(y) * img.width + x]);
            const std::uint8_t* want = &image.rgb[(std::size_t(y) * image.width + x) * 3];
            // Six levels over 0 to 255 lie 51 apart, so the nearest one is at most 25.5 away; 26
            // allows for the rounding.
            for (int k = 0; k < 3; ++k)
                ASSERT_LE(std::abs(int((&got.r)[k]) - int(want[k])), 26) << x << "," << y;
        }
}

TEST(KittyDisplay, ChunksDecodeToThePngOfTheScaledCanvas) {
    const Canvas c = LineArt();
    const PictureArea area{80, 24, 8, 16, true};
    const auto display = MakeDisplay(PictureProtocol::Kitty);
    const Picture p = display->render(c, area);
    // The area is 640x384 pixels, and the height limits: 384 * 4 / 3 = 512.
    EXPECT_EQ(p.size, (Size{512, 384}));
    std::string_view rest = Payload(p.bytes);
    std::string data;
    int chunks = 0;
    bool last = false;
    // Each turn takes one whole command, ESC _ G keys ; data ESC \, off the front. m=1 announces
    // another and m=0 ends the picture, so nothing may follow it.
    while (!rest.empty()) {
        ASSERT_FALSE(last) << "a command after m=0";
        ASSERT_EQ(rest.substr(0, 3), "\x1B_G");
        const std::size_t semicolon = rest.find(';');
        const std::size_t end = rest.find("\x1B\\");
        const std::string_view keys = rest.substr(3, semicolon - 3);
        const std::string_view chunk = rest.substr(semicolon + 1, end - semicolon - 1);
        EXPECT_LE(chunk.size(), kKittyChunk);
        EXPECT_NE(keys.find("q=2"), std::string_view::npos) << keys;
        if (chunks == 0) {
            EXPECT_NE(keys.find("a=T,f=100,i=5117,C=1"), std::string_view::npos) << keys;
            EXPECT_EQ(keys.find("c="), std::string_view::npos) << "real pixels, no scaling";
        }
        last = keys.find("m=0") != std::string_view::npos;
        EXPECT_TRUE(last || keys.find("m=1") != std::string_view::npos) << keys;
        data += chunk;
        ++chunks;
        rest.remove_prefix(end + 2);
    }
    EXPECT_TRUE(last);
    // A picture that fitted into one command would leave the joining of chunks untested.
    EXPECT_GT(chunks, 1);
    // Decode the base64, then the PNG.
    std::string png;
    auto value = [](char ch) -> int {
        const std::string_view digits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        return int(digits.find(ch));
    };
    ASSERT_EQ(data.size() % 4, 0u);
    // Four digits give 24 bits, and each '=' drops one byte from the end. "TWE=" has the values
    // 19, 22 and 4, which yield 77 and 97, "Ma". The '=' must be tested before value(), which
    // knows no such digit.
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const unsigned v = unsigned(value(data[i])) << 18 | unsigned(value(data[i + 1])) << 12 |
                           (data[i + 2] == '=' ? 0u : unsigned(value(data[i + 2])) << 6) |
                           (data[i + 3] == '=' ? 0u : unsigned(value(data[i + 3])));
        png += char(v >> 16);
        if (data[i + 2] != '=') png += char(v >> 8);
        if (data[i + 3] != '=') png += char(v);
    }
    std::string error;
    const auto img = DecodePng(png, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->pixels, ScaleOr(c, p.size).pixels);
    // The id is the one the picture was sent with, so only this picture is deleted.
    EXPECT_EQ(display->removal(), "\x1B_Ga=d,d=I,i=5117,q=2\x1B\\");

    // A guessed cell size: the terminal scales the picture into the cells it is given.
    const Picture guessed = display->render(c, {80, 24, 8, 16, false});
    // 512 pixels over cells 8 wide are 64 columns, and 384 over 16 are 24 rows.
    EXPECT_NE(guessed.bytes.find(",c=64,r=24,"), std::string::npos);
    EXPECT_EQ(Base64("Ma"), "TWE=");
    EXPECT_EQ(Base64("M"), "TQ==");
    EXPECT_EQ(Base64("Man"), "TWFu");
}

// Raw pixels for kitty: zlib inflates the stream to the RGB bytes of the pixels, whatever
// their unused byte, for noise (literals), lines on a background (runs and copies of the row
// above), rows too wide for a copy from above, and a single pixel.
TEST(KittyDisplay, PixelsInflateToTheirRgbBytes) {
    struct Case {
        const char* name;
        int width, height, stride;
        bool noise;
    };
    // The stride of "lines" has 16 bytes of padding, so rows must be found by stride and not by
    // width. Deflate reaches back at most 32768 bytes: a row of 300 pixels takes 900 and can be
    // copied from above, one of 11000 takes 33000 and cannot.
    const Case cases[] = {
        {"noise", 37, 5, 37 * 4, true},
        {"lines", 300, 200, 300 * 4 + 16, false},
        {"too wide to copy rows", 11000, 3, 11000 * 4, false},
        {"one pixel", 1, 1, 4, false},
    };
    // The fixed seed makes each run use the same pixels; the unsigned arithmetic may wrap.
    unsigned seed = 7;
    const auto random = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> data(std::size_t(c.stride) * c.height);
        std::string want;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint32_t p = 0xFFFFFF;
                if (c.noise)
                    p = random() & 3 ? random() << 8 ^ random() : 0x123456;
                else if (x == y || x == 150 || y == 100 || (y == 2 && x > 5000))
                    p = std::uint32_t(0x1F00C0 + y % 3);
                p = (p & 0xFFFFFF) | (random() & 0xFF) << 24; // the unused byte is anything
                std::uint8_t* at = data.data() + std::size_t(y) * c.stride + std::size_t(x) * 4;
                // The pixel is stored lowest byte first, so blue comes first: 0x1F00C0 lies in
                // memory as C0 00 1F plus the unused byte, while the expected stream has 1F 00 C0.
                for (int i = 0; i < 4; ++i)
                    at[i] = std::uint8_t(p >> (8 * i));
                want += char(p >> 16);
                want += char(p >> 8);
                want += char(p);
            }
        const std::string z = ZlibRgbOfBgrx(c.width, c.height, c.stride, data.data());
        // One byte of spare room lets a stream that is one byte too long inflate and then fail the
        // comparison; a longer one already fails in uncompress.
        std::string got(want.size() + 1, '\0');
        uLongf length = got.size();
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(got.data()), &length,
                             reinterpret_cast<const Bytef*>(z.data()), z.size()),
                  Z_OK);
        got.resize(length);
        EXPECT_TRUE(got == want) << "differs";
        // Only the two line pictures must shrink, to less than a twentieth: 300x200 is 180000
        // bytes of RGB and has to stay below 9000. Noise and a single pixel cannot promise that.
        if (c.width > 100) {
            EXPECT_LT(z.size(), want.size() / 20);
        }
    }
    const std::vector<std::uint8_t> white(16 * 8 * 4, 0xFF);
    const Picture p = MakeDisplay(PictureProtocol::Kitty)
                          ->renderPixels({16, 8, 64, white.data()}, {80, 24, 8, 16, true});
    // f=24 with o=z announces zlib-compressed RGB, and m=0 in the first command shows that this
    // small picture needs no second one.
    EXPECT_NE(p.bytes.find("\x1B_Ga=T,f=24,s=16,v=8,o=z,i=5117,C=1,m=0,q=2;"), std::string::npos)
        << p.bytes;
    EXPECT_EQ(p.size, (Size{16, 8}));
}

TEST(TextDisplay, SmallCanvasAsBrailleAndHalfBlocks) {
    // An 8x8 canvas: a frame and a diagonal.
    Canvas c(8, 8, 1);
    c.line(0, 0, 7, 0);
    c.line(0, 7, 7, 7);
    c.line(0, 0, 0, 7);
    c.line(7, 0, 7, 7);
    c.line(0, 0, 7, 7);
    auto rows = [](const CellPicture& cells) {
        std::vector<std::u32string> out;
        for (int y = 0; y < cells.rows; ++y) {
            std::u32string line;
            for (int x = 0; x < cells.columns; ++x)
                line += cells.at(x, y);
            out.push_back(line);
        }
        return out;
    };
    // A braille cell holds 2x4 dots, so 8x8 pixels take 4x2 cells, centred with one blank column
    // on each side. The first cell, ⡟, has its whole left column from the frame, the top right dot
    // from the top edge and the one below it from the diagonal at (1, 1).
    const Picture braille = MakeDisplay(PictureProtocol::Braille)->render(c, {6, 2, 8, 16, false});
    EXPECT_TRUE(braille.bytes.empty());
    EXPECT_EQ(braille.size, (Size{8, 8}));
    EXPECT_EQ(rows(braille.cells), (std::vector<std::u32string>{U" ⡟⢍⠉⢹ ", U" ⣇⣀⣑⣼ "}));
    // The canvas has only colour 1 to draw with, and its lit cells are shown in colour 15; a blank
    // cell beside the picture reports 0.
    EXPECT_EQ(braille.cells.colour(1, 0), 15);
    EXPECT_EQ(braille.cells.colour(0, 0), 0);

    // A half block cell holds two pixels, one above the other, so the 8 rows take 4 lines and the
    // 8 columns take 8 of the 10.
    const Picture blocks =
        MakeDisplay(PictureProtocol::HalfBlocks)->render(c, {10, 4, 8, 16, false});
    EXPECT_EQ(blocks.size, (Size{8, 8}));
    EXPECT_EQ(rows(blocks.cells), (std::vector<std::u32string>{
                                      U" ██▀▀▀▀▀█ ",
                                      U" █ ▀▄   █ ",
                                      U" █   ▀▄ █ ",
                                      U" █▄▄▄▄▄██ ",
                                  }));
    EXPECT_FALSE(MakeDisplay(PictureProtocol::None));
}

TEST(TextDisplay, FullPlotKeepsItsFrameInBraille) {
    const Canvas c = LineArt();
    const Picture p = MakeDisplay(PictureProtocol::Braille)->render(c, {80, 24, 8, 16, false});
    // 80x24 cells offer 160x96 dots, and 96 rows allow 128 columns. Those are 64 cells, centred in
    // columns 8 to 71. In a braille character, counted from U+2800, the bits 0x09 are the two dots
    // of the top row.
    EXPECT_EQ(p.size, (Size{128, 96}));
    EXPECT_EQ(p.cells.columns, 80);
    EXPECT_EQ(p.cells.rows, 24);
    // The frame's top edge: every cell of the picture's first row has dots in its top row.
    for (int x = 8; x < 72; ++x)
        EXPECT_TRUE((p.cells.at(x, 0) - 0x2800) & 0x09) << x;
    // The bits 0x47 are the four dots of a cell's left column. One of them is enough, so this
    // shows that the edge reaches every row, not that it is unbroken.
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(p.cells.at(7, y), U' ') << "left of the picture";
        EXPECT_TRUE((p.cells.at(8, y) - 0x2800) & 0x47) << "left edge in row " << y;
    }
}

} // namespace
} // namespace zor::gfx
