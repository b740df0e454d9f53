// zorfit: the ZOR engine without a screen. Each command is one option with its own file.
#include "batch/batch_commands.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zor::batch {

namespace {

const Command* const commands[] = {
    &FitCommand,
    &GraphTemplateCommand,
    &EvalCommand,
};

void PrintHelp() {
    std::string text = "zorfit: the ZOR fitting engine without a screen.\n\nUsage:\n";
    for (const Command* command : commands)
        text.append("  ").append(command->usage).append("\n");
    text += "  zorfit --help\n";
    for (const Command* command : commands)
        text.append("\n").append(command->help);
    text += "\nExit status: 0 success, 1 the engine reported an error (message on stderr),\n"
            "2 bad arguments (the reason in one line on stderr) and files that cannot be read.\n";
    std::fputs(text.c_str(), stdout);
}

// The reason first, short, then where the rest is.
int Usage(std::string_view command, std::string_view problem) {
    std::string text = "zorfit";
    if (!command.empty()) text.append(" ").append(command);
    text.append(": ").append(problem).append("\nTry 'zorfit --help' for more information.\n");
    std::fputs(text.c_str(), stderr);
    return ExitUsage;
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
    if (args[0] == "--help" || args[0] == "-h") {
        PrintHelp();
        return ExitOk;
    }
    for (const Command* command : commands)
        if (!command->option.empty() && args[0] == command->option)
            return command->run(std::span<const std::string_view>(args).subspan(1));
    return FitCommand.run(args);
}
