#pragma once
// The dispatcher's table: command code -> handler. Each subsystem registers its handlers
// from its own file; a code without a handler stays disabled (greyed, its keys muted).
#include "app/command_codes.h"

#include <functional>
#include <map>
#include <string_view>

namespace zor {

class FitApplication;

// What a handler gets: the application, and the file pattern the table gives the command
// ("*.zor", "*.erg", "*.*"; empty for the others).
struct CommandContext {
    FitApplication& app;
    std::string_view pattern;
};

using CommandHandler = std::function<void(CommandContext&)>;

class CommandTable {
  public:
    // Replaces an earlier handler of the same code.
    void add(Command c, CommandHandler handler);
    bool has(Command c) const { return handlers_.count(c) != 0; }
    // Runs the handler; false when the code has none.
    bool run(Command c, FitApplication& app) const;

    // The initial wildcard the dispatcher passes with a command.
    static std::string_view patternFor(Command c);

  private:
    std::map<Command, CommandHandler> handlers_;
};

// The application shell's own handlers: About, Clear desktop, Tile, Cascade.
void RegisterShellCommands(CommandTable& table);

// The viewer, editor, documentation, directory, command shell, colour and mouse commands.
void RegisterAuxiliaryCommands(CommandTable& table);
// The help window.
void InstallAuxiliaryHooks(FitApplication& app);

// The fit: the function form dialog.
void RegisterFitCommands(CommandTable& table);
// Data input: reading a data file and the data format.
void RegisterDataCommands(CommandTable& table);
// Results: result windows, form and result files, single values.
void RegisterResultsCommands(CommandTable& table);
// The graphics menu: plot, graph format, output target, plot mode.
void RegisterGraphCommands(CommandTable& table);

// Calls every subsystem's registration (registrations.cpp lists them).
void RegisterAllCommands(CommandTable& table);

} // namespace zor
