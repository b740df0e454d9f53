#pragma once
// How much memory the system can still give without swapping or the out-of-memory killer:
// an allocation that merely succeeds says nothing on a system that overcommits.
#include <cstddef>

namespace zor::sys {

// The kernel's estimate of the memory available for new allocations (MemAvailable), and 0
// when it cannot be read: the caller then relies on failing allocations alone.
std::size_t AvailableMemory();

} // namespace zor::sys
