// zor: the interactive fitting program.
#include "app/command_line.h"
#include "app/exit_handler.h"
#include "app/file_beside_program.h"
#include "app/fit_application.h"
#include "platform/tui/backends/curses_backend.h"
#include "platform/tui/frame/gadgets.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    using namespace zor;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    app::RunSettings settings;
    // A value means the arguments settle the run, and main ends with it before the handlers or the
    // terminal are touched.
    if (const std::optional<int> status = app::HandleArguments(args, settings)) return *status;
    InstallExitHandler();

    // Too little memory to work: say so and stop. Zero means the system would not tell.
    std::uint64_t available = tui::AvailableMemory();
    if (available != 0 && available < 100000) {
        std::fputs(" Nicht genug Speicherplatz! Evtl. Speicherresidente Programme entfernen.\n",
                   stdout);
        return 1;
    }
    InitProgramDirectory();

    // Declared outside the try block that runs the application, so that it outlives the
    // application built on it.
    std::unique_ptr<tui::CursesBackend> backend;
    try {
        // Only a runtime_error is taken to mean no usable terminal; another exception leaves main
        // and ends in the terminate handler installed above.
        backend = std::make_unique<tui::CursesBackend>();
    } catch (const std::runtime_error&) {
        std::fputs("zor: kein benutzbares Terminal (TERM prüfen)\n", stderr);
        return 1;
    }
    bool failed = false;
    std::string startup;
    // Leaving this block, normally or by an exception from run(), destroys the application and
    // runs its shutdown hooks before the backend goes.
    try {
        FitApplication::Options options;
        options.maxRecords = settings.maxRecords;
        FitApplication app(*backend, options);
        app.run();
    } catch (const StartupFailure& e) {
        // Kept for printing after backend.reset(), since the screen still belongs to curses here.
        startup = e.what();
    } catch (...) {
        failed = true;
    }
    backend.reset(); // gives the terminal back
    if (!startup.empty()) {
        std::fputs((startup + "\n").c_str(), stderr);
        return 1;
    }
    if (failed) {
        WriteRunTimeErrorReport();
        return 1;
    }
    return 0;
}
