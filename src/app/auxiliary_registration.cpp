// The auxiliary commands in the dispatcher's table, and their hooks in the application.
#include "app/auxiliary_commands.h"
#include "app/command_table.h"
#include "app/file_beside_program.h"
#include "app/fit_application.h"

namespace zor {
namespace {

// Bundles references to the application's own objects, so a command that raises the window counter
// raises the application's. The context itself lives for just one command.
app::AuxiliaryContext Context(FitApplication& a) {
    return {a, a.editorMessages(), a.shell.WindowCounter,
            [](std::string_view n) { return FileBesideProgram(n); }};
}

// Adapts a function of context and pattern to the table's handler type. The context is built at
// each call from the application handed in, which is why registration needs the table alone.
template <class F> CommandHandler Handler(F f) {
    return [f](CommandContext& c) {
        app::AuxiliaryContext ctx = Context(c.app);
        f(ctx, c.pattern);
    };
}

} // namespace

void RegisterAuxiliaryCommands(CommandTable& table) {
    table.add(cmViewFile, Handler([](app::AuxiliaryContext& c, std::string_view p) {
                  // The table gives this command no pattern, so the empty string arrives and "*.*"
                  // is used.
                  app::ViewFile(c, p.empty() ? "*.*" : p);
              }));
    table.add(cmEditFile, Handler([](app::AuxiliaryContext& c, std::string_view p) {
                  app::EditFile(c, p.empty() ? "*.*" : p);
              }));
    table.add(cmDocumentation,
              Handler([](app::AuxiliaryContext& c, std::string_view) { app::Documentation(c); }));
    table.add(cmChangeDirectory,
              Handler([](app::AuxiliaryContext& c, std::string_view) { app::ChangeDirectory(c); }));
    table.add(cmShellToDos,
              Handler([](app::AuxiliaryContext& c, std::string_view) { app::ShellToDos(c); }));
    table.add(cmColorDialog, Handler([](app::AuxiliaryContext& c, std::string_view) {
                  app::ColorDialogCommand(c);
              }));
    table.add(cmMouseDialog, Handler([](app::AuxiliaryContext& c, std::string_view) {
                  app::MouseDialogCommand(c);
              }));
}

void InstallAuxiliaryHooks(FitApplication& a) {
    // The hook captures the application by reference and is stored in that same application, so
    // the reference lasts as long as the hook stays there.
    a.makeHelpWindow = [&a](const std::string& file, std::uint16_t context) {
        return app::MakeHelpWindow(a, file, context);
    };
}

} // namespace zor
