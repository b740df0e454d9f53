#include "common/line_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
// So does one given a file opened before, with its first bytes read already.
TEST(LineReader, ReadsOnlyWhatItCanUse) {
    TempDir dir;
    const std::string sparse = SparseFile(dir);
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "opened before" : "by name");
        OpenedFile file;
        LineReader reader(255);
        const auto open = [&](const std::string& path) {
            if (!opened) return reader.open(path);
            if (OpenForReading(path, file) != FileAccess::Readable) return false;
            reader.open(file);
            return true;
        };
        ASSERT_TRUE(open(sparse));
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

        ASSERT_TRUE(open("/proc/self/pagemap"));
        while (reader.readLine(line)) {
        }
        EXPECT_LE(reader.bytesRead(), sys::kUnsizedFileBytes);
    }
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
    const std::string path = dir.write("lines", content);
    // By name, and twice from one opened file, each time from its start.
    OpenedFile file;
    ASSERT_EQ(OpenForReading(path, file), FileAccess::Readable);
    EXPECT_EQ(file.head(), std::string_view(content).substr(0, OpenedFile::HeadBytes));
    for (int pass = 0; pass < 3; ++pass) {
        LineReader reader(255);
        if (pass == 0)
            ASSERT_TRUE(reader.open(path));
        else
            reader.open(file);
        Text line;
        for (const std::string& expected : lines) {
            ASSERT_TRUE(reader.readLine(line));
            ASSERT_EQ(line, expected);
        }
        EXPECT_FALSE(reader.readLine(line));
    }
}

// Opening tells what the name is, as CheckFileAccess does; a file smaller than the head is
// read whole.
TEST(OpenForReading, TellsWhatANameIs) {
    TempDir dir;
    OpenedFile file;
    EXPECT_EQ(OpenForReading(dir.file("none"), file), FileAccess::Missing);
    EXPECT_EQ(OpenForReading(dir.path(), file), FileAccess::NotAFile);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(OpenForReading(fifo, file), FileAccess::NotAFile);
    ASSERT_EQ(OpenForReading(dir.write("small", "1 2\n3 4\n"), file), FileAccess::Readable);
    EXPECT_EQ(file.head(), "1 2\n3 4\n");
    EXPECT_EQ(file.size(), 8u);
}

} // namespace
} // namespace zor
