#pragma once
// Writing a file so that no failure leaves it half-written, empty or gone: the new version
// is written to a temporary file beside it, synced, and renamed over it in one step; the
// directory is synced after. Needs nothing but the operating system, so the installer uses
// it as well as zor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zor::sys {

// Writes all of data, going on after interrupted and short writes. Returns the bytes written:
// fewer than size when a write failed (errno tells why). Safe in a signal handler.
std::size_t WriteAll(int fd, const void* data, std::size_t size);

// Reads everything from fd to its end into bytes (appended). False on a read error, and
// when bytes would hold more than maxBytes (tooLarge is then set).
bool ReadAll(int fd, std::string& bytes, std::uint64_t maxBytes = UINT64_MAX,
             bool* tooLarge = nullptr);

// A reader takes of a regular file no more than the size the file reports when it is opened;
// a file of /proc reports none: of it at most this.
inline constexpr std::uint64_t kUnsizedFileBytes = 1u << 20;

// How much of the regular file open on fd a reader takes: its size, or kUnsizedFileBytes.
std::uint64_t ReadableSize(int fd);

// The bytes of the regular file open on fd, as far as ReadableSize goes. False on a read
// error, and at once, without reading, when that is more than maxBytes (tooLarge is then set).
bool ReadRegularFile(int fd, std::string& bytes, std::uint64_t maxBytes = UINT64_MAX,
                     bool* tooLarge = nullptr);

// The permission bits a newly created file gets: 0666 less the umask.
mode_t DefaultFileMode();

// The file a write through path changes: the target of a symbolic link (also of a link to
// a link), else path itself.
std::string FollowLinks(const std::string& path);

// Whose file the new version is.
enum class Owner {
    Ours,          // the process's, as for any file it creates
    KeptIfAllowed, // the replaced file's owner and group where the process may give them
                   // (always as root); else ours
    KeptOrFail,    // the replaced file's owner and group, or the replacement fails
};

struct ReplaceOptions {
    // Permission bits of the new version; by default those of the file replaced, or
    // DefaultFileMode() for a new file.
    std::optional<mode_t> mode;
    Owner owner = Owner::KeptIfAllowed;
    // Write through a symbolic link into the file it names (the link stays); else the link
    // itself is replaced.
    bool followLinks = true;
    // Refuse to replace a file the user may not write (the rename would replace it anyway);
    // for root, whom no permission stops, a file without any write permission bit.
    bool keepWriteProtected = true;
    // Where the previous version goes before it is replaced, with its mode and owner
    // (replacing what is there); empty for none. No backup is made of a new file, nor when
    // the backup would be the file itself. A file with a second hard link is then written in
    // place after its backup, so that every name of it sees the new version (a rename would
    // give the name a new file of its own).
    std::string backupPath;
};

struct FileError {
    enum Kind {
        None,
        NotAFile,       // something other than a regular file has the name
        DanglingLink,   // followLinks, and the name is a symbolic link to nothing (as cp, the
                        // link is not replaced, nor a file made where it points)
        WriteProtected, // keepWriteProtected refused it
        Create,         // no temporary file could be made beside it
        Read,           // the previous version could not be read for its backup
        Write,          // writing, syncing or giving mode and owner failed
        Replace,        // the rename failed
    } kind = None;
    int error = 0;    // errno
    std::string path; // the file concerned: the target or its backup
    // "path: reason", for a message.
    std::string describe() const;
};

// A new version of a file in the making, in ".NAME.zor-tmp-PID-XXXXXX" beside it (NAME the
// file's, PID the writer's process). Until commit() the file is untouched; a version never
// committed is removed, when the object goes and also when a signal ends the program (see
// RemoveUnfinishedFiles). One left behind by a writer no longer running (SIGKILL cannot be
// caught) is removed by the next open() for that file.
class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the file, writes the backup if asked for, and creates the temporary file.
    bool open(const std::string& path, const ReplaceOptions& options = {});
    // Returns the bytes taken: fewer than offered after a failure.
    std::size_t write(std::string_view data);
    // Puts the new version in place. False (and the file untouched) when anything failed.
    bool commit();
    // Drops the new version.
    void discard();

    const FileError& error() const { return error_; }
    // The file replaced (links followed).
    const std::string& target() const { return target_; }

  private:
    bool fail(FileError::Kind kind, int error, const std::string& path);
    bool commitInPlace();

    int fd_ = -1;
    int slot_ = -1;
    std::string target_;
    std::string temporary_;
    mode_t mode_ = 0;
    std::optional<uid_t> uid_;
    std::optional<gid_t> gid_;
    Owner owner_ = Owner::Ours;
    FileError error_;
    bool inPlace_ = false; // the data go into the file itself at commit()
    std::string pending_;
};

// A file a program writes whole, named by the user: a regular file, or a new one, through an
// AtomicFile with the default options (owner and mode kept, a write-protected file left as it
// is); a device, a FIFO or a socket is written as it is, directly.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open(const std::string& path);
    // Returns the bytes taken: fewer than offered after a failure.
    std::size_t write(std::string_view data);
    // Puts a new version in place or closes the device. False when anything failed.
    bool commit();
    const FileError& error() const;

  private:
    AtomicFile file_;
    int device_ = -1;
    std::string devicePath_;
    FileError deviceError_;
};

// Replaces (or creates) the file with data through an AtomicFile. On failure the reason is
// in *error when given.
bool ReplaceFile(const std::string& path, std::string_view data, const ReplaceOptions& options = {},
                 FileError* error = nullptr);

// Removes the temporary files of versions not yet committed. Async-signal-safe: for the
// handlers of the signals that end a program.
void RemoveUnfinishedFiles() noexcept;

} // namespace zor::sys
