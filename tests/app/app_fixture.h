#pragma once
// A FitApplication on a headless screen, with a recorder for dispatched commands.
#include "app/file_beside_program.h"
#include "app/fit_application.h"
#include "common/cp437.h"
#include "platform/tui/backends/headless_backend.h"
#include "support/script_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zor::test {

struct Dispatched {
    tui::Command command;
    std::string pattern;
    bool operator==(const Dispatched&) const = default;
};

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        term.setWallTime(12 * 3600 + 34 * 60 + 56);
        // An empty program directory: no help file, no documentation.
        dir = std::filesystem::temp_directory_path() /
              ("zor-app-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        SetProgramDirectory(dir.string());
    }
    void TearDown() override {
        ExpectScriptReached(term);
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        SetProgramDirectory("");
    }

    void start(FitApplication::Options o = quiet()) {
        app = std::make_unique<FitApplication>(term, o);
    }
    static FitApplication::Options quiet() {
        FitApplication::Options o;
        o.showAbout = false;
        o.openDocumentation = false;
        return o;
    }

    // Runs the event loop until the script ends; true if the program quit by itself.
    bool run() {
        try {
            app->run();
            return true;
        } catch (const tui::ScriptEnded&) {
            return false;
        }
    }

    // Handlers that only record what the dispatcher passed them.
    void record(std::initializer_list<tui::Command> codes) {
        for (tui::Command c : codes)
            app->commands.add(c, [this, c](CommandContext& ctx) {
                calls.push_back({c, std::string(ctx.pattern)});
            });
        app->updateCommandStates();
    }

    // Checks at this point of the script.
    void check(std::function<void()> f) { term.pushCall(std::move(f)); }

    std::string row(int y) { return term.row(y); }

    tui::HeadlessBackend term{80, 25};
    std::unique_ptr<FitApplication> app;
    std::vector<Dispatched> calls;
    std::filesystem::path dir;
};

} // namespace zor::test
