/*
 * Works on path strings and asks the file system only where the meaning of a name depends on it.
 * InterpretFileInput trims the typed text, makes it absolute with ExpandPath, then tries it as a
 * wildcard, as a directory and as a file with the pattern's extension, in that order.
 * ListDirectory fills the list with the same case-blind matching. Nothing is remembered between
 * calls, so a result holds for the disk as it was at that moment.
 */
#include "platform/sys/file_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {
namespace {

// Folds ASCII letters only, whatever the locale; the bytes of UTF-8 sequences stay as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Works without recursion: starP is the last star seen, starN the end of the text it has taken. On
// a mismatch that star takes one more character and matching resumes behind it. For "aab" against
// "*ab" the star first takes nothing, fails at the second "a", then takes one "a" and succeeds.
bool Match(std::string_view name, std::string_view pat) {
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || Lower(pat[p]) == Lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over may stand for nothing, so "abc*" takes "abc".
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path whose extension the pattern appended, when it names nothing: the one regular file
// whose name differs from it only in the case of that extension (the package ships
// DEMO1.ZOR, the pattern says "*.zor"). The path itself when there is none, or several.
std::string MatchAppendedExtensionCase(const std::string& path, std::size_t typedLength) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;
    const std::string dir = DirectoryOf(path);
    const std::string name = BaseName(path);
    // Length of the part that must match exactly. With "/d/DEMO1" typed and "/d/DEMO1.zor" as
    // path, 4 characters were appended, so typed is 9 - 4 = 5 and only ".zor" is compared without
    // case.
    const std::size_t typed = name.size() - (path.size() - typedLength);
    std::string found;
    int matches = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string candidate = e->d_name;
            if (candidate.size() != name.size() || candidate.compare(0, typed, name, 0, typed) != 0)
                continue;
            bool same = true;
            for (std::size_t i = typed; i < name.size() && same; ++i)
                same = Lower(candidate[i]) == Lower(name[i]);
            struct stat cs {};
            if (!same || ::stat(JoinPath(dir, candidate).c_str(), &cs) != 0 || !S_ISREG(cs.st_mode))
                continue;
            found = candidate;
            ++matches;
        }
        ::closedir(d);
    }
    // With both DEMO1.ZOR and DEMO1.Zor present the choice would depend on directory order, so
    // neither is taken.
    return matches == 1 ? JoinPath(dir, found) : path;
}

} // namespace

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    if (Match(name, pattern)) return true;
    // "x.*" also takes names without an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.', 1) == std::string_view::npos)
        return Match(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

std::string ExpandPath(std::string_view input, std::string_view base) {
    std::string full;
    // "~bob/x" is not a home path here but a relative name.
    if (input == "~" || input.substr(0, 2) == "~/") {
        const char* home = std::getenv("HOME");
        full = std::string(home && *home ? home : "/") + "/" + std::string(input.substr(1));
    } else if (!input.empty() && input[0] == '/') {
        full = std::string(input);
    } else {
        full = std::string(base) + "/" + std::string(input);
    }
    // Empty parts are dropped, which also removes the doubled slash that "~/x" produces above.
    // ".." is resolved in the text alone, without looking at links, and stops at the root:
    // "/a/../../b" gives "/b".
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= full.size()) {
        std::size_t slash = full.find('/', i);
        if (slash == std::string::npos) slash = full.size();
        std::string part = full.substr(i, slash - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string PatternExtension(std::string_view pattern) {
    std::size_t slash = pattern.rfind('/');
    std::string_view name = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    // ".zor" counts as a name with a leading dot, not as an extension.
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot + 1));
}

std::string ApplyDefaultExtension(const std::string& path, std::string_view pattern) {
    std::string ext = PatternExtension(pattern);
    if (ext.empty() || HasWildcard(ext)) return path;
    std::string name = BaseName(path);
    // The search starts at the second character: ".rc" with "*.zor" becomes ".rc.zor", while
    // "plot.txt" and even "plot." stay as typed.
    if (name.empty() || name.find('.', 1) != std::string::npos) return path;
    return path + "." + ext;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::vector<DirEntry> ListDirectory(const std::string& dir, std::string_view pattern) {
    std::vector<DirEntry> dirs, files;
    bool showHidden = !pattern.empty() && pattern[0] == '.';
    // A directory that cannot be opened adds no entries, but ".." still follows below, so the list
    // offers a way out.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (name[0] == '.' && !showHidden) continue;
            struct stat st {};
            // stat follows links: a link to a directory is listed as a directory, and a dangling
            // link is skipped.
            if (::stat(JoinPath(dir, name).c_str(), &st) != 0) continue;
            DirEntry entry{name, S_ISDIR(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                           st.st_mtime};
            // Directories are listed whatever the pattern says; devices and FIFOs land in neither
            // group.
            if (entry.isDirectory)
                dirs.push_back(std::move(entry));
            else if (S_ISREG(st.st_mode) && MatchesWildcard(name, pattern))
                files.push_back(std::move(entry));
        }
        ::closedir(d);
    }
    // Names compare by byte value, so "Z" comes before "a".
    auto byName = [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    std::vector<DirEntry> out;
    if (dir != "/") {
        DirEntry up;
        up.name = "..";
        up.isDirectory = true;
        out.push_back(up);
    }
    out.insert(out.end(), dirs.begin(), dirs.end());
    out.insert(out.end(), files.begin(), files.end());
    return out;
}

FileInput InterpretFileInput(std::string_view input, const std::string& shownDir,
                             std::string_view pattern) {
    FileInput r;
    while (!input.empty() && input.back() == ' ')
        input.remove_suffix(1);
    while (!input.empty() && input.front() == ' ')
        input.remove_prefix(1);
    if (input.empty()) return r;
    std::string full = ExpandPath(input, shownDir);
    std::string last = input.back() == '/' ? std::string() : BaseName(full);
    if (HasWildcard(last)) {
        r.kind = FileInput::Wildcard;
        r.directory = DirectoryOf(full);
        r.pattern = last;
        return r;
    }
    // Tested before the extension is added, so that "plots" opens that directory instead of naming
    // "plots.zor".
    if (IsDirectory(full)) {
        r.kind = FileInput::Directory;
        r.directory = full;
        return r;
    }
    std::string path = ApplyDefaultExtension(full, pattern);
    if (path != full) path = MatchAppendedExtensionCase(path, full.size());
    struct stat st {};
    // A device or FIFO typed by its name ("/dev/null") is meant as typed, not with an
    // extension that names nothing.
    if (path != full && ::stat(path.c_str(), &st) != 0 && ::stat(full.c_str(), &st) == 0 &&
        !S_ISREG(st.st_mode))
        path = full;
    // The extension may have led to a directory such as "plots.zor", hence this second test. A
    // path that names nothing passes it and is returned as a File, so a new name can be typed.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        r.kind = IsDirectory(path) ? FileInput::Directory : FileInput::NotAFile;
        if (r.kind == FileInput::Directory) r.directory = path;
        r.path = path;
        return r;
    }
    r.kind = FileInput::File;
    r.path = path;
    return r;
}

std::string CurrentDirectory() {
    std::vector<char> buf(4096);
    // ERANGE means the path did not fit, so the buffer doubles from 4096 to 8192 and so on.
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

} // namespace zor
