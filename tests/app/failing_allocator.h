#pragma once
// The allocation functions of this test binary count, and fail once on request.
namespace zor::test {

// Allocations made so far.
long AllocationCount();
// The k-th allocation from now on (1: the next one) throws std::bad_alloc; 0 disarms.
void FailAllocation(long k);
// True while an armed failure has not happened yet.
bool AllocationFailurePending();

} // namespace zor::test
