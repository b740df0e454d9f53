#pragma once
// The bytes the test binary holds through new, and the most it held since StartPeak.

namespace zor::test {

long long HeldBytes();
// Starts following the peak from what is held now; returns that.
long long StartPeak();
long long PeakBytes();

} // namespace zor::test
