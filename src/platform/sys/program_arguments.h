#pragma once
// --help and --version as every program here answers them: the text on standard output and
// exit status 0, but 1 when standard output does not take it (a full disk, a closed pipe),
// for a user or a script would otherwise take a lost text for a printed one. Needs nothing
// of ZOR, so the installer uses it as well as zor and zorfit.
#include <optional>
#include <span>
#include <string_view>

namespace zor::sys {

// Writes text to standard output whole and returns 0; when it cannot, writes
// "PROGRAM: FAILURE" to standard error and returns 1.
int PrintWhole(std::string_view text, std::string_view program, std::string_view failure);

// A program that reads no arguments but these two (zor, zor-install). Its texts are German.
struct ProgramTexts {
    std::string_view name;    // "zor"
    std::string_view version; // "1.0"
    std::string_view help;    // what --help prints
    std::string_view usage;   // one line: "Aufruf: zor [--help | --version]"
};

// The arguments after the program's name. Nothing when there are none (the program runs);
// else the exit status: after --help or --version as PrintWhole gives it, after anything
// else 2, with the reason and the usage in one line on standard error.
std::optional<int> AnswerArguments(std::span<const std::string_view> args,
                                   const ProgramTexts& texts);

} // namespace zor::sys
