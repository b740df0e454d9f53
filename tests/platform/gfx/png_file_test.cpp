/*
 * Writes canvases and RGB pixels as PNG files in the system's temporary directory and checks the
 * results. Canvases are read back through ReadPng, while the bit depth is taken from the raw
 * header, so it is checked independently of that reader. The other tests cover unwritable,
 * malformed and missing files and a pixel count that does not fit the size.
 */
#include "platform/gfx/png_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace zor::gfx {
namespace {

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("zor_png_" + name)).string();
}

// The bit depth in a PNG file's header.
int BitDepth(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The signature takes 8 bytes, the chunk length and type 8, width and height 8, so the depth
    // is byte 24. A shorter file fails the read and gives -1.
    char header[25] = {};
    in.read(header, sizeof header);
    return in ? header[24] : -1;
}

TEST(PngFile, RoundTripKeepsEveryPixelAndThePalette) {
    // A pixel takes the fewest bits that hold the canvas's colours.
    const std::pair<AdapterMode, int> depths[] = {
        {AdapterMode::EgaVga, 4}, {AdapterMode::Hercules, 1}, {AdapterMode::Cga, 1}};
    for (const auto& [mode, depth] : depths) {
        Canvas c(mode);
        c.line(0, 0, c.maxX(), c.maxY());
        c.circle(100, 100, 40);
        c.drawTextAt(10, 300, "Grafik \x84\x94\x81");
        c.setPixel(c.maxX(), 0, 1);
        const std::string path = TempPath(std::string(Info(mode).name.substr(0, 3)) + ".png");
        std::string error;
        ASSERT_TRUE(WritePng(c, path, &error)) << error;
        const auto img = ReadPng(path, &error);
        ASSERT_TRUE(img) << error;
        EXPECT_EQ(img->width, c.width());
        EXPECT_EQ(img->height, c.height());
        EXPECT_EQ(img->pixels, c.pixels());
        ASSERT_EQ(int(img->palette.size()), c.maxColor() + 1);
        EXPECT_EQ(img->palette.front(), (Rgb{0, 0, 0}));
        EXPECT_EQ(img->palette.back(), (Rgb{255, 255, 255}));
        EXPECT_EQ(BitDepth(path), depth) << Info(mode).name;
        std::filesystem::remove(path);
    }
}

TEST(PngFile, FailuresAreReportedNotHidden) {
    Canvas c(10, 10, 1);
    std::string error;
    EXPECT_FALSE(WritePng(c, "/nonexistent-dir/x.png", &error));
    EXPECT_FALSE(error.empty());
    const std::string junk = TempPath("junk.png");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before ReadPng opens it.
    std::ofstream(junk) << "not a png";
    EXPECT_FALSE(ReadPng(junk, &error));
    EXPECT_FALSE(ReadPng(TempPath("missing.png"), &error));
    std::filesystem::remove(junk);
}

TEST(PngFile, RgbImagesForDiffPictures) {
    const std::string path = TempPath("rgb.png");
    std::vector<Rgb> px(6, Rgb{255, 0, 0});
    EXPECT_TRUE(WriteRgbPng(path, 3, 2, px));
    // 4 x 2 needs 8 pixels and px holds 6.
    EXPECT_FALSE(WriteRgbPng(path, 4, 2, px)) << "size mismatch";
    EXPECT_TRUE(std::filesystem::file_size(path) > 0);
    std::filesystem::remove(path);
}

} // namespace
} // namespace zor::gfx
