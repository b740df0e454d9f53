#include "platform/sys/available_memory.h"

#include <cstdio>
#include <cstring>

namespace zor::sys {

std::size_t AvailableMemory() {
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f) return 0;
    char line[256];
    std::size_t kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %zu kB", &kib) == 1) break;
    std::fclose(f);
    return kib * 1024;
}

} // namespace zor::sys
