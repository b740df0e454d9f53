/*
 * Checks the installer's file work on real files in temporary directories: copying with a progress
 * log, turning a typed target into a path, refusing targets that would break the PATH line, and
 * adding that line to a login start-up file. The copy tests hand CopyFile a headless screen and
 * read its rows back, next to the returned result and the bytes on disk. The start-up tests run
 * ExtendStartupFile and compare the file, its backup, mode and owner. Directory listings show
 * whether a temporary file stayed behind. Cases that need root or a small tmpfs are skipped where
 * these are not to be had.
 */
#include "install/file_operations.h"
#include "install/text_screen.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <optional>

namespace install {
namespace {

using zor::test::Names;
using zor::test::ReadFile;
using zor::test::TempDir;
using zor::test::WriteFile;

// Repeatable test data. 251 is prime, so the pattern repeats after 251 bytes and does not line up
// with blocks of 2048 or 4096: a lost, doubled or swapped block changes the contents. With seed 1
// the bytes begin 7, 138, 18.
std::string Bytes(std::size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7) % 251);
    return s;
}

// The copy log window of the installer, to read the progress lines back.
struct Log {
    HeadlessScreen screen{80, 25};
    // The window is 70 columns by 5 rows. whereX() counts from its left edge, but rowText() takes
    // a row of the whole screen and includes the four columns left of the window, which the tests
    // cut off with substr(4).
    Log() { screen.window(5, 15, 74, 19); }
};

struct DotCase {
    std::size_t size;
    int dots; // after " bytes."
};

class CopyDotsTest : public ::testing::TestWithParam<DotCase> {};

// The first dot comes after the third block, then one after every eighth; the read that finds
// the end counts as a block.
TEST_P(CopyDotsTest, ProgressLineAndContents) {
    TempDir dir;
    std::string data = Bytes(GetParam().size);
    WriteFile(dir / "src", data);
    Log log;
    ASSERT_EQ(CopyFile(dir / "src", dir / "dst", log.screen), CopyResult::Copied);
    EXPECT_EQ(ReadFile(dir / "dst"), data);
    std::string line = "Copying " + (dir / "src") + " " + std::to_string(data.size()) + " bytes." +
                       std::string(static_cast<std::size_t>(GetParam().dots), '.');
    // A long temporary path makes the line wrap at the window's edge, so the five rows are joined
    // again before the comparison. substr(4) would throw on a row shorter than four characters,
    // hence the size check.
    std::string shown;
    for (int r = 15; r <= 19; ++r) {
        std::string row = log.screen.rowText(r);
        shown += row.size() > 4 ? row.substr(4) : "";
    }
    EXPECT_EQ(shown, line);
    EXPECT_EQ(log.screen.whereX(), 1) << "the line is ended";
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dst", "src"}));
}

// With blocks of 2048 bytes the dots fall on blocks 3, 11 and 19. 2049 bytes take three reads
// (2048, 1 and the end) and give one dot; 9 * 2048 bytes take ten and still give one; one byte
// more makes it eleven reads and two dots. The sizes sit on both sides of these steps.
INSTANTIATE_TEST_SUITE_P(Sizes, CopyDotsTest,
                         ::testing::Values(DotCase{0, 0}, DotCase{2048, 0}, DotCase{2049, 1},
                                           DotCase{4096, 1}, DotCase{3 * 2048, 1},
                                           DotCase{9 * 2048, 1}, DotCase{9 * 2048 + 1, 2},
                                           DotCase{17 * 2048, 2}, DotCase{18 * 2048, 3}));

TEST(CopyFileTest, KeepsTheSourcePermissionBits) {
    TempDir dir;
    WriteFile(dir / "zor", "#!/bin/sh\n");
    // 0751 differs from the 0400 of the file being replaced and from the usual modes of a new
    // file, so neither could pass for the source's mode.
    chmod((dir / "zor").c_str(), 0751);
    WriteFile(dir / "old", "an older file of that name, read-only");
    chmod((dir / "old").c_str(), 0400);
    Log log;
    ASSERT_EQ(CopyFile(dir / "zor", dir / "old", log.screen), CopyResult::Copied);
    struct stat st;
    ASSERT_EQ(stat((dir / "old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(ReadFile(dir / "old"), "#!/bin/sh\n");
}

// A running program keeps its file: the new one replaces it by name, not by rewriting it.
TEST(CopyFileTest, OpenOldDestinationIsNotOverwritten) {
    TempDir dir;
    WriteFile(dir / "new", "new program");
    WriteFile(dir / "zor", "old program");
    int running = open((dir / "zor").c_str(), O_RDONLY);
    ASSERT_GE(running, 0);
    Log log;
    ASSERT_EQ(CopyFile(dir / "new", dir / "zor", log.screen), CopyResult::Copied);
    char buf[32] = {};
    // The open descriptor stays with the old inode after the name has moved to the new one. Both
    // texts are 11 bytes long, so the count proves nothing about which one was read; the
    // comparison below does.
    EXPECT_EQ(pread(running, buf, sizeof buf, 0), 11);
    EXPECT_STREQ(buf, "old program");
    close(running);
    EXPECT_EQ(ReadFile(dir / "zor"), "new program");
}

TEST(CopyFileTest, MissingOrUnreadableSourceFailsWithoutOutput) {
    TempDir dir;
    std::filesystem::create_directory(dir / "adir");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0); // must not hang the copy
    // By default, opening a FIFO to read waits for a writer, and a directory can be opened but not
    // read, so it is not enough that the source exists. A new Log for each source keeps row 15
    // free of text from the round before.
    for (const std::string& source : {dir / "missing", dir / "adir", dir / "fifo", std::string()}) {
        Log log;
        EXPECT_EQ(CopyFile(source, dir / "dst", log.screen), CopyResult::Failed) << source;
        EXPECT_EQ(log.screen.rowText(15), "") << source;
        EXPECT_FALSE(std::filesystem::exists(dir / "dst"));
    }
}

TEST(CopyFileTest, SameFileIsReportedInPlaceAndKept) {
    TempDir dir;
    std::string data = Bytes(5000);
    WriteFile(dir / "ZOR.HLP", data);
    // The link leads back to its own directory, so the two paths differ as text but name one file.
    // Comparing the strings would miss that.
    std::filesystem::create_directory_symlink(dir.path(), dir / "again");
    Log log;
    EXPECT_EQ(CopyFile(dir / "ZOR.HLP", dir / "again/ZOR.HLP", log.screen), CopyResult::InPlace);
    EXPECT_EQ(ReadFile(dir / "ZOR.HLP"), data);
    EXPECT_EQ(log.screen.rowText(15).substr(4),
              "Already in place: " + (dir / "ZOR.HLP") + " 5000 bytes.");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"ZOR.HLP", "again"}));
}

TEST(CopyFileTest, FullDestinationFailsAndKeepsTheOldFile) {
    TempDir src, dst;
    // 200 KiB cannot fit into 64 KiB, so the copy breaks off while writing. The old file survives
    // because the data goes to a temporary file first, and that has to be removed again after the
    // failure.
    if (!dst.mountTmpfs("64k")) GTEST_SKIP() << "mounting a tmpfs was refused";
    std::string data = Bytes(200 * 1024);
    WriteFile(src / "ZOR.DOK", data);
    WriteFile(dst / "ZOR.DOK", "the installed version");
    Log log;
    EXPECT_EQ(CopyFile(src / "ZOR.DOK", dst / "ZOR.DOK", log.screen), CopyResult::Failed);
    EXPECT_EQ(ReadFile(dst / "ZOR.DOK"), "the installed version");
    EXPECT_EQ(Names(dst.path()), std::vector<std::string>{"ZOR.DOK"}) << "no temporary left";
    // The line is printed before the copy fails, and dots may follow it, so this looks for the
    // text instead of comparing the whole row.
    EXPECT_TRUE(log.screen.rowText(15).find("Copying " + (src / "ZOR.DOK") + " 204800 bytes.") !=
                std::string::npos);
}

TEST(ResolveTargetTest, Entries) {
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"    ", ""},
        {"~/bin/zor", "/home/u/bin/zor"},
        {"~", "/home/u"},
        {"zor", "/src/pkg/zor"},
        {"../zor/", "/src/zor"},
        {"/opt//zor/", "/opt/zor"},
        {"/opt/mein zor", "/opt/mein zor"},
        {"~other/zor", "/src/pkg/~other/zor"},
        {"/", "/"},
    };
    // Relative entries start at the package directory and are then normalized: "../zor/" becomes
    // /src/pkg/../zor and so /src/zor. A tilde stands for the home directory when it is alone or
    // followed by a slash; "~other" is an ordinary directory name.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveTarget(c.typed, "/src/pkg", "/home/u"), c.expected) << c.typed;
    std::string longPath = "/" + std::string(300, 'd');
    EXPECT_EQ(ResolveTarget(longPath, "/s", "/h"), longPath) << "never cut";
}

// The target is written between single quotes into a PATH line. A quote would end the quoting and
// a colon would split the entry in two. "\xc2\x85" is the UTF-8 form of the control character
// U+0085, and 0xff cannot occur in UTF-8 at all. Dollar signs, double quotes and blanks are plain
// text inside single quotes, so they are accepted.
TEST(TargetRefusedTest, QuoteColonAndControlCharacters) {
    for (const char* bad :
         {"/opt/it's", "/opt/a:b", "/opt/a\tb", "/opt/a\x7f", "/opt/\xc2\x85", "/opt/\xff"})
        EXPECT_TRUE(TargetRefused(bad)) << bad;
    for (const char* good : {"/opt/zor", "/home/jörg/zor", "/opt/a b/$HOME", "/opt/\"x\""})
        EXPECT_FALSE(TargetRefused(good)) << good;
}

TEST(StartupFileTest, ChoiceFollowsTheLoginShell) {
    struct Case {
        const char* shell;
        std::vector<const char*> present;
        const char* expected;
    } cases[] = {
        {"/bin/bash", {}, ".profile"},
        {"/bin/bash", {".bash_profile", ".profile"}, ".bash_profile"},
        {"/usr/bin/bash", {".bash_login", ".profile"}, ".bash_login"},
        {"/bin/zsh", {}, ".zprofile"},
        {"/bin/zsh", {".profile", ".bash_profile"}, ".zprofile"},
        {"/bin/sh", {".bash_profile"}, ".profile"},
        {"/usr/bin/fish", {}, ".profile"},
        {"", {".zprofile"}, ".profile"},
    };
    // bash reads the first it finds of .bash_profile, .bash_login and .profile, so a line added to
    // a later one would have no effect. The choice depends on which files exist, not on what is in
    // them, so empty ones will do.
    for (const Case& c : cases) {
        TempDir home;
        for (const char* name : c.present)
            WriteFile(home / name, "");
        StartupFile f = ChooseStartupFile(home.path(), c.shell);
        EXPECT_EQ(f.name, c.expected) << c.shell;
        EXPECT_EQ(f.path, home / c.expected);
        EXPECT_EQ(f.backupPath, home / (std::string(c.expected) + ".bak"));
    }
}

class ExtendTest : public ::testing::Test {
  protected:
    // home must stay declared before file: members are initialized in the order of declaration,
    // and the paths in file are built from home.
    TempDir home;
    StartupFile file{home / ".profile", ".profile", home / ".profile.bak"};
    const std::string target = "/home/u/zor";
    // Has to match target above; the tests compare whole files with it, byte for byte.
    const std::string line = "PATH=\"$PATH\":'/home/u/zor'\n";
};

TEST_F(ExtendTest, MissingFileIsCreatedWithTheLineAlone) {
    ExtendResult r = ExtendStartupFile(file, target);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(ReadFile(file.path), line);
    EXPECT_EQ(Names(home.path()), std::vector<std::string>{".profile"}) << "no backup";
}

TEST_F(ExtendTest, PresentFileGetsTheLineAndAnExactBackup) {
    struct Case {
        std::string before, after;
    } cases[] = {
        {"export EDITOR=vi\nPATH=$PATH:/x; export PATH\n",
         "export EDITOR=vi\nPATH=$PATH:/x; export PATH\n" + line},
        {"no newline at the end", "no newline at the end\n" + line},
        // A file of CR LF lines gets a CR LF line.
        {"dos\r\nlines\r\n", "dos\r\nlines\r\nPATH=\"$PATH\":'/home/u/zor'\r\n"},
        {"dos\r\nno end", "dos\r\nno end\r\nPATH=\"$PATH\":'/home/u/zor'\r\n"},
        {"", line},
        {std::string("\0binary\xff", 8), std::string("\0binary\xff\n", 9) + line},
    };
    // The rounds share one home, so from the second on a backup is already there and must be
    // replaced by the contents of this round. The binary case gives its lengths (8 bytes, 9 with
    // the added newline) because a NUL would end a plain C string.
    for (const Case& c : cases) {
        WriteFile(file.path, c.before);
        chmod(file.path.c_str(), 0600);
        ExtendResult r = ExtendStartupFile(file, target);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.changed);
        EXPECT_EQ(ReadFile(file.path), c.after);
        EXPECT_EQ(ReadFile(file.backupPath), c.before);
        struct stat st;
        ASSERT_EQ(stat(file.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(stat(file.backupPath.c_str(), &st), 0);
        // The backup holds the same private settings as the file, so it must not be readable by
        // more users than the file is.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(Names(home.path()), (std::vector<std::string>{".profile", ".profile.bak"}));
    }
}

// The line is found between other lines, not just at the end. With nothing to change, the older
// backup must stay too: a new one would replace the state from before the first run with the
// extended file.
TEST_F(ExtendTest, SecondRunChangesNothing) {
    std::string before = "umask 022\n" + line + "alias l=ls\n";
    WriteFile(file.path, before);
    WriteFile(file.backupPath, "an older backup");
    ExtendResult r = ExtendStartupFile(file, target);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(ReadFile(file.path), before);
    EXPECT_EQ(ReadFile(file.backupPath), "an older backup");
    // A line for another directory is no reason to skip this one.
    ExtendResult other = ExtendStartupFile(file, "/opt/zor");
    ASSERT_TRUE(other.ok);
    EXPECT_TRUE(other.changed);
}

TEST_F(ExtendTest, SymbolicLinkIsFollowedAndStaysALink) {
    std::filesystem::create_directory(home / "dotfiles");
    WriteFile(home / "dotfiles/profile", "echo hello\n");
    // The link is relative, so it counts from the directory it lies in. A rename onto the link's
    // own name would put a regular file in its place and leave the file in dotfiles without the
    // line. The backup goes next to the link, not next to the file it leads to.
    std::filesystem::create_symlink("dotfiles/profile", file.path);
    ExtendResult r = ExtendStartupFile(file, target);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(std::filesystem::is_symlink(file.path));
    EXPECT_EQ(ReadFile(home / "dotfiles/profile"), "echo hello\n" + line);
    EXPECT_FALSE(std::filesystem::is_symlink(file.backupPath));
    EXPECT_EQ(ReadFile(file.backupPath), "echo hello\n");
    EXPECT_EQ(Names(home / "dotfiles"), std::vector<std::string>{"profile"});
}

// A start-up file kept with a second hard link (a dotfiles directory) stays one file: the
// line reaches both names, after the backup. Root leaves a file without write bits alone.
TEST_F(ExtendTest, HardLinkedFileGetsTheLineInPlaceAndRootRespectsWriteBits) {
    const std::string before = "umask 022\n";
    WriteFile(file.path, before);
    const std::string other = home / "dotfiles-profile";
    ASSERT_EQ(link(file.path.c_str(), other.c_str()), 0);
    ExtendResult r = ExtendStartupFile(file, target);
    ASSERT_TRUE(r.ok) << r.error;
    // A rename would give the first name a new inode and leave this one with the old text.
    EXPECT_EQ(ReadFile(other), before + line);
    EXPECT_EQ(ReadFile(file.backupPath), before);

    // The kernel lets root write to a file of mode 0444, so under root a refusal can come only
    // from a look at the mode bits. The checks above have already run when this skips.
    if (geteuid() != 0) GTEST_SKIP() << "the write bits are what stops root only";
    const std::string single = home / "single";
    WriteFile(single, before);
    chmod(single.c_str(), 0444);
    const StartupFile protectedFile{single, "single", single + ".bak"};
    r = ExtendStartupFile(protectedFile, target);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(single), std::string::npos) << r.error;
    EXPECT_EQ(ReadFile(single), before);
}

TEST_F(ExtendTest, OwnerIsKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
    WriteFile(file.path, "x=1\n");
    // A new file made by root belongs to root, so the owner and group must be carried over. The
    // numbers need no account behind them.
    ASSERT_EQ(chown(file.path.c_str(), 4321, 4322), 0);
    ExtendResult r = ExtendStartupFile(file, target);
    ASSERT_TRUE(r.ok) << r.error;
    struct stat st;
    ASSERT_EQ(stat(file.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

// Write protection is respected, as zor's own saves respect it: the rename of a new version
// would replace the file all the same.
TEST_F(ExtendTest, WriteProtectedFileIsReportedAndLeftAlone) {
    WriteFile(file.path, "umask 022\n");
    chmod(file.path.c_str(), 0444);
    // The user's own file (RunUnprivileged runs as user 65534 under root).
    if (geteuid() == 0) {
        ASSERT_EQ(chown(file.path.c_str(), 65534, 65534), 0);
    }
    ExtendResult r;
    const auto outcome = zor::test::RunUnprivileged(
        [&] {
            r = ExtendStartupFile(file, target);
            return !r.ok && r.error.find(file.path) != std::string::npos;
        },
        home.path());
    ASSERT_NE(outcome, zor::test::Unprivileged::NotPossible);
    EXPECT_EQ(outcome, zor::test::Unprivileged::Passed) << r.error;
    EXPECT_EQ(ReadFile(file.path), "umask 022\n");
    EXPECT_EQ(Names(home.path()), std::vector<std::string>{".profile"}) << "no backup either";
}

// A file that claims more than a start-up file can be (20 GB of a sparse file's hole) is
// not read into memory: it is reported and left as it is.
TEST_F(ExtendTest, HugeFileIsReportedWithoutReadingIt) {
    WriteFile(file.path, "");
    // The cast comes before the shift because 20 << 30 does not fit into a 32-bit int. The file
    // has a size of 21474836480 bytes but takes up next to no disk space.
    ASSERT_EQ(truncate(file.path.c_str(), off_t(20) << 30), 0);
    ExtendResult r = ExtendStartupFile(file, target);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(file.path), std::string::npos) << r.error;
    struct stat st;
    ASSERT_EQ(stat(file.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(20) << 30);
    EXPECT_EQ(Names(home.path()), std::vector<std::string>{".profile"});
}

TEST_F(ExtendTest, UnreadableFileIsReportedAndLeftAlone) {
    std::filesystem::create_directory(file.path); // not a file at all
    ExtendResult r = ExtendStartupFile(file, target);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(file.path), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(file.path));
    EXPECT_FALSE(std::filesystem::exists(file.backupPath));
}

// A FIFO in place of the file would block the read while Ctrl+C is held off: the installer
// could then neither go on nor be interrupted.
TEST_F(ExtendTest, FifoIsReportedWithoutWaitingForAWriter) {
    ASSERT_EQ(mkfifo((home / "fifo").c_str(), 0600), 0);
    for (const char* link : {"", "fifo"}) {
        if (*link) {
            std::filesystem::remove(file.path);
            std::filesystem::create_symlink(link, file.path);
        } else {
            ASSERT_EQ(mkfifo(file.path.c_str(), 0600), 0);
        }
        // The call runs in a child, so that a blocked open costs this test two seconds and not the
        // whole run. The first round has the FIFO itself at the path, the second a symbolic link
        // to one.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The exit status is turned round: 0 means that the call failed as it should. _exit skips
        // the exit handlers and buffered output the child has inherited from the test program.
        if (child == 0) _exit(ExtendStartupFile(file, target).ok ? 1 : 0);
        const std::optional<int> status = zor::test::WaitForChild(child, 2000);
        if (!status) {
            ADD_FAILURE() << "still waiting on the FIFO " << link;
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "reported as a failure";
        EXPECT_FALSE(std::filesystem::exists(file.backupPath));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(home / "fifo"));
}

// Fills a small file system so that only `pagesLeft` pages stay free.
void FillUpTo(const TempDir& dir, long pagesLeft) {
    struct statvfs vs;
    ASSERT_EQ(statvfs(dir.path().c_str(), &vs), 0);
    // f_bavail counts in units of f_frsize. With 14 pages of 4096 bytes free and 2 to leave, the
    // filler gets 12 pages or 49152 bytes. The second statvfs checks that the file system really
    // counted it that way.
    long fill = static_cast<long>(vs.f_bavail) - pagesLeft;
    ASSERT_GE(fill, 0);
    WriteFile(dir / "filler", std::string(static_cast<std::size_t>(fill) * vs.f_frsize, 'f'));
    ASSERT_EQ(statvfs(dir.path().c_str(), &vs), 0);
    ASSERT_EQ(static_cast<long>(vs.f_bavail), pagesLeft);
}

TEST(ExtendFailureTest, FailedWritesLeaveTheOriginalIntact) {
    // No room for the backup; room for the backup but not for the longer new file.
    for (long pagesLeft : {0L, 2L}) {
        TempDir home;
        if (!home.mountTmpfs("64k")) GTEST_SKIP() << "mounting a tmpfs was refused";
        StartupFile file{home / ".profile", ".profile", home / ".profile.bak"};
        // The data does not end in a newline, so one is added before the 27 bytes of the line:
        // 8190 + 1 + 27 = 8218, more than the 8192 bytes of two 4096-byte pages.
        std::string before = Bytes(8190, 3); // two pages; with the line it needs three
        WriteFile(file.path, before);
        FillUpTo(home, pagesLeft);
        ExtendResult r = ExtendStartupFile(file, "/home/u/zor");
        EXPECT_FALSE(r.ok) << pagesLeft;
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(ReadFile(file.path), before) << pagesLeft;
        std::vector<std::string> expected{".profile", "filler"};
        // With two pages left the backup takes both and is complete before the new version finds
        // no room, so it stays. It goes between the two names because the listing is compared in
        // sorted order.
        if (pagesLeft == 2) expected.insert(expected.begin() + 1, ".profile.bak");
        EXPECT_EQ(Names(home.path()), expected) << "no temporary left";
        if (pagesLeft == 2) {
            EXPECT_EQ(ReadFile(file.backupPath), before);
        }
    }
}

} // namespace
} // namespace install
