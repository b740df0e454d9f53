/*
 * Reads text files line by line through a descriptor and a buffer, and writes a list of lines back
 * with CR LF ends. Reading goes through peek, which refills the used-up buffer, so readLine yields
 * nothing until open has succeeded.
 */
#include "common/text_files.h"

#include "platform/sys/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {

namespace {

constexpr unsigned char CtrlZ = 26;

} // namespace

bool IsReadableRegularFile(const std::string& path) {
    LineReader reader;
    return reader.open(path);
}

bool PathExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

bool LineReader::open(const std::string& path) {
    close();
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // Testing the open descriptor rather than the path ensures that the file checked is the one
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    position_ = length_ = 0;
    atEnd_ = failed_ = false;
    return true;
}

void LineReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    atEnd_ = true;
}

void LineReader::fill() {
    if (atEnd_ || position_ < length_) return;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the text as the end of the file does; failed_ keeps the difference.
        if (n < 0) failed_ = true;
        if (n <= 0) {
            atEnd_ = true;
            return;
        }
        position_ = 0;
        length_ = std::size_t(n);
        return;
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

bool LineReader::readLine(Text& line) {
    line.clear();
    if (eof()) return false;
    for (;;) {
        const int c = peek();
        if (c < 0 || c == CtrlZ) return true;
        ++position_;
        if (c == '\n') return true;
        if (c == '\r') {
            // This peek may refill the buffer, so a CR LF pair split between two reads still ends
            // one line.
            if (peek() == '\n') ++position_;
            return true;
        }
        // Characters beyond maxLength_ are consumed but dropped, so the next call starts on the
        // next line.
        if (line.size() < maxLength_) line.push_back(char(c));
    }
}

bool WriteLinesReplacing(const std::string& path, const std::vector<Text>& lines) {
    std::string content;
    for (const Text& line : lines)
        content.append(line).append("\r\n");
    return sys::ReplaceFile(path, content);
}

} // namespace zor
