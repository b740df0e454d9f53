#pragma once
// A headless program to run dialogs in: the script is pushed first, then the dialog runs
// until a scripted key ends it.
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/frame/history.h"
#include "platform/tui/frame/program.h"
#include "support/script_check.h"

#include <gtest/gtest.h>

#include <memory>

namespace zor::tui::test {

class TestProgram : public Program {
  public:
    explicit TestProgram(Backend& b) : Program(b) { initViews(); }
};

class DialogFixture : public testing::Test {
  protected:
    void SetUp() override {
        HistoryStore::global().clear();
        app = std::make_unique<TestProgram>(backend);
    }
    void TearDown() override {
        zor::test::ExpectScriptReached(backend);
        app.reset();
    }

    // Puts d on the desktop, so that screen positions of its controls are known while the
    // script is written.
    void place(Dialog& d) { app->deskTop->insert(&d); }
    // Runs d modally on the desktop and returns the closing command; d stays alive.
    Command run(Dialog* d) {
        Command c = app->deskTop->execView(d);
        if (d->owner) d->owner->remove(d);
        EXPECT_TRUE(backend.scriptDone()) << "script left over";
        return c;
    }
    void keys(std::initializer_list<KeyCode> codes) {
        for (KeyCode k : codes)
            backend.pushKey(k);
    }
    void shiftKey(KeyCode k) { backend.pushKey(k, kbShift); }
    // Screen position of a view's local point.
    static Point at(const View* v, Point local = {0, 0}) { return v->makeGlobal(local); }
    void click(const View* v, Point local = {0, 0}) { backend.pushClick(at(v, local)); }
    void check(std::function<void()> f) { backend.pushCall(std::move(f)); }

    HeadlessBackend backend{80, 25};
    std::unique_ptr<TestProgram> app;
};

} // namespace zor::tui::test
