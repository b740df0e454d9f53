#include "platform/os/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor::sys {
namespace {

using test::Names;
using test::ReadFile;
using test::TempDir;

struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Until commit the old file is all there is, also for a reader holding it open; afterwards
// the new one, and nothing else in the directory.
TEST(AtomicFileTest, TheFileChangesOnlyAtCommit) {
    TempDir dir;
    const std::string path = dir.write("daten.txt", "alt");
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    AtomicFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.write("neu, "), 5u);
    EXPECT_EQ(file.write("länger"), 7u);
    EXPECT_EQ(ReadFile(path), "alt");
    ASSERT_TRUE(file.commit()) << file.error().describe();
    EXPECT_EQ(ReadFile(path), "neu, länger");
    char buf[8] = {};
    EXPECT_EQ(::pread(reader, buf, sizeof buf, 0), 3);
    ::close(reader);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"daten.txt"});
}

TEST(AtomicFileTest, AVersionNeverCommittedLeavesNothing) {
    TempDir dir;
    const std::string kept = dir.write("alt.txt", "alt");
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(kept));
        file.write("halb");
    }
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(dir / "neu.txt"));
        file.write("halb");
        file.discard();
    }
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"alt.txt"});
    EXPECT_EQ(ReadFile(kept), "alt");
}

TEST(AtomicFileTest, TheTemporaryFileIsClosedOnExecAndRemovedOnSignal) {
    TempDir dir;
    AtomicFile file;
    ASSERT_TRUE(file.open(dir / "x"));
    std::vector<std::string> names = Names(dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".x.", 0), 0u) << names[0];
    // The descriptor open on it must not pass to a program run meanwhile.
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec).string() != dir / names[0]) continue;
        found = true;
        const int fd = std::stoi(e.path().filename().string());
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_TRUE(found);
    RemoveUnfinishedFiles();
    EXPECT_TRUE(Names(dir.path()).empty());
}

// A process that has ended: its number is free until the system gives it again.
pid_t EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// The temporary file says whose it is: the file it becomes, then ours with the writer's
// process. One that a writer no longer running left behind (killed by SIGKILL) is removed
// by the next save of that file; those of running writers and those of other files stay.
TEST(AtomicFileTest, TemporaryFilesSayWhoseTheyAreAndStaleOnesGoWithTheNextSave) {
    TempDir dir;
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(dir / "DEMO1.ERG"));
        const std::vector<std::string> names = Names(dir.path());
        ASSERT_EQ(names.size(), 1u);
        const std::string prefix = ".DEMO1.ERG.zor-tmp-" + std::to_string(::getpid()) + "-";
        EXPECT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
        EXPECT_EQ(names[0].size(), prefix.size() + 6) << names[0];
    }
    const std::string ended = std::to_string(EndedProcess());
    const std::string stale = ".DEMO1.ERG.zor-tmp-" + ended + "-a1B2c3";
    const std::string running = ".DEMO1.ERG.zor-tmp-1-x9Y8z7"; // init runs
    const std::string other = ".DEMO2.ERG.zor-tmp-" + ended + "-a1B2c3";
    const std::string unlike = ".DEMO1.ERG.zor-tmp-" + ended + "-a1B2c3.txt";
    for (const std::string& name : {stale, running, other, unlike})
        dir.write(name, "halb");
    ASSERT_TRUE(ReplaceFile(dir / "DEMO1.ERG", "neu"));
    std::vector<std::string> kept = {running, other, unlike, "DEMO1.ERG"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(dir.path()), kept);
}

TEST(AtomicFileTest, ModeComesFromTheReplacedFileOrTheUmask) {
    TempDir dir;
    const mode_t old = ::umask(027);
    EXPECT_EQ(DefaultFileMode(), 0640u);
    ASSERT_TRUE(ReplaceFile(dir / "neu", "a"));
    EXPECT_EQ(Stat(dir / "neu").st_mode & 07777, 0640u);
    const std::string script = dir.write("skript", "alt");
    ::chmod(script.c_str(), 04751);
    ASSERT_TRUE(ReplaceFile(script, "neu"));
    EXPECT_EQ(Stat(script).st_mode & 07777, 04751u);
    ReplaceOptions given;
    given.mode = 0600;
    ASSERT_TRUE(ReplaceFile(script, "neu", given));
    EXPECT_EQ(Stat(script).st_mode & 07777, 0600u);
    ::umask(old);
}

// Root saving somebody's file must not take it from them.
TEST(AtomicFileTest, OwnerIsKeptWhenRootReplacesAFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
    TempDir dir;
    const std::string path = dir.write("profil", "alt");
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    ::chmod(path.c_str(), 0640);
    ReplaceOptions options;
    options.backupPath = dir / "profil.bak";
    ASSERT_TRUE(ReplaceFile(path, "neu", options));
    for (const std::string& p : {path, options.backupPath}) {
        const struct stat st = Stat(p);
        EXPECT_EQ(st.st_uid, 4321u) << p;
        EXPECT_EQ(st.st_gid, 4322u) << p;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << p;
    }
    options.backupPath.clear();
    options.owner = Owner::Ours;
    ASSERT_TRUE(ReplaceFile(path, "unser", options));
    EXPECT_EQ(Stat(path).st_uid, 0u);
}

TEST(AtomicFileTest, BackupHoldsThePreviousVersion) {
    TempDir dir;
    ReplaceOptions options;
    options.backupPath = dir / "a.BAK";
    ASSERT_TRUE(ReplaceFile(dir / "a.txt", "eins", options));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.txt"}) << "no backup of a new file";
    ASSERT_TRUE(ReplaceFile(dir / "a.txt", "zwei", options));
    ASSERT_TRUE(ReplaceFile(dir / "a.txt", "drei", options));
    EXPECT_EQ(ReadFile(dir / "a.BAK"), "zwei");
    EXPECT_EQ(ReadFile(dir / "a.txt"), "drei");
    // A file that is its own backup name is simply replaced.
    options.backupPath = dir / "a.BAK";
    ASSERT_TRUE(ReplaceFile(dir / "a.BAK", "vier", options));
    EXPECT_EQ(ReadFile(dir / "a.BAK"), "vier");
}

TEST(AtomicFileTest, LinksAreFollowedUnlessTheLinkItselfIsToGo) {
    TempDir dir;
    const std::string real = dir.write("echt", "alt");
    std::filesystem::create_symlink("echt", dir / "verweis");
    ASSERT_TRUE(ReplaceFile(dir / "verweis", "durch"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "verweis"));
    EXPECT_EQ(ReadFile(real), "durch");
    ReplaceOptions own;
    own.followLinks = false;
    ASSERT_TRUE(ReplaceFile(dir / "verweis", "statt", own));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "verweis"));
    EXPECT_EQ(ReadFile(real), "durch");
    EXPECT_EQ(ReadFile(dir / "verweis"), "statt");
}

// As cp refuses: a link to nothing is neither replaced by a file nor followed to make one
// where it points; so is a loop of links.
TEST(AtomicFileTest, ALinkToNothingIsRefused) {
    TempDir dir;
    std::filesystem::create_symlink("fehlt", dir / "verweis");
    std::filesystem::create_symlink("schleife", dir / "schleife");
    for (const std::string& link : {dir / "verweis", dir / "schleife"}) {
        FileError error;
        EXPECT_FALSE(ReplaceFile(link, "neu", {}, &error)) << link;
        EXPECT_EQ(error.kind, FileError::DanglingLink) << link;
        EXPECT_EQ(error.describe(), link + ": a symbolic link to nothing");
        OutputFile output;
        EXPECT_FALSE(output.open(link) && output.write("neu") == 3 && output.commit()) << link;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    }
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"schleife", "verweis"}));
}

// Root passes every permission test: for it the missing write bits protect a file, in
// whatever writes through an AtomicFile (zorfit -o, --plot, --printer-out, zor's saves, the
// installer's start-up file).
TEST(AtomicFileTest, RootLeavesAFileWithoutWriteBitsAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "the mode bits are what stops root only";
    TempDir dir;
    for (const mode_t mode : {0444, 0555, 0400}) {
        const std::string path = dir.write("geschuetzt", "alt");
        ::chmod(path.c_str(), mode);
        FileError error;
        EXPECT_FALSE(ReplaceFile(path, "neu", {}, &error)) << std::oct << mode;
        EXPECT_EQ(error.kind, FileError::WriteProtected);
        OutputFile output;
        EXPECT_FALSE(output.open(path));
        EXPECT_EQ(ReadFile(path), "alt");
        ::chmod(path.c_str(), 0600);
    }
    // One write bit is enough, and a caller may mean to replace it all the same.
    const std::string path = dir.write("offen", "alt");
    ::chmod(path.c_str(), 0464);
    EXPECT_TRUE(ReplaceFile(path, "neu"));
    ::chmod(path.c_str(), 0444);
    ReplaceOptions anyway;
    anyway.keepWriteProtected = false;
    EXPECT_TRUE(ReplaceFile(path, "trotzdem", anyway));
    EXPECT_EQ(ReadFile(path), "trotzdem");
}

// A save with a backup keeps the file's other hard links: every name sees the new version.
// Without a second link, or without a backup to fall back on, the new version is renamed into
// place as ever.
TEST(AtomicFileTest, ASecondHardLinkIsWrittenInPlaceAfterTheBackup) {
    TempDir dir;
    const std::string path = dir.write("a.txt", "eine lange alte Fassung"), other = dir / "b.txt";
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    const ino_t inode = Stat(path).st_ino;
    ReplaceOptions options;
    options.backupPath = dir / "a.BAK";
    ASSERT_TRUE(ReplaceFile(path, "kurz", options));
    EXPECT_EQ(Stat(path).st_ino, inode);
    EXPECT_EQ(ReadFile(other), "kurz");
    EXPECT_EQ(ReadFile(dir / "a.BAK"), "eine lange alte Fassung");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.BAK", "a.txt", "b.txt"}));

    ASSERT_TRUE(ReplaceFile(path, "ohne Sicherung"));
    EXPECT_NE(Stat(path).st_ino, inode);
    EXPECT_EQ(ReadFile(other), "kurz");
    const std::string single = dir.write("c.txt", "alt");
    const ino_t singleInode = Stat(single).st_ino;
    options.backupPath = dir / "c.BAK";
    ASSERT_TRUE(ReplaceFile(single, "neu", options));
    EXPECT_NE(Stat(single).st_ino, singleInode);
    EXPECT_EQ(ReadFile(dir / "c.BAK"), "alt");
}

TEST(AtomicFileTest, FailuresSayWhatAndWhere) {
    TempDir dir;
    std::filesystem::create_directory(dir / "ordner");
    struct Case {
        std::string path;
        FileError::Kind kind;
    };
    const Case cases[] = {
        {dir / "ordner", FileError::NotAFile},
        {dir / "fehlt/x", FileError::Create},
    };
    for (const Case& c : cases) {
        FileError error;
        EXPECT_FALSE(ReplaceFile(c.path, "x", {}, &error));
        EXPECT_EQ(error.kind, c.kind) << c.path;
        EXPECT_EQ(error.path, c.path);
        EXPECT_EQ(error.describe().rfind(c.path + ": ", 0), 0u) << error.describe();
    }
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"ordner"});
}

// A full disk: the old file stays whole, no empty new file and no temporary is left.
TEST(AtomicFileTest, AFullDiskLeavesTheOldFileOrNoFile) {
    TempDir dir;
    if (!dir.mountTmpfs("64k")) GTEST_SKIP() << "mounting a tmpfs was refused";
    const std::string old = dir.write("alt", "die alte Fassung");
    const std::string big(128 * 1024, 'x');
    FileError error;
    EXPECT_FALSE(ReplaceFile(old, big, {}, &error));
    EXPECT_EQ(error.kind, FileError::Write);
    EXPECT_EQ(error.error, ENOSPC);
    EXPECT_FALSE(ReplaceFile(dir / "neu", big, {}, &error));
    EXPECT_EQ(ReadFile(old), "die alte Fassung");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"alt"});
}

// A stream is read to its end, but not beyond what the reader may hold.
TEST(ReadAllTest, ReadsToTheEndUpToTheLimit) {
    for (const std::uint64_t limit : {UINT64_MAX, std::uint64_t(10), std::uint64_t(9)}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], "0123456789", 10), 10);
        ::close(fds[1]);
        std::string bytes;
        bool tooLarge = true;
        const bool read = ReadAll(fds[0], bytes, limit, &tooLarge);
        ::close(fds[0]);
        EXPECT_EQ(read, limit >= 10) << limit;
        EXPECT_EQ(tooLarge, limit < 10) << limit;
        EXPECT_EQ(bytes, read ? "0123456789" : "") << limit;
    }
}

} // namespace
} // namespace zor::sys
