#pragma once
// Running the built zorfit from a test, and what it answers to a bad argument.
#include "support/command_output.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zor::test {

struct ZorfitRun {
    int status;
    std::string out, err;
};

// Runs zorfit with the arguments and nothing on standard input; its outputs pass through
// files in dir.
inline ZorfitRun RunZorfit(const std::vector<std::string>& args, const TempDir& dir) {
    std::string command = ShellQuote(ZOR_BINARY_DIR "/zorfit");
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    command += " >" + ShellQuote(out) + " 2>" + ShellQuote(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

// The reason first, in one short line, then where the rest is.
inline bool IsUsageError(const std::string& err) {
    const std::string rest = "Try 'zorfit --help' for more information.\n";
    const auto end = err.find('\n');
    return err.rfind("zorfit", 0) == 0 && end != std::string::npos && end <= 100 &&
           err.substr(end + 1) == rest;
}

} // namespace zor::test
