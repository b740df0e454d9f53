// zorfit: the ZOR engine without a screen. Each command is one option with its own file.
#include "batch/batch_commands.h"
#include "platform/os/atomic_file.h"
#include "platform/os/ending_signals.h"
#include "platform/os/program_arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace zor::batch {

namespace {

const Command* const commands[] = {
    &FitCommand,
    &GraphTemplateCommand,
    &EvalCommand,
    &BatchCommand,
};

// False when standard output did not take all that was written to it (a full disk, a
// closed pipe): the output is lost, which is no success.
bool StdoutTookEverything() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "zorfit: cannot write to standard output: %s\n", std::strerror(errno));
    return false;
}

// Written piece by piece: standard output's buffer takes them without a copy of the whole
// text, whose pages a run that only prints this would touch.
void PrintHelp() {
    const auto put = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    put("zorfit: the ZOR fitting engine without a screen.\n\nUsage:\n");
    for (const Command* command : commands) {
        put("  ");
        put(command->usage);
        put("\n");
    }
    put("  zorfit --help\n  zorfit --version\n");
    for (const Command* command : commands) {
        put("\n");
        put(command->help);
    }
    put("\nExit status: 0 success, 1 the engine reported an error (message on stderr),\n"
        "2 bad arguments (the reason in one line on stderr) and files that cannot be read.\n");
}

// The reason first, short, then where the rest is.
int Usage(std::string_view command, std::string_view problem) {
    std::string text = "zorfit";
    if (!command.empty()) text.append(" ").append(command);
    text.append(": ").append(problem).append("\nTry 'zorfit --help' for more information.\n");
    std::fputs(text.c_str(), stderr);
    return ExitUsage;
}

// A command option (--graph-template, --eval) after other arguments would read as an
// unknown option of the fit: say where it belongs.
int MisplacedCommand(std::span<const std::string_view> args) {
    for (std::string_view arg : args) {
        if (arg == "--") break;
        for (const Command* command : commands)
            if (!command->option.empty() && arg == command->option)
                return Usage("",
                             std::string(arg) + " must be the first argument: " +
                                 std::string(command->usage.substr(0, command->usage.find(" ["))) +
                                 " ...");
    }
    return ExitOk;
}

// A signal that ends zorfit leaves no half-written file behind; zorfit ends by it all the
// same.
void OnEndingSignal(int sig) {
    sys::RemoveUnfinishedFiles();
    sys::EndBySignal(sig);
}

} // namespace

int UsageError(const Command& command, std::string_view problem) {
    return Usage(command.option, problem);
}

} // namespace zor::batch

int main(int argc, char** argv) {
    using namespace zor::batch;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("", "DATA and FORM needed (or --eval EXPR)");
    int status = ExitOk;
    if (args[0] == "--help" || args[0] == "-h") {
        PrintHelp();
    } else if (args[0] == "--version") {
        const std::string version = "zorfit " ZOR_VERSION "\n" +
                                    std::string(zor::sys::kCopyrightLine) +
                                    std::string(zor::sys::kLicenceLineEnglish);
        std::fputs(version.c_str(), stdout);
    } else {
        // Only a command writes files, which an ending signal must not leave half written.
        zor::sys::CatchEndingSignals(OnEndingSignal);
        const Command* chosen = &FitCommand;
        std::span<const std::string_view> rest = args;
        for (const Command* command : commands)
            if (!command->option.empty() && args[0] == command->option) {
                chosen = command;
                rest = rest.subspan(1);
            }
        status = chosen == &FitCommand ? MisplacedCommand(args) : ExitOk;
        try {
            if (status == ExitOk) status = chosen->run(rest);
        } catch (const std::bad_alloc&) {
            // Files half written are removed; the user learns why instead of an abort.
            zor::sys::RemoveUnfinishedFiles();
            std::fputs("zorfit: Nicht genug Arbeitsspeicher.\n", stderr);
            status = ExitFailed;
        }
    }
    if (status == ExitOk && !StdoutTookEverything()) status = ExitFailed;
    return status;
}
