#include "app/file_beside_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zor;
namespace fs = std::filesystem;

namespace {

class ProgramDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zor-fbp-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* d : {"cwd", "a", "b", "c/zor", "cwd/sub", "empty"})
            fs::create_directories(root / d);
        program(root / "a" / "zor", 0755);
        program(root / "b" / "zor", 0644); // not executable
        program(root / "cwd" / "sub" / "zor", 0755);
    }
    void TearDown() override {
        fs::remove_all(root);
        SetProgramDirectory("");
    }
    static void program(const fs::path& p, mode_t mode) {
        std::ofstream(p) << "#!/bin/sh\n";
        ::chmod(p.c_str(), mode);
    }
    std::string at(const char* d) const { return (root / d).string(); }
    fs::path root;
};

} // namespace

TEST_F(ProgramDirectoryTest, SearchOrderAndForms) {
    const std::string cwd = at("cwd");
    struct Case {
        std::string path;
        std::string expected;
    } const cases[] = {
        // Directories, files that cannot run and missing ones are passed over.
        {at("c") + ":" + at("b") + ":" + at("a"), at("a")},
        {at("a") + "/", at("a")},            // a trailing "/" is not doubled
        {"sub", at("cwd/sub")},              // relative entries are made absolute once
        {at("empty") + "::" + at("a"), cwd}, // an empty entry is the current directory...
        {at("empty"), ""},                   // ...which does not hold it here
        {"", cwd},                           // an empty PATH: one empty entry
    };
    for (const Case& c : cases) {
        std::string found = FindProgramDirectory(c.path, cwd);
        if (c.expected == cwd) {
            // The current directory has no "zor" in it; put one there for these cases.
            program(root / "cwd" / "zor", 0755);
            found = FindProgramDirectory(c.path, cwd);
            fs::remove(root / "cwd" / "zor");
        }
        EXPECT_EQ(found, c.expected) << "PATH=" << c.path;
    }
    // The current directory comes before PATH.
    program(root / "cwd" / "zor", 0755);
    EXPECT_EQ(FindProgramDirectory(at("a"), cwd), cwd);
}

TEST_F(ProgramDirectoryTest, FileBesideProgramNeverCutsAndKeepsTheRoot) {
    SetProgramDirectory("");
    EXPECT_EQ(FileBesideProgram("ZOR.HLP"), "ZOR.HLP");
    SetProgramDirectory("/");
    EXPECT_EQ(FileBesideProgram("ZOR.HLP"), "/ZOR.HLP");
    std::string deep = "/" + std::string(120, 'x') + "/bin";
    SetProgramDirectory(deep);
    EXPECT_EQ(FileBesideProgram("ZOR.DOK"), deep + "/ZOR.DOK");
}

TEST_F(ProgramDirectoryTest, TheRunningProgramsOwnDirectoryWhateverTheStart) {
    // Links to the program file are resolved, however relative the start; links that lead
    // nowhere, or to a directory, tell nothing.
    fs::create_symlink(root / "a" / "zor", root / "cwd" / "link");
    fs::create_symlink(root / "cwd" / "link", root / "empty" / "chain");
    fs::create_symlink(root / "missing", root / "empty" / "dangling");
    fs::create_symlink(root / "c", root / "empty" / "dir");
    EXPECT_EQ(ExecutableDirectory((root / "cwd" / "link").c_str()), at("a"));
    EXPECT_EQ(ExecutableDirectory((root / "empty" / "chain").c_str()), at("a"));
    for (const char* nothing : {"empty/dangling", "empty/dir", "a/zor", "nowhere"})
        EXPECT_EQ(ExecutableDirectory((root / nothing).c_str()), "") << nothing;
    // This test program itself.
    EXPECT_EQ(ExecutableDirectory(), fs::canonical(fs::path(ZOR_BINARY_DIR) / "tests").string());
}

TEST_F(ProgramDirectoryTest, FoundOnceAndKeptAcrossDirectoryChanges) {
    // The running program is found however PATH and the current directory look.
    const char* before = getenv("PATH");
    std::string oldPath = before ? before : "";
    fs::path oldCwd = fs::current_path();
    setenv("PATH", at("a").c_str(), 1);
    fs::current_path(root / "cwd");
    InitProgramDirectory();
    fs::current_path(root / "empty");
    EXPECT_EQ(FileBesideProgram("ZOR.HLP"), ExecutableDirectory() + "/ZOR.HLP");
    fs::current_path(oldCwd);
    setenv("PATH", oldPath.c_str(), 1);
}

// An installed zor (bin/zor) finds its files in share/zor when they are not beside it; the
// share directory is taken from the program's real directory, so a link to bin changes
// nothing.
TEST_F(ProgramDirectoryTest, InstalledFilesAreFoundWhenNoneIsBeside) {
    const fs::path installed = fs::path(at("prefix/bin")) / std::string(kInstalledDataDirectory);
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(installed);
    fs::create_symlink(root / "prefix" / "bin", root / "linked-bin");
    std::ofstream(installed / "ZOR.HLP") << "help\n";
    std::ofstream(installed / "ZOR.DOK") << "installed\n";
    std::ofstream(root / "prefix" / "bin" / "ZOR.DOK") << "beside\n";
    const std::string share = fs::canonical(installed).string();
    struct Case {
        const char* dir;
        const char* name;
        std::string expected;
    } const cases[] = {
        {"prefix/bin", "ZOR.HLP", share + "/ZOR.HLP"},
        {"prefix/bin", "ZOR.DOK", at("prefix/bin") + "/ZOR.DOK"}, // the one beside wins
        {"linked-bin", "ZOR.HLP", share + "/ZOR.HLP"},
        // In neither place: the name beside the program, as before (its message follows).
        {"prefix/bin", "MISSING", at("prefix/bin") + "/MISSING"},
        {"a", "ZOR.HLP", at("a") + "/ZOR.HLP"},
    };
    for (const Case& c : cases) {
        SetProgramDirectory(at(c.dir));
        EXPECT_EQ(FileBesideProgram(c.name), c.expected) << c.dir << " " << c.name;
    }
}
