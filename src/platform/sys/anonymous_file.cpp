/*
 * Copies the bytes into a memory-backed descriptor and names it through /proc, a name that works
 * only until the destructor closes the descriptor.
 */
#include "platform/sys/anonymous_file.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace zor::sys {

AnonymousFile::~AnonymousFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool AnonymousFile::create(std::string_view bytes) {
    fd_ = ::memfd_create("zor-data", MFD_CLOEXEC);
    if (fd_ < 0) return false;
    for (std::size_t done = 0; done < bytes.size();) {
        // A write may take only part; the loop resumes after it.
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    return true;
}

} // namespace zor::sys
