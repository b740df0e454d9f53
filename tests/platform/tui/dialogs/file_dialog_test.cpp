// The file and change-directory dialogs on the headless backend.
#include "platform/sys/editor_files.h"
#include "platform/tui/component_fixture.h"
#include "platform/tui/dialogs/file_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zor::tui {
namespace {

using test::Key;
using test::TestProgram;

// Runs the file and change-directory dialogs against real directories made under dir_, with the
// process moved there first where relative names matter. Input is queued before execView, and
// queued calls check the dialog between keystrokes. After the run the test compares the closing
// command and the path, then deletes the dialog itself. FileDialog only reports a path, while
// ChDirDialog moves the process when it ends with OK.
class FileDialogScreen : public test::ComponentFixture {};

TEST_F(FileDialogScreen, FileDialogNavigatesAndReturnsFullPaths) {
    ::mkdir((dir_ + "/unter").c_str(), 0755);
    std::ofstream(dir_ + "/unter/daten.zor") << "x";
    std::ofstream(dir_ + "/a.zor") << "x";
    std::ofstream(dir_ + "/b.txt") << "x";
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    TestProgram program(backend);
    auto* d = new FileDialog("*.zor", "Dateiname", "~N~ame", fdOpenButton, 100);
    ASSERT_EQ(d->directory(), zor::CurrentDirectory());
    std::vector<std::string> shown;
    for (const auto& e : d->entries())
        shown.push_back(e.name);
    // The parent entry comes first, then directories, then files that fit the mask; b.txt is left
    // out by "*.zor".
    EXPECT_EQ(shown, (std::vector<std::string>{"..", "unter", "a.zor"}));
    backend.pushCall([&] {
        EXPECT_NE(backend.find("Dateiname"), (Point{-1, -1}));
        EXPECT_NE(backend.find("Open"), (Point{-1, -1}));
    });
    // A directory name with Enter does not close the dialog: it lists that directory and puts the
    // mask back in the name line, ready for the next name.
    backend.pushText("unter");
    backend.pushKey(kbEnter);
    backend.pushCall([&] {
        EXPECT_EQ(d->directory(), zor::CurrentDirectory() + "/unter");
        EXPECT_EQ(d->fileNameLine->text(), "*.zor");
        EXPECT_EQ(d->entries().back().name, "daten.zor");
    });
    // The mask supplies the missing extension, so "daten" comes back as daten.zor.
    backend.pushText("daten");
    backend.pushKey(kbEnter);
    EXPECT_EQ(program.execView(d), cmFileOpen);
    // The expected path is built from the current directory after the run, so it also proves that
    // walking into "unter" left the process where it was.
    EXPECT_EQ(d->fileName(), zor::CurrentDirectory() + "/unter/daten.zor");
    delete d;

    // "*.*" adds no extension; a wildcard typed changes the list.
    d = new FileDialog("*.*", "Dateiname", "~N~ame", fdOpenButton, 100);
    backend.pushText("*.txt");
    backend.pushKey(kbEnter);
    backend.pushCall([&] { EXPECT_EQ(d->entries().back().name, "b.txt"); });
    backend.pushText("*.*");
    backend.pushKey(kbEnter);
    // No file called readme exists here; the dialog returns the name all the same, without an
    // extension.
    backend.pushText("readme");
    backend.pushKey(kbEnter);
    EXPECT_EQ(program.execView(d), cmFileOpen);
    EXPECT_EQ(d->fileName(), zor::CurrentDirectory() + "/readme");
    delete d;

    // A double click on a directory enters it, one on a file takes it; the info line
    // names the focused entry.
    d = new FileDialog("*.zor", "Dateiname", "~N~ame", fdOpenButton, 100);
    // Screen positions are known only once the dialog is drawn, so the mouse events are pushed
    // from inside a running call. The nested call is queued behind them and therefore sees their
    // effect.
    backend.pushCall([&] {
        Point p = backend.find("unter/");
        ASSERT_NE(p, (Point{-1, -1}));
        backend.pushMouse(evMouseDown, p, mbLeftButton);
        backend.pushMouse(evMouseUp, p);
        backend.pushCall([&] {
            EXPECT_NE(backend.find("unter/").y, -1);
            EXPECT_NE(d->infoPane->entryLine().find("Directory"), std::string::npos);
        });
        // The last argument marks the press as a double click; the plain click before it only
        // focused the entry.
        backend.pushMouse(evMouseDown, p, mbLeftButton, true);
        backend.pushMouse(evMouseUp, p);
        backend.pushCall([&] {
            EXPECT_EQ(d->directory(), zor::CurrentDirectory() + "/unter") << backend.dump();
            // Entering the directory replaced the list, so the old position p no longer serves and
            // the file has to be looked up again.
            Point f = backend.find("daten.zor");
            ASSERT_NE(f, (Point{-1, -1})) << backend.dump();
            backend.pushMouse(evMouseDown, f, mbLeftButton);
            backend.pushMouse(evMouseUp, f);
            backend.pushMouse(evMouseDown, f, mbLeftButton, true);
            backend.pushMouse(evMouseUp, f);
        });
    });
    EXPECT_EQ(program.execView(d), cmFileOpen);
    EXPECT_EQ(d->fileName(), zor::CurrentDirectory() + "/unter/daten.zor");
    delete d;

    // Escape cancels.
    d = new FileDialog("*.*", "Dateiname", "~N~ame", fdOpenButton, 100);
    backend.pushKey(kbEsc);
    EXPECT_EQ(program.execView(d), cmCancel);
    delete d;
}

// A long path given to the dialog (the file name of save as) comes back whole: a cut path
// would name another file.
TEST_F(FileDialogScreen, FileDialogKeepsLongPathsWhole) {
    // Two levels are used because common file systems limit a single name to 255 bytes. Below dir_
    // the path has 1 + 200 + 1 + 120 + 1 + 9 = 332 bytes, which is more than a 255-byte buffer
    // could hold.
    std::string deep = dir_ + "/" + std::string(200, 'a');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    deep += "/" + std::string(120, 'b');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    const std::string path = deep + "/datei.txt";
    ASSERT_GT(path.size(), 330u);
    TestProgram program(backend);
    auto* d = new FileDialog("*.*", "Save file as", "~N~ame", fdOKButton, 101);
    d->setFileName(path);
    backend.pushKey(kbEnter);
    EXPECT_EQ(program.execView(d), cmFileOpen);
    EXPECT_EQ(d->fileName(), path);
    delete d;

    // The directory dialog gets the same length of path by typing; here the proof is the process's
    // own directory after OK.
    auto* c = new ChDirDialog(101);
    backend.pushText(zor::FileNameForDisplay(deep));
    backend.pushKey(kbEnter);
    EXPECT_EQ(program.execView(c), cmOK);
    EXPECT_EQ(zor::CurrentDirectory(), deep);
    delete c;
}

TEST_F(FileDialogScreen, ChangeDirectoryOnlyOnOK) {
    ::mkdir((dir_ + "/ziel").c_str(), 0755);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    // The start is read back instead of using dir_, so that later comparisons use the same
    // spelling of the path as CurrentDirectory gives.
    std::string start = zor::CurrentDirectory();
    TestProgram program(backend);
    auto* d = new ChDirDialog(101);
    EXPECT_EQ(d->tree().front().path, "/");
    // The tree runs from the root down to the current directory, with its subdirectory as the last
    // entry.
    EXPECT_EQ(d->tree().back().path, start + "/ziel");
    backend.pushText("ziel");
    backend.pushKey(kbEsc);
    EXPECT_EQ(program.execView(d), cmCancel);
    delete d;
    // The name had been typed already, so Escape must discard it.
    EXPECT_EQ(zor::CurrentDirectory(), start);

    d = new ChDirDialog(101);
    backend.pushText("ziel");
    backend.pushKey(kbEnter);
    EXPECT_EQ(program.execView(d), cmOK);
    delete d;
    EXPECT_EQ(zor::CurrentDirectory(), start + "/ziel");
}

} // namespace
} // namespace zor::tui
