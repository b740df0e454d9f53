#pragma once
// zorfit's answer to a bad argument: the reason first, in one short line, then where the rest is.
#include <string>

namespace zor::test {

inline bool IsUsageError(const std::string& err) {
    const std::string rest = "Try 'zorfit --help' for more information.\n";
    const auto end = err.find('\n');
    return err.rfind("zorfit", 0) == 0 && end != std::string::npos && end <= 100 &&
           err.substr(end + 1) == rest;
}

} // namespace zor::test
