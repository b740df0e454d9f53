/*
 * Answers --help and --version and refuses other arguments, returning an exit status or nothing
 * when the program should run. Output goes through WriteAll straight to the descriptors, so a
 * failed write is seen at once and no stream buffer has to be flushed.
 */
#include "platform/os/program_arguments.h"

#include "platform/os/atomic_file.h"

#include <string>
#include <unistd.h>

namespace zor::sys {
namespace {

void WriteError(const std::string& line) {
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

// The whole text on standard output: 0; else "PROGRAM: FAILURE" on standard error and 1.
int PrintWhole(std::string_view text, std::string_view program, std::string_view failure) {
    // A short count means that part of the text was lost, so it counts as failure even if some was
    // printed.
    if (WriteAll(STDOUT_FILENO, text.data(), text.size()) == text.size()) return 0;
    WriteError(std::string(program) + ": " + std::string(failure) + "\n");
    return 1;
}

} // namespace

std::optional<int> AnswerArguments(std::span<const std::string_view> args,
                                   const ProgramTexts& texts) {
    if (args.empty()) return std::nullopt;
    constexpr std::string_view kWriteFailed = "Die Ausgabe lässt sich nicht schreiben.";
    const bool help = args[0] == "--help", version = args[0] == "--version";
    if (args.size() == 1 && help) return PrintWhole(texts.help, texts.name, kWriteFailed);
    if (args.size() == 1 && version)
        return PrintWhole(std::string(texts.name) + " " + std::string(texts.version) + "\n" +
                              std::string(kCopyrightLine) + std::string(kLicenceLineGerman),
                          texts.name, kWriteFailed);
    // A known option gets here only with something after it: "--help x" is too many arguments, "x"
    // an unknown one.
    const std::string reason = help || version
                                   ? std::string("zu viele Argumente")
                                   : "unbekanntes Argument \"" + std::string(args[0]) + "\"";
    WriteError(std::string(texts.name) + ": " + reason + "; " + std::string(texts.usage) + "\n");
    return 2;
}

} // namespace zor::sys
