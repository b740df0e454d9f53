/*
 * Compares a canvas with a stored picture pixel by pixel, or stores the canvas as the new picture
 * when recording is asked for. A comparison first needs a readable golden file, then equal sizes,
 * and only then looks at pixels. Pictures are written to diffDir only on a mismatch, and the
 * failure text names their paths.
 */
#include "support/golden.h"

#include "platform/gfx/png_file.h"

#include <cstdlib>
#include <filesystem>

namespace zor::test {

::testing::AssertionResult MatchesGolden(const gfx::Canvas& canvas, const std::string& goldenPath,
                                         const std::string& diffDir) {
    namespace fs = std::filesystem;
    std::string error;
    const char* record = std::getenv("ZOR_RECORD_GOLDEN");
    // Only the exact value 1 records; any other value compares as usual.
    if (record && std::string(record) == "1") {
        if (!gfx::WritePng(canvas, goldenPath, &error))
            return ::testing::AssertionFailure() << "cannot record " << goldenPath << ": " << error;
        return ::testing::AssertionSuccess() << "recorded " << goldenPath;
    }
    const auto golden = gfx::ReadPng(goldenPath, &error);
    if (!golden)
        return ::testing::AssertionFailure() << "no golden picture " << goldenPath << " (" << error
                                             << "); run with ZOR_RECORD_GOLDEN=1 to record it";
    // The golden file's name without its extension, so a/box.png leads to box-actual.png and
    // box-diff.png.
    const std::string stem = fs::path(goldenPath).stem().string();
    std::error_code ec;
    fs::create_directories(diffDir, ec);
    const std::string actualPath = (fs::path(diffDir) / (stem + "-actual.png")).string();
    const std::string diffPath = (fs::path(diffDir) / (stem + "-diff.png")).string();
    // Must come before the loop, which uses one index for both pictures. No diff is drawn here, as
    // the pixels would not correspond.
    if (golden->width != canvas.width() || golden->height != canvas.height()) {
        gfx::WritePng(canvas, actualPath);
        return ::testing::AssertionFailure()
               << "size " << canvas.width() << "x" << canvas.height() << ", golden "
               << golden->width << "x" << golden->height << "; actual picture in " << actualPath;
    }
    std::vector<gfx::Rgb> diff(golden->pixels.size());
    std::size_t missing = 0, extra = 0, recoloured = 0;
    for (std::size_t i = 0; i < diff.size(); ++i) {
        // Value 0 counts as empty: want 5 and got 0 is missing, 0 and 5 is extra, 5 and 3 is
        // recoloured.
        const int want = golden->pixels[i], got = canvas.pixels()[i];
        if (want == got) {
            diff[i] = want ? gfx::Rgb{96, 96, 96} : gfx::Rgb{0, 0, 0};
        } else if (got == 0) {
            diff[i] = {255, 0, 0};
            ++missing;
        } else if (want == 0) {
            diff[i] = {0, 255, 0};
            ++extra;
        } else {
            diff[i] = {255, 255, 0};
            ++recoloured;
        }
    }
    if (missing + extra + recoloured == 0) return ::testing::AssertionSuccess();
    gfx::WritePng(canvas, actualPath);
    gfx::WriteRgbPng(diffPath, canvas.width(), canvas.height(), diff);
    return ::testing::AssertionFailure()
           << missing << " pixels missing, " << extra << " extra, " << recoloured
           << " in another colour than in " << goldenPath << "; see " << diffPath << " and "
           << actualPath << " (ZOR_RECORD_GOLDEN=1 records a new golden picture)";
}

} // namespace zor::test
