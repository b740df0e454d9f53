/*
 * Replaces files by filling a temporary file beside the target and renaming it over the old
 * version. AtomicFile::open() settles target, mode and owner, makes a backup through a second
 * AtomicFile if asked, and creates the temporary file; write() fills it; commit() syncs it, gives
 * it owner and mode, and renames it. fail() records an error and drops the unfinished version. The
 * table gUnfinished shares the temporary names with RemoveUnfinishedFiles, which a signal handler
 * may call. OutputFile writes devices, FIFOs and sockets directly and hands other paths to an
 * AtomicFile.
 */
#include "platform/os/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zor::sys {
namespace {

// The temporary files in the making, for RemoveUnfinishedFiles. A slot's path is complete
// before it is marked used, so a signal handler never sees half a name. Two at once are
// the most any caller has (a backup and its file); the rest is room.
struct Unfinished {
    char path[PATH_MAX];
    volatile sig_atomic_t used;
};
Unfinished gUnfinished[4];

// Returns -1 when the path does not fit or the four slots are taken. The file is then written all
// the same; only the cleanup by a signal handler misses it.
int Remember(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < 4; ++i) {
        if (gUnfinished[i].used) continue;
        std::memcpy(gUnfinished[i].path, path.c_str(), path.size() + 1);
        // The path is not volatile, so without the fence the compiler could move the copy behind
        // the store to used.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        gUnfinished[i].used = 1;
        return i;
    }
    return -1;
}

void Forget(int slot) {
    if (slot >= 0) gUnfinished[slot].used = 0;
}

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x", so a "/" and a name can be appended to any
// result.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The start of the temporary files of a file named base: hidden, the file's name, ours.
std::string TemporaryPrefix(const std::string& base) {
    return "." + base + ".zor-tmp-";
}

// Removes the temporary files of base in dir that a writer no longer running left behind (a
// kill -9, a power cut): "<prefix><pid>-XXXXXX" with no process of that number. A writer's
// process is told by its number alone; one of ours still running, or another user's, stays.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
    const std::string prefix = TemporaryPrefix(base);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() <= prefix.size() + 7 || name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = name.substr(prefix.size());
        // For base "notes.txt" the name ".notes.txt.zor-tmp-4321-aB3xYz" leaves "4321-aB3xYz": the
        // dash is at 4 and the size is 11, that is 4 + 7 for the dash and six characters.
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || rest.size() != dash + 7) continue;
        long pid = 0;
        bool digits = true;
        for (char c : rest.substr(0, dash)) {
            digits = digits && c >= '0' && c <= '9' && pid < 100000000;
            pid = pid * 10 + (c - '0');
        }
        // Another AtomicFile of this process may still be writing its temporary file, so our own
        // number is passed over.
        if (!digits || pid <= 0 || pid == self) continue;
        // Signal 0 sends nothing and only asks whether the process exists. EPERM means that it
        // does, under another user, so ESRCH alone lets the file go.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

// Whether the file may not be written. Root passes every permission test, so for root the
// mode bits say it: a file without any write bit is meant to stay as it is.
bool WriteProtected(const std::string& path, const struct stat& st) {
    if (::access(path.c_str(), W_OK) != 0) return true;
    if (::geteuid() == 0 && (st.st_mode & 0222) == 0) {
        // access() succeeded here and set no reason; open() hands errno to fail().
        errno = EACCES;
        return true;
    }
    return false;
}

// Failures are not reported: commit() calls this after the rename, when the new version is already
// in place.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// Each round goes on where the last one stopped: if 6 of 10 bytes were taken, the next write
// starts at p + 6 with 4 left.
std::size_t WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is given here for callers that report
            // it.
            if (n == 0) errno = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool ReadAll(int fd, std::string& bytes, std::uint64_t maxBytes, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // Checked before appending, so this call never takes bytes past maxBytes. What bytes held
        // before counts too: with 10 bytes held and a limit of 100, a read of 91 fails and leaves
        // the 10.
        if (bytes.size() + static_cast<std::uint64_t>(n) > maxBytes) {
            if (tooLarge) *tooLarge = true;
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::uint64_t ReadableSize(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) return kUnsizedFileBytes;
    return static_cast<std::uint64_t>(st.st_size);
}

bool ReadRegularFile(int fd, std::string& bytes, std::uint64_t maxBytes, bool* tooLarge) {
    // The size is fixed here once; bytes added to the file while it is being read are not taken.
    const std::uint64_t size = ReadableSize(fd);
    if (tooLarge) *tooLarge = size > maxBytes;
    if (size > maxBytes) return false;
    bytes.clear();
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break; // shorter than it said
        done += static_cast<std::size_t>(n);
    }
    // Cuts off the zeros that resize() put in beyond the last byte read, as for a /proc file that
    // was given kUnsizedFileBytes.
    bytes.resize(done);
    return true;
}

mode_t DefaultFileMode() {
    // Reading the umask means setting it; both programs are single-threaded.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644.
    return 0666 & ~mask;
}

// realpath() also resolves links among the directories and returns an absolute path, in memory
// that must be freed here.
std::string FollowLinks(const std::string& path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    return path; // a new file, or a dangling link: the name itself
}

std::string FileError::describe() const {
    if (kind == DanglingLink) return path + ": a symbolic link to nothing";
    return path + ": " + std::strerror(error);
}

// The error comes by value, so the close and unlink in discard() cannot change the errno a caller
// passed. discard() leaves error_ and target_ alone, so both can still be read after a failure.
bool AtomicFile::fail(FileError::Kind kind, int error, const std::string& path) {
    error_ = {kind, error, path};
    discard();
    return false;
}

bool AtomicFile::open(const std::string& path, const ReplaceOptions& options) {
    // An object may be opened again: a version not yet committed is dropped first.
    discard();
    error_ = {};
    target_ = options.followLinks ? FollowLinks(path) : path;
    struct stat link {
    }, through{};
    // For a dangling link FollowLinks returned the link's own name, and going on would let the
    // rename replace the link.
    if (options.followLinks && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        ::stat(path.c_str(), &through) != 0)
        return fail(FileError::DanglingLink, errno, path);
    struct stat old {};
    // With followLinks off, a symbolic link counts as no file: it gets no backup, passes on no
    // mode or owner, and is replaced by the rename.
    const bool exists = (options.followLinks ? ::stat(target_.c_str(), &old)
                                             : ::lstat(target_.c_str(), &old)) == 0 &&
                        !S_ISLNK(old.st_mode);
    if (exists && !S_ISREG(old.st_mode))
        return fail(FileError::NotAFile, S_ISDIR(old.st_mode) ? EISDIR : EINVAL, target_);
    if (exists && options.keepWriteProtected && WriteProtected(target_, old))
        return fail(FileError::WriteProtected, errno, target_);

    if (exists && !options.backupPath.empty() && options.backupPath != target_) {
        std::string previous;
        // O_NONBLOCK keeps the open from hanging should a FIFO have taken the name since the check
        // above.
        const int in = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        const bool read = in >= 0 && ReadAll(in, previous);
        // Saved before close() can overwrite it.
        const int readError = errno;
        if (in >= 0) ::close(in);
        if (!read) return fail(FileError::Read, readError, target_);
        // A link at the backup's name is replaced, not written through, and an older read-only
        // backup does not stop a new one. backupPath stays empty, so the inner open() makes no
        // backup of its own.
        ReplaceOptions backup;
        backup.mode = old.st_mode & 07777;
        backup.owner = options.owner;
        backup.followLinks = false;
        backup.keepWriteProtected = false;
        AtomicFile copy;
        // The backup belongs to whoever owned the previous version.
        if (copy.open(options.backupPath, backup)) {
            // Set after copy.open(), which fills these from an older backup if there is one. The
            // backup's commit() then applies them under the same owner rule as the file itself.
            if (options.owner != Owner::Ours) {
                copy.uid_ = old.st_uid;
                copy.gid_ = old.st_gid;
            }
            // The results can be ignored: a short write is recorded in the copy's error, which
            // makes its commit() refuse, and that error is checked below.
            copy.write(previous);
            copy.commit();
        }
        // Without the backup asked for, the replacement stops here, before anything was done to
        // the target.
        if (copy.error().kind != FileError::None) {
            error_ = copy.error();
            return false;
        }
        if (old.st_nlink > 1) {
            // No temporary file is made: write() collects the data in pending_ and commitInPlace()
            // puts them into the file.
            inPlace_ = true;
            return true;
        }
    }

    // A mode asked for comes first, then that of the old file: 0640 stays 0640.
    mode_ = options.mode ? *options.mode : exists ? (old.st_mode & 07777) : DefaultFileMode();
    owner_ = options.owner;
    uid_.reset();
    gid_.reset();
    if (exists && owner_ != Owner::Ours) {
        uid_ = old.st_uid;
        gid_ = old.st_gid;
    }
    // Hidden, named after the file and its writer, and short enough for any name the file
    // system takes.
    const std::size_t slash = target_.rfind('/');
    // The cut at 200 leaves room for the rest: with a process number of 7 digits the name has 1 +
    // 200 + 9 + 7 + 7 = 224 bytes, below the usual limit of 255.
    const std::string base =
        target_.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    RemoveStaleTemporaries(DirectoryOf(target_), base);
    temporary_ =
        DirectoryOf(target_) + "/" + TemporaryPrefix(base) + std::to_string(::getpid()) + "-XXXXXX";
    // mkostemp() writes the real name over the X's in temporary_, so the name can be remembered
    // only afterwards. The file has mode 0600 until commit() sets mode_.
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        // No file was made, so discard() must find no name to unlink.
        temporary_.clear();
        return fail(FileError::Create, errno, target_);
    }
    slot_ = Remember(temporary_);
    return true;
}

std::size_t AtomicFile::write(std::string_view data) {
    if (inPlace_) {
        // The file is not touched before commit(), so discard() can still drop the whole version.
        pending_.append(data);
        return data.size();
    }
    if (fd_ < 0) return 0;
    const std::size_t n = WriteAll(fd_, data.data(), data.size());
    if (n != data.size()) {
        // Keep the object usable for the caller's own count; commit() then refuses.
        error_ = {FileError::Write, errno, target_};
    }
    return n;
}

// Opened without O_TRUNC, so the old contents stay until the descriptor is known to be a regular
// file. The new data go over the start and ftruncate() cuts the rest: 60 new bytes over 100 old
// ones leave 60. The backup made by open() holds the previous version by then.
bool AtomicFile::commitInPlace() {
    const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return fail(FileError::Write, errno, target_);
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) errno = EINVAL;
    ok = ok && WriteAll(fd, pending_.data(), pending_.size()) == pending_.size() &&
         ::ftruncate(fd, static_cast<off_t>(pending_.size())) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 && ok) return fail(FileError::Write, errno, target_);
    if (!ok) return fail(FileError::Write, error, target_);
    discard();
    return true;
}

bool AtomicFile::commit() {
    if (inPlace_) return commitInPlace();
    // Covers a commit() without an open version and one after a failed write(); the first error is
    // kept as the reason.
    if (fd_ < 0 || error_.kind != FileError::None) {
        if (error_.kind == FileError::None) error_ = {FileError::Write, EBADF, target_};
        discard();
        return false;
    }
    // A full disk may show only when the data reach it.
    if (::fsync(fd_) != 0) return fail(FileError::Write, errno, target_);
    if (uid_ || gid_) {
        struct stat now {};
        ::fstat(fd_, &now);
        const uid_t uid = uid_.value_or(now.st_uid);
        const gid_t gid = gid_.value_or(now.st_gid);
        // An owner and group that are already right need no fchown(), which an unprivileged
        // process might be refused.
        if ((uid != now.st_uid || gid != now.st_gid) && ::fchown(fd_, uid, gid) != 0) {
            if (owner_ == Owner::KeptOrFail) return fail(FileError::Write, errno, target_);
            // A member of the group may still give the group.
            [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), gid);
        }
    }
    // After the owner: a change of owner clears the set-user-ID bits.
    if (::fchmod(fd_, mode_) != 0) return fail(FileError::Write, errno, target_);
    const int fd = fd_;
    // Cleared before the close, so that discard() does not close the same descriptor again when
    // fail() runs.
    fd_ = -1;
    if (::close(fd) != 0) return fail(FileError::Write, errno, target_);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(FileError::Replace, errno, target_);
    // Only after the rename: until then a signal must still find the temporary file to remove it.
    Forget(slot_);
    slot_ = -1;
    temporary_.clear();
    SyncDirectory(DirectoryOf(target_));
    return true;
}

// May be called at any time and more than once. The file is unlinked before its slot is freed, so
// a signal in between still finds the name.
void AtomicFile::discard() {
    inPlace_ = false;
    pending_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    Forget(slot_);
    slot_ = -1;
}

OutputFile::~OutputFile() {
    if (device_ >= 0) ::close(device_);
}

bool OutputFile::open(const std::string& path) {
    deviceError_ = {};
    devicePath_.clear();
    struct stat st {};
    // stat() follows links, so a link to a device is written as the device.
    if (::stat(path.c_str(), &st) == 0 &&
        (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        // A path set here sends write() and commit() the direct way, even when opening the device
        // fails.
        devicePath_ = path;
        device_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (device_ < 0) deviceError_ = {FileError::Create, errno, path};
        return device_ >= 0;
    }
    return file_.open(path);
}

std::size_t OutputFile::write(std::string_view data) {
    if (devicePath_.empty()) return file_.write(data);
    if (device_ < 0) return 0;
    const std::size_t n = WriteAll(device_, data.data(), data.size());
    if (n != data.size()) deviceError_ = {FileError::Write, errno, devicePath_};
    return n;
}

bool OutputFile::commit() {
    if (devicePath_.empty()) return file_.commit();
    if (device_ < 0) return false;
    const int fd = device_;
    device_ = -1;
    // An earlier write error is kept; a failed close counts only when there was none.
    if (::close(fd) != 0 && deviceError_.kind == FileError::None)
        deviceError_ = {FileError::Write, errno, devicePath_};
    return deviceError_.kind == FileError::None;
}

const FileError& OutputFile::error() const {
    return deviceError_.kind != FileError::None ? deviceError_ : file_.error();
}

bool ReplaceFile(const std::string& path, std::string_view data, const ReplaceOptions& options,
                 FileError* error) {
    AtomicFile file;
    // A failure in any step skips the rest, and the destructor of file then removes the temporary
    // file.
    const bool ok = file.open(path, options) && file.write(data) == data.size() && file.commit();
    if (!ok && error) *error = file.error();
    return ok;
}

// Uses only the static table and unlink(), with no allocation or lock, as a signal handler
// requires.
void RemoveUnfinishedFiles() noexcept {
    for (Unfinished& u : gUnfinished)
        if (u.used) ::unlink(u.path);
}

} // namespace zor::sys
