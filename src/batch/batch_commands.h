#pragma once
// The commands of zorfit. Each lives in its own file and is listed once in main.cpp's table.
#include <span>
#include <string_view>

namespace zor::batch {

// Exit statuses shared by every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1; // the engine reported an error
inline constexpr int ExitUsage = 2;  // bad arguments

struct Command {
    std::string_view option; // "--eval"; empty for the fit, the command without an option
    std::string_view usage;  // one line: "zorfit --eval EXPR [--check] [Xn=VALUE ...]"
    std::string_view help;   // the paragraphs --help prints for the command
    // Runs with the arguments after the option; returns the exit status.
    int (*run)(std::span<const std::string_view> args);
};

// Writes the problem in one line ("zorfit --eval: EXPR missing") and where to read on to
// stderr and returns ExitUsage.
int UsageError(const Command& command, std::string_view problem);

extern const Command EvalCommand;
// The graph format dialog's first fields after a fit, as a file for --graph.
extern const Command GraphTemplateCommand;
// The fit itself: no option of its own; it runs whenever no other command's option is given.
extern const Command FitCommand;
// Many fits in one run: zorfit --batch FORM [DATA ...].
extern const Command BatchCommand;

} // namespace zor::batch
