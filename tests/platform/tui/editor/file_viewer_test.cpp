/*
 * Checks how the file viewer reads a file: the memory it takes, how it splits, cuts and decodes
 * lines, and what it reports when there is no file. The memory test compares counters of the test
 * binary's allocations around a bare viewer, while the screen test goes through a window and the
 * recording dialogs.
 */
#include "platform/tui/editor/file_viewer.h"

#include "peak_allocator.h"
#include "platform/tui/component_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace zor::tui {
namespace {

using test::TestProgram;
using zor::test::TempDir;

// A text of the given size: lines of 0 to 78 characters, as a file of measurements or
// documentation has them, or only line ends.
std::string Text(std::size_t size, bool emptyLines) {
    std::string text;
    text.reserve(size);
    for (unsigned n = 0; text.size() < size; ++n) {
        // The length steps by 19 modulo 79, as 7919 leaves 19: 0, 19, 38, 57, 76, 16 and so on,
        // through all values from 0 to 78.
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
        // Taken once the generated text has been written and released, so the figures below cover
        // the viewer alone.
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

class FileViewerScreen : public test::ComponentFixture {};

TEST_F(FileViewerScreen, ViewerReadsLinesAndReportsMissingFiles) {
    TestProgram program(backend);
    std::string path = dir_ + "/ansehen.txt";
    // Mixes CR LF, LF and CR alone; each ends a line, which makes four.
    std::ofstream(path, std::ios::binary) << "eins\r\n"
                                          << std::string(300, 'x') << "\nM\x84nner\rletzte";
    auto* w = new FileWindow(program.deskTop->getExtent(), path, dialogs, 3);
    ASSERT_TRUE(w->valid(cmValid));
    ASSERT_EQ(w->viewer->lineCount(), 4u);
    // The 300 characters are cut to the viewer's limit.
    EXPECT_EQ(w->viewer->line(1).size(), FileViewer::kMaxLineLength);
    EXPECT_EQ(w->viewer->line(2), U"Männer") << "not UTF-8, so CP437";
    EXPECT_EQ(w->viewer->line(3), U"letzte");
    EXPECT_EQ(w->viewer->limit.x, 255);
    program.deskTop->insert(w);
    program.flushScreen();
    EXPECT_EQ(backend.text(1, 2, 4), "eins");
    // The window number appears in the top frame.
    EXPECT_NE(backend.row(1).find("3"), std::string::npos);
    program.deskTop->destroy(w);

    EXPECT_TRUE(dialogs.asked.empty());

    auto* missing = new FileWindow(program.deskTop->getExtent(), dir_ + "/fehlt", dialogs, 4);
    EXPECT_FALSE(missing->valid(cmValid));
    delete missing;
    using Asked = zor::test::RecordingEditorDialogs::Asked;
    EXPECT_EQ(dialogs.asked, std::vector<Asked>{Asked::OpenError});
    EXPECT_EQ(dialogs.fileNames, std::vector<std::string>{dir_ + "/fehlt"});
}

} // namespace
} // namespace zor::tui
