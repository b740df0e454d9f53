#include "platform/tui/editor/file_viewer.h"

#include "peak_allocator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace zor::tui {
namespace {

using zor::test::TempDir;

// A text of the given size: lines of 0 to 78 characters, as a file of measurements or
// documentation has them, or only line ends.
std::string Text(std::size_t size, bool emptyLines) {
    std::string text;
    text.reserve(size);
    for (unsigned n = 0; text.size() < size; ++n) {
        if (!emptyLines) text.append(n * 7919 % 79, char('a' + n % 26));
        text += "\r\n";
    }
    return text;
}

// The viewer holds a file in at most about one and a half times its size, also while it
// reads it.
TEST(FileViewer, HoldsTheFileInAtMostOneAndAHalfTimesItsSize) {
    TempDir dir;
    for (const bool emptyLines : {false, true}) {
        SCOPED_TRACE(emptyLines ? "line ends only" : "lines of text");
        const std::size_t size = 4u << 20;
        const std::string path = dir.write("text", Text(size, emptyLines));
        const long long before = zor::test::StartPeak();
        {
            FileViewer viewer(Rect(0, 0, 80, 20), nullptr, nullptr, path);
            ASSERT_TRUE(viewer.valid(cmValid));
            const long long held = zor::test::HeldBytes() - before;
            const long long peak = zor::test::PeakBytes() - before;
            EXPECT_LE(held, size * 3 / 2) << double(held) / double(size);
            EXPECT_LE(peak, size * 3 / 2) << double(peak) / double(size);
        }
    }
}

} // namespace
} // namespace zor::tui
