/*
 * Checks how a file dialog turns typed text into paths and listings. The first tests cover
 * wildcard matching, path expansion and the default extension as string functions. The
 * FileDialogPaths tests then run ListDirectory and InterpretFileInput on a prepared directory,
 * where the result also depends on what exists on disk: a directory, regular file or FIFO of the
 * same name leads to a different kind.
 */
#include "platform/sys/file_paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {
namespace {

TEST(FilePaths, Wildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // Matching ignores case and has to cover the whole name, so bsp.zor.bak fails *.zor. A final
    // ".*" also accepts a name without a dot, which is why readme matches both *.* and read*.*.
    const Case cases[] = {
        {"readme", "*.*", true},         {"daten.txt", "*.*", true}, {"BSP.ZOR", "*.zor", true},
        {"bsp.zor.bak", "*.zor", false}, {"a.zor", "?.zor", true},   {"ab.zor", "?.zor", false},
        {"daten1.dat", "daten*", true},  {"x", "*", true},           {"readme", "read*.*", true},
        {"readme", "*.txt", false},      {".profile", "*.*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(FilePaths, ExpandAndDefaultExtension) {
    struct Case {
        const char* input;
        const char* pattern;
        const char* path;
    };
    // The pattern's extension is added only if the name has none and the extension holds no
    // wildcard: *.d?t leaves daten alone. A leading dot does not count as an extension, so
    // .profile becomes .profile.zor. Surplus ".." steps stop at the root.
    const Case cases[] = {
        {"bsp", "*.zor", "/home/u/bsp.zor"},
        {"bsp.txt", "*.zor", "/home/u/bsp.txt"},
        {"readme", "*.*", "/home/u/readme"},
        {"daten", "*.d?t", "/home/u/daten"},
        {"../x/./y", "*.*", "/home/x/y"},
        {"/etc//passwd", "*.*", "/etc/passwd"},
        {".profile", "*.zor", "/home/u/.profile.zor"},
        {"../../../..", "*.*", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyDefaultExtension(ExpandPath(c.input, "/home/u"), c.pattern), c.path)
            << c.input;
    std::string longName(300, 'n');
    // 4 characters of /tmp, one slash and 300 of the name make 305.
    EXPECT_EQ(ExpandPath(longName, "/tmp").size(), 305u) << "a full path is never cut";
}

class FileDialogPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir((dir_ + "/unter").c_str(), 0755);
        ::mkdir((dir_ + "/z.zor").c_str(), 0755);
        // Of the entries made here, *.zor must leave out c.txt by pattern, .versteckt.zor as
        // hidden and the FIFO rohr.zor as no regular file. Directories are listed whatever the
        // pattern.
        for (const char* f : {"b.zor", "a.ZOR", "c.txt", ".versteckt.zor"})
            std::ofstream(dir_ + "/" + f) << "x";
        ::mkfifo((dir_ + "/rohr.zor").c_str(), 0644);
    }
    const test::TempDir temp_;
    const std::string dir_ = temp_.path();
};

TEST_F(FileDialogPaths, ListsDirectoriesThenMatchingRegularFiles) {
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(dir_, "*.zor"))
        names.push_back(e.name + (e.isDirectory ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"../", "unter/", "z.zor/", "a.ZOR", "b.zor"}));
    // The root has no parent to go up to, so its list starts without the ".." entry.
    EXPECT_EQ(ListDirectory("/", "*.*").front().name == "..", false);
}

TEST_F(FileDialogPaths, InterpretsTypedNames) {
    FileInput in = InterpretFileInput("unter", dir_, "*.zor");
    EXPECT_EQ(in.kind, FileInput::Directory);
    EXPECT_EQ(in.directory, dir_ + "/unter");
    in = InterpretFileInput("unter/*.txt", dir_, "*.zor");
    EXPECT_EQ(in.kind, FileInput::Wildcard);
    EXPECT_EQ(in.directory, dir_ + "/unter");
    EXPECT_EQ(in.pattern, "*.txt");
    in = InterpretFileInput(" neu ", dir_, "*.zor");
    // The surrounding blanks are dropped and .zor is appended; a file that does not exist yet
    // still counts as a File, so it can be created.
    EXPECT_EQ(in.kind, FileInput::File);
    EXPECT_EQ(in.path, dir_ + "/neu.zor");
    in = InterpretFileInput("rohr", dir_, "*.zor");
    EXPECT_EQ(in.kind, FileInput::NotAFile);
    // A device or FIFO by its own name, where the name with the extension is nothing.
    ::mkfifo((dir_ + "/pipe").c_str(), 0644);
    for (const std::string& typed : {std::string("pipe"), std::string("/dev/null")}) {
        in = InterpretFileInput(typed, dir_, "*.zor");
        EXPECT_EQ(in.kind, FileInput::NotAFile) << typed;
        // The path is the name as typed, without .zor, and an absolute name does not get dir_ in
        // front.
        EXPECT_EQ(in.path, typed[0] == '/' ? typed : dir_ + "/" + typed);
    }
    in = InterpretFileInput("z", dir_, "*.zor");
    EXPECT_EQ(in.kind, FileInput::Directory) << "z.zor is a directory, never returned as a file";
    EXPECT_EQ(InterpretFileInput("   ", dir_, "*.zor").kind, FileInput::Empty);
}

TEST_F(FileDialogPaths, AnAppendedExtensionFindsTheFileInAnyCase) {
    // These join a.ZOR and b.zor from SetUp. d.Zor and d.ZOR are two separate files only on a
    // case-sensitive file system, which the "d" case needs.
    for (const char* f : {"d.Zor", "d.ZOR", "E.ZOR"})
        std::ofstream(dir_ + "/" + f) << "x";
    struct Case {
        const char* typed;
        const char* path; // in dir_
    };
    const Case cases[] = {
        {"a", "/a.ZOR"},     // only the upper-case one exists: it is meant
        {"b", "/b.zor"},     // as it is
        {"a.zor", "/a.zor"}, // typed in full: taken as typed
        {"d", "/d.zor"},     // two candidates: neither is guessed
        {"e", "/e.zor"},     // only the extension's case may differ
        {"E", "/E.ZOR"},
    };
    for (const Case& c : cases) {
        const FileInput in = InterpretFileInput(c.typed, dir_, "*.zor");
        EXPECT_EQ(in.kind, FileInput::File) << c.typed;
        EXPECT_EQ(in.path, dir_ + c.path) << c.typed;
    }
    // Under a pattern without an extension nothing is appended, so nothing is looked for.
    EXPECT_EQ(InterpretFileInput("a", dir_, "*.*").path, dir_ + "/a");
}

} // namespace
} // namespace zor
