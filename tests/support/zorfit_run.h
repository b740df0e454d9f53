#pragma once
// Running the built zorfit from a test, and what it answers to a bad argument.
#include "support/program_run.h"

#include <string>
#include <vector>

namespace zor::test {

using ZorfitRun = ProgramRun;

// Runs zorfit with the arguments and nothing on standard input; its outputs pass through
// files in dir.
inline ZorfitRun RunZorfit(const std::vector<std::string>& args, const TempDir& dir) {
    return RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir);
}

// The reason first, in one short line, then where the rest is.
inline bool IsUsageError(const std::string& err) {
    const std::string rest = "Try 'zorfit --help' for more information.\n";
    const auto end = err.find('\n');
    return err.rfind("zorfit", 0) == 0 && end != std::string::npos && end <= 100 &&
           err.substr(end + 1) == rest;
}

} // namespace zor::test
