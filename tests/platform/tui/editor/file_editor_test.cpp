// The file editor saving a file that somebody else changed since it was read (a second zor on
// the same file, another editor): it asks before it saves over that change.
#include "platform/tui/editor/file_editor.h"

#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/frame/desktop.h"
#include "platform/tui/frame/program.h"
#include "support/recording_editor_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zor::tui {
namespace {

using Asked = test::RecordingEditorDialogs::Asked;

class TestProgram : public Program {
  public:
    explicit TestProgram(Backend& b) : Program(b) { initViews(); }
};

class ChangedOnDisk : public ::testing::Test {
  protected:
    EditWindow* open(const std::string& path) {
        auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
        program.deskTop->insert(w);
        return w;
    }
    static void Type(EditWindow* w, const std::string& text) {
        for (char c : text) {
            Event e = Event::key(static_cast<KeyCode>(static_cast<unsigned char>(c)));
            w->editor->handleEvent(e);
        }
    }
    const test::TempDir dir;
    test::RecordingEditorDialogs dialogs;
    HeadlessBackend backend{80, 25};
    TestProgram program{backend};
};

TEST_F(ChangedOnDisk, TheSecondSaveAsksAndOnlyYesOverwrites) {
    const std::string path = dir.file("werte.txt");
    std::ofstream(path) << "1 2\n";
    EditWindow* first = open(path);
    EditWindow* second = open(path);
    Type(first, "erste ");
    Type(second, "x");
    EXPECT_TRUE(first->editor->save());
    EXPECT_TRUE(dialogs.asked.empty()) << "unchanged since it was read";
    EXPECT_EQ(test::ReadFile(path), "erste 1 2\n");

    for (Answer answer : {Answer::No, Answer::Cancel}) {
        dialogs.answers = {answer};
        EXPECT_FALSE(second->editor->save());
        EXPECT_EQ(test::ReadFile(path), "erste 1 2\n") << "the first one's change stays";
        EXPECT_TRUE(second->editor->modified());
    }
    EXPECT_EQ(dialogs.asked, (std::vector<Asked>{Asked::SaveOverChanged, Asked::SaveOverChanged}));
    EXPECT_EQ(dialogs.fileNames.back(), path);

    dialogs.asked.clear();
    dialogs.answers = {Answer::Yes};
    EXPECT_TRUE(second->editor->save());
    EXPECT_EQ(test::ReadFile(path), "x1 2\n");
    // Its own save is no change of somebody else's: the next save does not ask.
    Type(second, "y");
    EXPECT_TRUE(second->editor->save());
    EXPECT_EQ(dialogs.asked, std::vector<Asked>{Asked::SaveOverChanged});
    EXPECT_EQ(test::ReadFile(path), "xy1 2\n");
    // Closing with unsaved changes saves the same way.
    Type(first, "z");
    dialogs.asked.clear();
    dialogs.answers = {Answer::Yes, Answer::No};
    EXPECT_FALSE(first->valid(cmClose));
    EXPECT_EQ(dialogs.asked, (std::vector<Asked>{Asked::SaveModified, Asked::SaveOverChanged}));
    EXPECT_EQ(test::ReadFile(path), "xy1 2\n");
    first->editor->core.buffer.modified = false;
}

TEST_F(ChangedOnDisk, AFileMadeOrRemovedMeanwhileCountsAsAChange) {
    const std::string path = dir.file("neu.txt");
    EditWindow* w = open(path); // no such file yet
    Type(w, "a");
    std::ofstream(path) << "von anderswo";
    dialogs.answers = {Answer::No};
    EXPECT_FALSE(w->editor->save());
    EXPECT_EQ(test::ReadFile(path), "von anderswo");
    dialogs.answers = {Answer::Yes};
    EXPECT_TRUE(w->editor->save());
    std::filesystem::remove(path);
    Type(w, "b");
    dialogs.answers = {Answer::Yes};
    EXPECT_TRUE(w->editor->save());
    EXPECT_EQ(dialogs.asked, std::vector<Asked>(3, Asked::SaveOverChanged));
    EXPECT_EQ(test::ReadFile(path), "ab");
}

} // namespace
} // namespace zor::tui
