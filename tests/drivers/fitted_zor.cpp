// zor as a user has it after reading a data file (F3) and fitting a function form file (F4):
// the real program on the real terminal, its state prepared from the two files named on the
// command line. The tests in real terminals run it until the fit workflow's own dialogs can
// be driven there.
#include "app/exit_handler.h"
#include "app/file_beside_program.h"
#include "app/fit_application.h"
#include "data/reader.h"
#include "fit/fit.h"
#include "platform/tui/backends/curses_backend.h"
#include "results/files.h"

#include <cstdio>

namespace {

// Messages of the preparation go to stderr: nobody is looking at the screen yet.
class StderrUi : public zor::Ui {
  public:
    void message(zor::MessageKind, std::string_view text) override {
        std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    }
    zor::Answer ask(zor::MessageKind kind, std::string_view text) override {
        message(kind, text);
        return zor::Answer::No;
    }
    bool askBlockLength(std::string&) override { return false; }
    std::optional<std::string> askFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

} // namespace

int main(int argc, char** argv) {
    using namespace zor;
    if (argc != 3) {
        std::fputs("usage: fitted_zor DATA FORM\n", stderr);
        return 2;
    }
    InstallExitHandler();
    InitProgramDirectory();
    tui::CursesBackend backend;
    FitApplication::Options options;
    options.showAbout = false;
    options.openDocumentation = false;
    FitApplication app(backend, options);
    ProgramState& state = app.state;
    StderrUi quiet;
    if (!ReadNamedDataFile(state.data, state.formatEntered, quiet, argv[1]) ||
        !LoadFormFile(state.form, quiet, argv[2]))
        return 1;
    state.form.workingForm = state.form.enteredForm;
    if (ComputeFit(state.fitContext(quiet)) != 0 || !state.fit.fitResult.computed) return 1;
    app.run();
    return 0;
}
