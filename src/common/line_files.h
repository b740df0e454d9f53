#pragma once
// Text files with the program's line rules, and safe replacement of a file.
#include "common/types.h"
#include "platform/os/atomic_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// Whether a file can be read: Missing when nothing of that name exists; NotAFile when
// what has the name is no regular file (a directory, a FIFO or a device: reading one would
// hang or read junk); NotReadable when a regular file cannot be opened for reading.
enum class FileAccess { Readable, Missing, NotAFile, NotReadable };
FileAccess CheckFileAccess(const std::string& path);

// A regular file open for reading, with its first bytes read at once: a small data file is
// then checked, told apart and read with one opening and one read.
class OpenedFile {
  public:
    OpenedFile() = default;
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    int fd() const { return fd_; }
    // The size the file had when it was opened; 0 for one that tells none (as /proc's).
    std::uint64_t size() const { return size_; }
    // Its first bytes, all of a file of up to HeadBytes.
    std::string_view head() const { return {reinterpret_cast<const char*>(head_), headLength_}; }
    // Whether reading the first bytes failed.
    bool failed() const { return failed_; }
    static constexpr std::size_t HeadBytes = 8192;

  private:
    friend FileAccess OpenForReading(const std::string& path, OpenedFile& file);
    int fd_ = -1;
    std::uint64_t size_ = 0;
    unsigned char head_[HeadBytes];
    std::size_t headLength_ = 0;
    bool failed_ = false;
};
// CheckFileAccess, opening a readable file into file.
FileAccess OpenForReading(const std::string& path, OpenedFile& file);

// True when the path names a regular file that can be opened for reading.
bool IsReadableRegularFile(const std::string& path);

// Reads a text file line by line: a line ends at CR LF, at CR alone and at LF alone; Ctrl-Z
// or the physical end ends the file. Of a longer line the first maxLength characters are
// kept and the rest is skipped, without reading what a sparse file does not hold. Holds one
// file handle from open() to close().
class LineReader {
  public:
    explicit LineReader(std::size_t maxLength = 255) : maxLength_(maxLength) {}
    ~LineReader() { close(); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a regular file for reading; false when that is not possible.
    bool open(const std::string& path);
    // Reads an opened file from its start, which stays open when this reader closes.
    void open(const OpenedFile& file);
    void close();

    // True when no further character can be read (physical end, Ctrl-Z or a read error).
    bool eof();
    // Reads the next line into line; false at the end of the file.
    bool readLine(Text& line);
    // True when the system reported an error while reading.
    bool failed() const { return failed_; }
    // The bytes taken from the file since open().
    std::uint64_t bytesRead() const { return bytesRead_; }

  private:
    int peek(); // next byte, or -1 at the physical end or on an error
    void fill();
    void skipRestOfLine();

    std::size_t maxLength_;
    int fd_ = -1;
    bool ownsFd_ = false;
    unsigned char buffer_[OpenedFile::HeadBytes];
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::uint64_t offset_ = 0; // of the file, after the buffer
    std::uint64_t end_ = 0;    // where reading stops
    std::uint64_t bytesRead_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
};

// Replaces (or creates) the file with the given lines, each ended by CR LF, in one step
// (platform/os/atomic_file): a failing write leaves the old file as it was, and the file
// keeps its mode and, where allowed, its owner. A symbolic link is written through, one to
// nothing refused; a file the user may not write (for root: without write bits) is left as
// it is. False on any error, whose reason goes to *error where given.
bool WriteLinesReplacing(const std::string& path, const std::vector<Text>& lines,
                         sys::FileError* error = nullptr);

// The message for a file that could not be written (CP437): "Die Datei PATH kann nicht
// geschrieben werden:\rREASON".
std::string CannotWrite(std::string_view path, std::string_view reason);
// Why a write failed, in the program's German (CP437).
std::string WriteFailureReason(const sys::FileError& error);

} // namespace zor
