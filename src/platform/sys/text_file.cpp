/*
 * Reads whole files and saves them so that the old contents are not lost halfway, and converts
 * file names between UTF-8 and code page 437. A save follows a symbolic link to its file, checks
 * that this file may be replaced, copies the old contents to a .BAK name and then puts the new
 * text in place. Both writes go through ReplaceAtomically, so each name holds either its old or
 * its new contents. On failure, failedName tells the caller which file was concerned.
 */
#include "platform/sys/text_file.h"

#include "common/cp437.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zor {
namespace {

// write may take only part of the data, so the pointer and the size move on by what was accepted
// until nothing is left.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644.
mode_t DefaultMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes bytes to a new temporary file beside target and renames it over target.
SaveResult ReplaceAtomically(const std::string& target, const std::string& bytes, mode_t mode,
                             std::string& failedName) {
    // The temporary file must lie in the target's directory, because rename does not work across
    // file systems.
    std::string pattern = target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        failedName = target;
        return SaveResult::CreateFailed;
    }
    // mkstemp creates the file for its owner only, so the wanted mode is set explicitly. fsync
    // comes before the rename, so the name does not move to data that has not reached the disk.
    bool ok =
        ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(name.data(), target.c_str()) != 0) {
        ::unlink(name.data());
        failedName = target;
        return SaveResult::WriteFailed;
    }
    return SaveResult::Ok;
}

} // namespace

std::string FileNameForDisplay(const std::string& path) {
    // A name that is not valid UTF-8 is shown with its bytes unchanged.
    return IsValidUtf8(path) ? Utf8ToCp437(path) : path;
}

std::string FileNameFromInput(const std::string& cp437) {
    return Cp437ToUtf8(cp437);
}

ReadResult ReadWholeFile(const std::string& path, std::string& bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    // Checked before opening, since opening a pipe for reading could block.
    if (!S_ISREG(st.st_mode)) return ReadResult::Failed;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::Failed;
    bytes.clear();
    // The size only reserves memory; the loop reads to the end, so a file that has grown since is
    // still read whole.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

std::string BackupName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // A dot counts as an extension only behind the first character of the name: "dir/a.txt" gives
    // "dir/a.BAK", but "dir/.rc" gives "dir/.rc.BAK" and "a.b/file" gives "a.b/file.BAK".
    if (dot == std::string::npos || dot <= nameStart) return path + ".BAK";
    return path.substr(0, dot) + ".BAK";
}

SaveResult SaveFileWithBackup(const std::string& path, const std::string& bytes,
                              std::string& failedName) {
    // Save through a symbolic link into the file it names, keeping the link.
    std::string target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved.string();
    }
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        failedName = path;
        return SaveResult::CreateFailed;
    }
    // A file the user may not write is write-protected; the rename would replace it anyway.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        failedName = path;
        return SaveResult::WriteFailed;
    }
    // An existing file keeps its permission bits, and its backup gets the same ones.
    mode_t mode = exists ? (st.st_mode & 07777) : DefaultMode();
    if (exists) {
        std::string previous;
        // If the old text cannot be read there can be no backup, so the save stops with the file
        // untouched.
        if (ReadWholeFile(target, previous) != ReadResult::Ok) {
            failedName = path;
            return SaveResult::WriteFailed;
        }
        std::string backup = BackupName(target);
        // A file that already has the backup name gets no copy: the new text would
        // replace it at once.
        if (backup != target) {
            // The backup comes first; if it fails, the target has not been changed and failedName
            // holds the backup's name.
            SaveResult r = ReplaceAtomically(backup, previous, mode, failedName);
            if (r != SaveResult::Ok) return r;
        }
    }
    return ReplaceAtomically(target, bytes, mode, failedName);
}

} // namespace zor
