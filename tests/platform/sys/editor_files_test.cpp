/*
 * Checks saving with a backup and whole-file reading against a real temporary directory.
 * BackupName is tested as a pure string function; the save tests then rely on its naming, putting
 * old text on disk, saving over it and reading back both the file and its .BAK copy. Failure cases
 * check the result code, and several also the file named through the output string. The permission
 * tests need an unprivileged user, because root ignores mode bits.
 */
#include "platform/sys/editor_files.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor {
namespace {

class TextFileTest : public ::testing::Test {
  protected:
    const test::TempDir temp_;
    const std::string dir_ = temp_.path();
};

TEST(BackupName, ReplacesTheExtension) {
    struct Case {
        const char* path;
        const char* backup;
    };
    // Only a dot inside the last path component starts an extension, and not as that component's
    // first character: /d.x/readme and /d/.profile gain .BAK, while /d/.conf.zor loses .zor.
    const Case cases[] = {
        {"/d/daten.txt", "/d/daten.BAK"}, {"/d/archiv.tar.gz", "/d/archiv.tar.BAK"},
        {"/d/readme", "/d/readme.BAK"},   {"/d/.profile", "/d/.profile.BAK"},
        {"/d/.conf.zor", "/d/.conf.BAK"}, {"/d.x/readme", "/d.x/readme.BAK"},
        {"rel.dat", "rel.BAK"},           {"/d/x.BAK", "/d/x.BAK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupName(c.path), c.backup) << c.path;
}

TEST_F(TextFileTest, FirstSaveCreatesNoBackupSecondSaveKeepsThePreviousVersion) {
    std::string path = dir_ + "/neu.txt";
    std::string failed;
    ASSERT_EQ(SaveFileWithBackup(path, "eins\n", failed), SaveResult::Ok);
    EXPECT_EQ(test::ReadFile(path), "eins\n");
    // Nonzero from access means the name does not exist: with no earlier text there is nothing to
    // back up.
    EXPECT_NE(::access((dir_ + "/neu.BAK").c_str(), F_OK), 0);
    ASSERT_EQ(SaveFileWithBackup(path, "zwei\n", failed), SaveResult::Ok);
    EXPECT_EQ(test::ReadFile(path), "zwei\n");
    EXPECT_EQ(test::ReadFile(dir_ + "/neu.BAK"), "eins\n");
    // No temporary files are left behind.
    EXPECT_EQ(test::Names(dir_), (std::vector<std::string>{"neu.BAK", "neu.txt"}));
}

// The editor's save keeps a file's other hard links: both names see what was saved.
TEST_F(TextFileTest, AHardLinkedFileIsSavedInPlaceAfterItsBackup) {
    const std::string path = dir_ + "/text.txt", other = dir_ + "/zweiter-name.txt";
    std::ofstream(path) << "alt";
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    std::string failed;
    ASSERT_EQ(SaveFileWithBackup(path, "neu", failed), SaveResult::Ok);
    // Renaming a new file over path would leave this second name on the old inode, still reading
    // "alt".
    EXPECT_EQ(test::ReadFile(other), "neu");
    EXPECT_EQ(test::ReadFile(dir_ + "/text.BAK"), "alt");
}

TEST_F(TextFileTest, AWriteProtectedFileIsNotReplaced) {
    std::string path = dir_ + "/geschuetzt.txt";
    std::ofstream(path) << "alt";
    ::chmod(path.c_str(), 0444);
    // Replacing a file by rename needs write permission only on its directory, so mode 0444 alone
    // would not prevent it; the save itself has to refuse.
    const auto attempt = [&] {
        std::string failed;
        return SaveFileWithBackup(path, "neu", failed) == SaveResult::WriteFailed && failed == path;
    };
    const test::Unprivileged result = test::RunUnprivileged(attempt, dir_);
    if (result == test::Unprivileged::NotPossible) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(result, test::Unprivileged::Passed);
    EXPECT_EQ(test::ReadFile(path), "alt");
    // The refusal comes before the backup step.
    EXPECT_NE(::access((dir_ + "/geschuetzt.BAK").c_str(), F_OK), 0);
}

TEST_F(TextFileTest, KeepsTheModeAndWritesThroughSymlinks) {
    std::string path = dir_ + "/skript.sh";
    std::ofstream(path) << "alt";
    ::chmod(path.c_str(), 0750);
    std::string link = dir_ + "/verweis.sh";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    std::string failed;
    ASSERT_EQ(SaveFileWithBackup(link, "neu", failed), SaveResult::Ok);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(test::ReadFile(path), "neu");
    // The backup takes its name from the link's target, not verweis.BAK, so the link is resolved
    // first.
    EXPECT_EQ(test::ReadFile(dir_ + "/skript.BAK"), "alt");
}

TEST_F(TextFileTest, FailuresNameTheFileAndLeaveTheOldTextIntact) {
    std::string failed;
    EXPECT_EQ(SaveFileWithBackup(dir_ + "/fehlt/x.txt", "a", failed), SaveResult::CreateFailed);
    EXPECT_EQ(failed, dir_ + "/fehlt/x.txt");
    // For a user other than root, mode 0555 makes the backup the first file that cannot be
    // created, hence x.BAK in failed. The write permission is restored afterwards because entries
    // cannot be removed from a directory without it.
    if (::geteuid() != 0) {
        std::string ro = dir_ + "/ro";
        ::mkdir(ro.c_str(), 0755);
        std::ofstream(ro + "/x.txt") << "alt";
        ::chmod(ro.c_str(), 0555);
        EXPECT_NE(SaveFileWithBackup(ro + "/x.txt", "neu", failed), SaveResult::Ok);
        EXPECT_EQ(failed, ro + "/x.BAK");
        EXPECT_EQ(test::ReadFile(ro + "/x.txt"), "alt");
        ::chmod(ro.c_str(), 0755);
    }
    EXPECT_EQ(SaveFileWithBackup(dir_, "a", failed), SaveResult::CreateFailed);
}

TEST_F(TextFileTest, ReadTellsMissingFromUnreadable) {
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(dir_ + "/nichts", bytes), ReadResult::Missing);
    EXPECT_EQ(ReadWholeFile(dir_, bytes), ReadResult::Failed);
    std::ofstream(dir_ + "/da") << "x\r\ny";
    EXPECT_EQ(ReadWholeFile(dir_ + "/da", bytes), ReadResult::Ok);
    EXPECT_EQ(bytes, "x\r\ny");
}

} // namespace
} // namespace zor
