#include "platform/sys/available_memory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zor::sys {

std::size_t AvailableMemory() {
    // Read in one piece into the stack, without a stream's buffer or a scan of every line:
    // zor asks at its start and for its status line every second.
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[4096];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + size, sizeof text - 1 - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += std::size_t(n);
        if (size == sizeof text - 1) break;
    }
    ::close(fd);
    text[size] = '\0';
    constexpr const char* kField = "MemAvailable:";
    const char* p = std::strncmp(text, kField, std::strlen(kField)) == 0 ? text : nullptr;
    if (!p) {
        p = std::strstr(text, "\nMemAvailable:");
        if (!p) return 0;
        ++p;
    }
    p += std::strlen(kField);
    while (*p == ' ')
        ++p;
    std::size_t kib = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p, any = true)
        kib = kib * 10 + std::size_t(*p - '0');
    return any ? kib * 1024 : 0;
}

} // namespace zor::sys
