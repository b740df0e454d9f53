// zor: the interactive fitting program.
#include "app/exit_handler.h"
#include "app/file_beside_program.h"
#include "app/fit_application.h"
#include "platform/tui/backends/curses_backend.h"
#include "platform/tui/frame/gadgets.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

int main() {
    using namespace zor;
    InstallExitHandler();

    // Too little memory to work: say so and stop. Zero means the system would not tell.
    std::uint64_t available = tui::AvailableMemory();
    if (available != 0 && available < 100000) {
        std::fputs(" Nicht genug Speicherplatz! Evtl. Speicherresidente Programme entfernen.\n",
                   stdout);
        return 1;
    }
    InitProgramDirectory();

    // Declared ahead of both try blocks because the application borrows it: it has to outlive app,
    // and it must still be at hand for the reset that comes before the closing messages.
    std::unique_ptr<tui::CursesBackend> backend;
    try {
        backend = std::make_unique<tui::CursesBackend>();
    } catch (const std::runtime_error&) {
        std::fputs("zor: kein benutzbares Terminal (TERM prüfen)\n", stderr);
        return 1;
    }
    // The handlers only note what happened. The text waits until the backend is gone, since a
    // message written earlier would land on a screen the text interface still holds. The startup
    // text is copied because the exception object ends with its handler.
    bool failed = false;
    std::string startup;
    try {
        FitApplication app(*backend);
        app.run();
    } catch (const StartupFailure& e) {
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
