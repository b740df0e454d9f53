#pragma once
// The screen tests of the editor, the viewer, the help window and the dialogs: a headless
// terminal, a scratch directory (the working directory is put back after each test) and
// the editor's dialogs recorded.
#include "platform/sys/file_paths.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/editor/file_editor.h"
#include "support/recording_editor_dialogs.h"
#include "support/script_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zor::tui::test {

class ComponentFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "components_" + std::to_string(::getpid());
        ::mkdir(dir_.c_str(), 0755);
        oldCwd_ = zor::CurrentDirectory();
    }
    void TearDown() override {
        zor::test::ExpectScriptReached(backend);
        FileEditor::findData = {};
        FileEditor::replaceData = {};
        EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string dir_, oldCwd_;
    zor::test::RecordingEditorDialogs dialogs;
    HeadlessBackend backend{80, 25};
};

// A key straight to a view, past the event loop.
inline void Key(View* v, KeyCode code, std::uint8_t shift = 0) {
    Event e = Event::key(code, shift);
    v->handleEvent(e);
}

} // namespace zor::tui::test
