#include "common/text_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {

namespace {

constexpr unsigned char CtrlZ = 26;

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions a newly created file would get.
mode_t CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool IsReadableRegularFile(const std::string& path) {
    LineReader reader;
    return reader.open(path);
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool LineReader::open(const std::string& path) {
    close();
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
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
            if (peek() == '\n') ++position_;
            return true;
        }
        if (line.size() < maxLength_) line.push_back(char(c));
    }
}

bool WriteLinesReplacing(const std::string& path, const std::vector<Text>& lines) {
    // Writing through a link replaces the file it points to, not the link.
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;
    // A file the user may not write is write-protected; the rename would replace it anyway.
    if (exists && ::access(target.c_str(), W_OK) != 0) return false;

    std::string temp = DirectoryOf(target) + "/." + BaseNameOf(target) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    std::string content;
    for (const Text& line : lines)
        content.append(line).append("\r\n");
    bool ok = WriteAll(fd, content.data(), content.size());
    ok = ok && ::fchmod(fd, exists ? (old.st_mode & 07777) : CreationMode()) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace zor
