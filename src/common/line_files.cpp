/*
 * Sorts paths into readable, missing, not regular or unreadable, reads text line by line, and
 * writes lines back as one replacement with German texts for failures. A LineReader either opens a
 * path itself or borrows the descriptor and first bytes that OpenForReading put into an
 * OpenedFile. readLine looks at bytes through peek, which has fill load the next block once the
 * buffer is used up. Reading rests on offset_ being the file offset just past the buffer, so
 * whatever moves one must keep the other in step.
 */
#include "common/line_files.h"

#include "common/cp437.h"

#include "platform/os/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {

namespace {

constexpr unsigned char CtrlZ = 26;

} // namespace

FileAccess CheckFileAccess(const std::string& path) {
    LineReader reader;
    if (reader.open(path)) return FileAccess::Readable;
    // Saved at once, because the stat below may overwrite errno.
    const int error = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return FileAccess::NotAFile;
    // A link to nothing names no file either.
    return error == ENOENT || error == ENOTDIR ? FileAccess::Missing : FileAccess::NotReadable;
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

// On success a descriptor already held by file is closed and replaced; on any other result file
// stays untouched. A read error in the first bytes still gives Readable and shows only in
// failed().
FileAccess OpenForReading(const std::string& path, OpenedFile& file) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused below. On a
    // regular file it changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    int error = errno;
    struct stat st {};
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (file.fd_ >= 0) ::close(file.fd_);
            file.fd_ = fd;
            // With a size of 300, want is 300 and one full read ends the loop; with 0 the loop
            // runs until the buffer is full or read returns 0.
            file.size_ = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
            // A file's size is known: no second read to learn that it ends.
            const std::size_t want =
                file.size_ > 0
                    ? std::size_t(std::min<std::uint64_t>(file.size_, OpenedFile::HeadBytes))
                    : OpenedFile::HeadBytes;
            file.headLength_ = 0;
            file.failed_ = false;
            while (file.headLength_ < want) {
                const ssize_t n =
                    ::read(fd, file.head_ + file.headLength_, want - file.headLength_);
                if (n < 0 && errno == EINTR) continue;
                file.failed_ = n < 0;
                if (n <= 0) break;
                file.headLength_ += std::size_t(n);
            }
            return FileAccess::Readable;
        }
        ::close(fd);
        // Neither ENOENT nor ENOTDIR, so something that was opened but refused is not reported as
        // Missing if the name changes before the stat below.
        error = EINVAL;
    }
    // Asked by name because open itself can fail on a directory or device, for instance for lack
    // of permission, and that is still NotAFile.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return FileAccess::NotAFile;
    return error == ENOENT || error == ENOTDIR ? FileAccess::Missing : FileAccess::NotReadable;
}

bool IsReadableRegularFile(const std::string& path) {
    return CheckFileAccess(path) == FileAccess::Readable;
}

bool LineReader::open(const std::string& path) {
    close();
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno; CheckFileAccess reads it.
        errno = EINVAL;
        return false;
    }
    // O_NONBLOCK stays: a regular file's reads do not heed it.
    fd_ = fd;
    ownsFd_ = true;
    position_ = length_ = 0;
    offset_ = bytesRead_ = 0;
    // As sys::ReadableSize, from the status already at hand.
    end_ = st.st_size > 0 ? std::uint64_t(st.st_size) : sys::kUnsizedFileBytes;
    atEnd_ = failed_ = false;
    return true;
}

// The descriptor is only borrowed, so file must outlive the reading. The head fits because both
// buffers have HeadBytes bytes, and offset_ starts behind it so that no byte is read twice.
void LineReader::open(const OpenedFile& file) {
    close();
    fd_ = file.fd();
    ownsFd_ = false;
    const std::string_view head = file.head();
    std::copy(head.begin(), head.end(), buffer_);
    position_ = 0;
    length_ = head.size();
    offset_ = bytesRead_ = head.size();
    end_ = file.size() > 0 ? file.size() : sys::kUnsizedFileBytes;
    failed_ = file.failed();
    atEnd_ = head.empty();
}

// failed_ and bytesRead_ are kept and can still be asked afterwards; peek checks fd_ first, so
// leftover buffer bytes are not served.
void LineReader::close() {
    if (fd_ >= 0 && ownsFd_) ::close(fd_);
    fd_ = -1;
    atEnd_ = true;
}

void LineReader::fill() {
    if (atEnd_ || position_ < length_) return;
    for (;;) {
        // Reading stops at the size found on opening, even if the file grows. A file of 10000
        // bytes gives blocks of 8192 and 1808, then room is 0 and the end is known without another
        // system call.
        const std::uint64_t room = end_ > offset_ ? end_ - offset_ : 0;
        const ssize_t n =
            room == 0
                ? 0
                : ::pread(fd_, buffer_, std::size_t(std::min<std::uint64_t>(room, sizeof buffer_)),
                          off_t(offset_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed_ = true;
        if (n <= 0) {
            atEnd_ = true;
            return;
        }
        position_ = 0;
        length_ = std::size_t(n);
        offset_ += std::uint64_t(n);
        bytesRead_ += std::uint64_t(n);
        return;
    }
}

// Stops on the line's end without consuming it, so that readLine handles CR LF and Ctrl-Z in one
// place.
void LineReader::skipRestOfLine() {
    for (;;) {
        for (; position_ < length_; ++position_) {
            const unsigned char c = buffer_[position_];
            if (c == '\n' || c == '\r' || c == CtrlZ) return;
        }
        if (atEnd_) return;
        // A hole holds zeros, which end no line: go on where the file holds data again.
        const off_t data = ::lseek(fd_, off_t(offset_), SEEK_DATA);
        // Only a jump forward is taken. Where SEEK_DATA fails with another error, offset_ stays
        // and the zeros are simply read. Skipped holes do not count in bytesRead_.
        if (data >= 0 && std::uint64_t(data) > offset_)
            offset_ = std::uint64_t(data);
        else if (data < 0 && errno == ENXIO)
            offset_ = end_; // nothing but a hole up to the end
        fill();
        if (position_ >= length_) return;
    }
}

int LineReader::peek() {
    if (fd_ < 0) return -1;
    fill();
    if (position_ >= length_) return -1;
    return buffer_[position_];
}

bool LineReader::eof() {
    const int c = peek();
    return c < 0 || c == CtrlZ;
}

// A last line without an end mark is still returned, and an empty line gives true with empty text.
// "ab", CR, LF, "cd" yields "ab", "cd", then false.
bool LineReader::readLine(Text& line) {
    line.clear();
    if (eof()) return false;
    for (;;) {
        if (peek() < 0) return true;
        // The bytes up to the next end of a line in the buffer are taken in one piece: byte by
        // byte, the reading cost more than converting the numbers of a data file.
        const unsigned char* start = buffer_ + position_;
        const std::size_t left = length_ - position_;
        std::size_t n = 0;
        while (n < left && start[n] != '\n' && start[n] != '\r' && start[n] != CtrlZ)
            ++n;
        if (n > 0) {
            // With maxLength_ 255 and 300 characters in the buffer, 255 are appended and the other
            // 45 skipped. A line that runs past the buffer comes round again, with room reduced by
            // what it already holds.
            const std::size_t room = line.size() < maxLength_ ? maxLength_ - line.size() : 0;
            line.append(reinterpret_cast<const char*>(start), std::min(n, room));
            position_ += std::min(n, room);
            if (n > room) skipRestOfLine();
            continue;
        }
        const int c = buffer_[position_];
        // Ctrl-Z is not consumed, so each later call finds eof() true and returns false.
        if (c == CtrlZ) return true;
        ++position_;
        // peek may refill the buffer here, so a CR LF split between two blocks still counts as one
        // end; c was copied beforehand.
        if (c == '\r' && peek() == '\n') ++position_;
        return true;
    }
}

bool WriteLinesReplacing(const std::string& path, const std::vector<Text>& lines,
                         sys::FileError* error) {
    std::string content;
    for (const Text& line : lines)
        content.append(line).append("\r\n");
    return sys::ReplaceFile(path, content, {}, error);
}

using namespace zor::literals;

std::string CannotWrite(std::string_view path, std::string_view reason) {
    std::string text = "Die Datei " + std::string(path) + " kann nicht geschrieben werden";
    if (!reason.empty()) text += ":\r" + std::string(reason);
    return text;
}

std::string WriteFailureReason(const sys::FileError& error) {
    // The kinds are tested before the error number, since they name a more exact reason than errno
    // can.
    if (error.kind == sys::FileError::DanglingLink)
        return "Der symbolische Verweis zeigt auf keine Datei."_cp;
    if (error.kind == sys::FileError::NotAFile) return "Das ist keine gewöhnliche Datei."_cp;
    if (error.kind == sys::FileError::WriteProtected) return "Die Datei ist schreibgeschützt."_cp;
    switch (error.error) {
    case ENOSPC:
    case EDQUOT:
        return "Der Datenträger ist voll."_cp;
    case ENOENT:
    case ENOTDIR:
        return "Das Verzeichnis gibt es nicht."_cp;
    case EACCES:
    case EPERM:
        return "Keine Schreibberechtigung."_cp;
    case EROFS:
        return "Das Dateisystem ist nur lesbar."_cp;
    case EFBIG:
        return "Die Datei wäre größer, als das System erlaubt."_cp;
    default:
        return "Schreibfehler."_cp;
    }
}

} // namespace zor
