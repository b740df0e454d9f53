/*
 * Finds the program's directory and builds the paths of files lying in it. InitProgramDirectory
 * asks ExecutableDirectory first and turns to the search in FindProgramDirectory only if that
 * gives nothing. The result stays in gProgramDirectory, from which FileBesideProgram makes its
 * paths; while it is empty, names come back unchanged.
 */
#include "app/file_beside_program.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {
namespace {

std::string gProgramDirectory;

// Directories can carry the execute permission too, hence the test for a regular file.
bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string Join(std::string_view dir, std::string_view name) {
    std::string p(dir);
    if (!p.empty() && p.back() != '/') p += '/';
    p += name;
    return p;
}

} // namespace

std::string FindProgramDirectory(std::string_view pathEnv, const std::string& cwd,
                                 std::string_view programName) {
    namespace fs = std::filesystem;
    // With cwd "/home/u" an empty entry becomes "/home/u/.", then "/home/u/" and at last
    // "/home/u".
    auto absolute = [&](std::string_view dir) {
        fs::path p(dir.empty() ? std::string(".") : std::string(dir));
        if (p.is_relative()) p = fs::path(cwd) / p;
        std::string s = p.lexically_normal().string();
        // "/a/b/" -> "/a/b"; the root stays "/".
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    };
    auto found = [&](std::string_view dir) {
        std::string abs = absolute(dir);
        return IsExecutableFile(Join(abs, programName));
    };
    if (found("")) return absolute("");
    std::size_t start = 0;
    // The "<=" lets an empty last entry count: in "/bin:" the second round starts at 5, the
    // length, and tries the current directory.
    while (start <= pathEnv.size()) {
        std::size_t end = pathEnv.find(':', start);
        if (end == std::string_view::npos) end = pathEnv.size();
        std::string_view entry = pathEnv.substr(start, end - start);
        if (found(entry)) return absolute(entry);
        start = end + 1;
    }
    return {};
}

std::string ExecutableDirectory(const char* link) {
    struct stat st;
    if (::lstat(link, &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    char* resolved = ::realpath(link, nullptr);
    if (!resolved) return {};
    const std::string target(resolved);
    std::free(resolved);
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const std::size_t slash = target.rfind('/');
    // For "/zor" the slash is at 0 and the cut would leave an empty string, which means "not
    // found" here.
    return slash == 0 ? std::string("/") : target.substr(0, slash);
}

void InitProgramDirectory() {
    gProgramDirectory = ExecutableDirectory();
    if (!gProgramDirectory.empty()) return;
    const char* path = std::getenv("PATH");
    std::error_code ec;
    // With an error code current_path returns an empty path on failure where it would otherwise
    // throw.
    std::string cwd = std::filesystem::current_path(ec).string();
    gProgramDirectory = FindProgramDirectory(path ? path : "", cwd);
}

void SetProgramDirectory(std::string dir) {
    gProgramDirectory = std::move(dir);
}

const std::string& ProgramDirectory() {
    return gProgramDirectory;
}

std::string FileBesideProgram(std::string_view name) {
    if (gProgramDirectory.empty()) return std::string(name);
    return Join(gProgramDirectory, name);
}

} // namespace zor
