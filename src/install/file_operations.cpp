/*
 * Does the disk work of an installation: it turns a typed directory into an absolute path, copies
 * single files into it and adds a PATH line to a login shell's start-up file. A typed entry goes
 * through ResolveTarget, and TargetRefused must have accepted the result before PathLine quotes
 * it. ChooseStartupFile picks the file that ExtendStartupFile then changes. The functions share no
 * state of their own and report failure through their results. Both writers leave the replacing of
 * a file to platform/os/atomic_file.
 */
#include "install/file_operations.h"

#include "install/interrupt.h"
#include "install/text_screen.h"
#include "platform/os/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace install {
namespace {

std::string Reason(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

ssize_t ReadSome(int fd, char* buf, std::size_t n) {
    for (;;) {
        ssize_t r = ::read(fd, buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

// Compares whole lines, without a CR at their end, so a line that merely contains the text does
// not count. With "a\r\nb" it tests "a", then "b", which needs no newline after it.
bool HasLine(std::string_view text, std::string_view line) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view l = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l == line) return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

} // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string p(dir);
    if (p.empty() || p.back() != '/') p += '/';
    p += name;
    return p;
}

bool FileExists(const std::string& name) {
    if (name.empty()) return false;
    // Non-blocking, so a FIFO of that name cannot hang the check.
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

CopyResult CopyFile(const std::string& source, const std::string& dest, Screen& log) {
    if (!FileExists(source)) return CopyResult::Failed;
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    // Checked again on the descriptor that is read, since the name may lead to another file by
    // now. st also supplies the size, the mode and the identity used below.
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in >= 0) close(in);
        return CopyResult::Failed;
    }
    struct stat ds;
    // Same device and inode means the same file, also when dest is a link to the source.
    if (stat(dest.c_str(), &ds) == 0 && ds.st_dev == st.st_dev && ds.st_ino == st.st_ino) {
        close(in);
        log.writeLine("Already in place: " + source + " " + std::to_string(st.st_size) + " bytes.");
        return CopyResult::InPlace;
    }
    // An installer replaces older versions, read-only ones too, and a link in their place.
    zor::sys::ReplaceOptions options;
    // Only the rwx bits are passed on; set-user-ID, set-group-ID and sticky are dropped.
    options.mode = st.st_mode & 0777;
    options.owner = zor::sys::Owner::Ours;
    options.followLinks = false;
    options.keepWriteProtected = false;
    zor::sys::AtomicFile out;
    if (!out.open(dest, options)) {
        close(in);
        return CopyResult::Failed;
    }
    log.write("Copying " + source + " " + std::to_string(st.st_size) + " bytes.");
    log.present();

    char buffer[2048];
    bool complete = true;
    // Starting at 5 puts the first dot at the third read and the next ones eight reads apart. The
    // empty read at the end counts too: 20480 bytes in full blocks take eleven reads, with dots at
    // 3 and 11.
    int counter = 5;
    for (;;) {
        ++counter;
        ssize_t n = ReadSome(in, buffer, sizeof buffer);
        if (n < 0) {
            complete = false;
            break;
        }
        std::size_t m = out.write({buffer, static_cast<std::size_t>(n)});
        if (counter == 8) {
            log.write(".");
            log.present();
            counter = 0;
        }
        if (m != static_cast<std::size_t>(n)) {
            complete = false;
            break;
        }
        if (n == 0) break;
    }
    close(in);
    // After a read or write error commit() is not called.
    complete = complete && out.commit();
    log.writeLine();
    return complete ? CopyResult::Copied : CopyResult::Failed;
}

std::string ResolveTarget(std::string_view typed, const std::string& source,
                          const std::string& home) {
    if (typed.find_first_not_of(' ') == std::string_view::npos) return "";
    std::string t(typed);
    if (t == "~")
        t = home;
    else if (t.starts_with("~/"))
        t = JoinPath(home, t.substr(2));
    if (t.front() != '/') t = JoinPath(source, t);
    // Purely textual, so the directory need not exist: "../zor" typed in /home/u/pkg becomes
    // /home/u/zor. The loop below drops a closing slash but keeps "/" itself.
    std::string norm = std::filesystem::path(t).lexically_normal().string();
    while (norm.size() > 1 && norm.back() == '/')
        norm.pop_back();
    return norm;
}

bool TargetRefused(std::string_view target) {
    for (char32_t c : Utf8ToUtf32(target)) {
        // A quote would end the quoting in PathLine, a colon would split the PATH entry in two,
        // and a newline would break the line HasLine looks for.
        if (c == U'\'' || c == U':' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'\uFFFD')
            return true;
    }
    return false;
}

StartupFile ChooseStartupFile(const std::string& home, const std::string& shell) {
    // Without a slash rfind gives npos, and npos + 1 is 0, so a bare "bash" is taken whole.
    std::string base = shell.substr(shell.rfind('/') + 1);
    auto present = [&](const char* name) {
        struct stat st;
        // lstat, so a link counts as present even when its destination is missing.
        return lstat(JoinPath(home, name).c_str(), &st) == 0;
    };
    std::string name = ".profile";
    if (base == "bash") {
        // bash reads the first of these that exists and then no other.
        if (present(".bash_profile"))
            name = ".bash_profile";
        else if (present(".bash_login"))
            name = ".bash_login";
    } else if (base == "zsh") {
        name = ".zprofile";
    }
    std::string path = JoinPath(home, name);
    return {path, name, path + ".bak"};
}

std::string PathLine(const std::string& target) {
    // $PATH is expanded by the shell while the target stays literal. The target comes last, so
    // commands found in earlier directories win.
    return "PATH=\"$PATH\":'" + target + "'";
}

ExtendResult ExtendStartupFile(const StartupFile& file, const std::string& target) {
    InterruptHold hold;
    const std::string line = PathLine(target);
    struct stat st;
    if (lstat(file.path.c_str(), &st) != 0) {
        // Only a missing file is created, with the PATH line alone and no backup; another error,
        // such as a forbidden directory, is reported.
        if (errno != ENOENT) return {false, false, Reason(file.path, errno)};
        zor::sys::FileError error;
        bool ok = zor::sys::ReplaceFile(file.path, line + "\n", {}, &error);
        return {ok, ok, ok ? "" : error.describe()};
    }

    std::string real = file.path;
    // Replacing works by rename, which would put a plain file where the link was; so the file it
    // names is replaced. A dangling link fails here.
    if (S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(file.path.c_str(), resolved)) return {false, false, Reason(file.path, errno)};
        real = resolved;
    }
    // Non-blocking, so a FIFO of that name cannot hang us while Ctrl+C is held off.
    int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {false, false, Reason(real, errno)};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISREG(st.st_mode) ? errno : EINVAL;
        close(fd);
        return {false, false, Reason(real, err)};
    }
    // A start-up file is a few lines: one that claims more (a sparse file) is not read.
    std::string content;
    bool tooLarge = false;
    if (!zor::sys::ReadRegularFile(fd, content, kMaxStartupFileBytes, &tooLarge)) {
        int err = tooLarge ? EFBIG : errno;
        close(fd);
        return {false, false, Reason(real, err)};
    }
    close(fd);

    // Makes a second installation into the same directory harmless: the line is not added twice.
    if (HasLine(content, line)) return {true, false, ""};

    // The line ends as the file's last one does: CR LF in a file written on DOS or Windows.
    const std::size_t lastEnd = content.rfind('\n');
    const std::string end =
        lastEnd != std::string::npos && lastEnd > 0 && content[lastEnd - 1] == '\r' ? "\r\n" : "\n";
    std::string extended = content;
    // Without this the PATH line would be glued to an unfinished last line. "a\r\nb" becomes
    // "a\r\nb\r\n" and then the PATH line with CR LF.
    if (!extended.empty() && extended.back() != '\n') extended += end;
    extended += line + end;
    // The user's file keeps its mode and owner; so does its backup. A write-protected file is
    // left as it is, as zor's own saves leave it.
    zor::sys::ReplaceOptions options;
    options.owner = zor::sys::Owner::KeptOrFail;
    options.backupPath = file.backupPath;
    zor::sys::FileError error;
    if (!zor::sys::ReplaceFile(real, extended, options, &error))
        return {false, false, error.describe()};
    return {true, true, ""};
}

} // namespace install
