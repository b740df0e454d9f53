#pragma once
// Running a built program from a test with nothing on standard input: its exit status and
// what it wrote, through files in a test's directory.
#include "support/command_output.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zor::test {

struct ProgramRun {
    int status; // -1 when it did not exit by itself
    std::string out, err;
};

// stdoutPath, when given, takes standard output in place of a file in dir (e.g. /dev/full).
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const TempDir& dir, const std::string& stdoutPath = "") {
    std::string command = ShellQuote(program);
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    const std::string out = stdoutPath.empty() ? dir.file("stdout") : stdoutPath;
    const std::string err = dir.file("stderr");
    command += " >" + ShellQuote(out) + " 2>" + ShellQuote(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, stdoutPath.empty() ? ReadFile(out) : "",
            ReadFile(err)};
}

} // namespace zor::test
