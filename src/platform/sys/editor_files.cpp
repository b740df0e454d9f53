/*
 * Converts names between file system bytes and CP437, and reads and saves whole files through the
 * sys helpers. Reading checks the opened descriptor rather than the name, so what is checked is
 * also what is read. Saving turns the helper's error kind into a result and a file name.
 */
#include "platform/sys/editor_files.h"

#include "common/cp437.h"
#include "platform/os/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {

std::string FileNameForDisplay(const std::string& path) {
    // Bytes that are not valid UTF-8 are passed on unconverted, so such a name still shows.
    return IsValidUtf8(path) ? Utf8ToCp437(path) : path;
}

std::string FileNameFromInput(const std::string& cp437) {
    return Cp437ToUtf8(cp437);
}

ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::uint64_t maxBytes,
                         bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    // Non-blocking, so that a FIFO put in place of the file cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // O_NONBLOCK served only the open, so it is cleared before the reading starts.
    if (read) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        read = sys::ReadRegularFile(fd, bytes, maxBytes, tooLarge);
    }
    ::close(fd);
    return read ? ReadResult::Ok : ReadResult::Failed;
}

std::string BackupName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // The dot must come after the name's first character: "/a.b/c" and "/a/.rc" get ".BAK"
    // appended, while "/a/x.txt" becomes "/a/x.BAK".
    if (dot == std::string::npos || dot <= nameStart) return path + ".BAK";
    return path.substr(0, dot) + ".BAK";
}

SaveResult SaveFileWithBackup(const std::string& path, const std::string& bytes,
                              std::string& failedName) {
    sys::ReplaceOptions options;
    // Links are followed first, so the backup is named after the real file, not the link.
    options.backupPath = BackupName(sys::FollowLinks(path));
    sys::FileError error;
    if (sys::ReplaceFile(path, bytes, options, &error)) return SaveResult::Ok;
    switch (error.kind) {
    case sys::FileError::NotAFile:
        failedName = path;
        return SaveResult::CreateFailed;
    case sys::FileError::WriteProtected:
    case sys::FileError::Read:
        failedName = path;
        return SaveResult::WriteFailed;
    case sys::FileError::Create:
        failedName = error.path;
        return SaveResult::CreateFailed;
    default:
        failedName = error.path;
        return SaveResult::WriteFailed;
    }
}

} // namespace zor
