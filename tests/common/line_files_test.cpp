#include "common/line_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zor {
namespace {

using test::TempDir;

// 20 GB of nothing but a hole, then two short lines: the hole is one line of zeros.
std::string SparseFile(const TempDir& dir) {
    const std::string path = dir.file("sparse");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string tail = "\n1 2\n3 4\n";
    const off_t hole = off_t(20) << 30;
    EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), hole), ssize_t(tail.size()));
    ::close(fd);
    return path;
}

// A reader takes only what it can use: the cut rest of a line is passed over without
// reading what a sparse file does not hold, and a file that reports no size (/proc) gives
// at most a bounded part.
TEST(LineReader, ReadsOnlyWhatItCanUse) {
    TempDir dir;
    LineReader reader(255);
    ASSERT_TRUE(reader.open(SparseFile(dir)));
    Text line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, std::string(255, '\0'));
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "1 2");
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "3 4");
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_FALSE(reader.failed());
    EXPECT_LT(reader.bytesRead(), 1u << 20);

    ASSERT_TRUE(reader.open("/proc/self/pagemap"));
    while (reader.readLine(line)) {
    }
    EXPECT_LE(reader.bytesRead(), sys::kUnsizedFileBytes);
}

// A line longer than the limit is cut and its rest skipped, whichever line end follows.
TEST(LineReader, CutsLongLinesAtEveryLineEnd) {
    TempDir dir;
    const std::string rest(20000, 'x');
    LineReader reader(4);
    ASSERT_TRUE(reader.open(dir.write("long", "abcdefg\r\n" + rest + "\rok\n12345" + rest +
                                                  "\nlast" + rest + "\x1Aignored\n")));
    Text line;
    for (const char* expected : {"abcd", "xxxx", "ok", "1234", "last"}) {
        ASSERT_TRUE(reader.readLine(line));
        EXPECT_EQ(line, expected);
    }
    EXPECT_FALSE(reader.readLine(line));
}

// Lines of every length up to the limit, with each kind of line end, read back as written
// wherever the reader's buffer of the file ends: in a line, between CR and LF.
TEST(LineReader, LinesAcrossTheBufferComeBackWhole) {
    TempDir dir;
    const char* ends[] = {"\r\n", "\n", "\r"};
    std::vector<std::string> lines;
    std::string content;
    for (int i = 0; content.size() < 40000; ++i) {
        std::string text(std::size_t(i * 37 % 256), char('a' + i % 26));
        if (!text.empty()) text[0] = char('0' + i % 10);
        content += text + ends[i % 3];
        lines.push_back(text.substr(0, 255));
    }
    LineReader reader(255);
    ASSERT_TRUE(reader.open(dir.write("lines", content)));
    Text line;
    for (const std::string& expected : lines) {
        ASSERT_TRUE(reader.readLine(line));
        ASSERT_EQ(line, expected);
    }
    EXPECT_FALSE(reader.readLine(line));
}

} // namespace
} // namespace zor
