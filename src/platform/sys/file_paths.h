#pragma once
// Path logic of the file dialogs: wildcards, names typed relative to the shown directory,
// the pattern's default extension, and directory listings.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

bool HasWildcard(std::string_view text);

// Matches a file name against a pattern with * and ?, ignoring case. As users of such
// dialogs expect, "*.*" matches every name, also one without a dot.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// An absolute path without ".", ".." or doubled slashes; relative names are taken against
// base, "~" and "~/" against $HOME.
std::string ExpandPath(std::string_view input, std::string_view base);

// The extension of a pattern's last component ("zor" of "*.zor"), empty when it has none.
std::string PatternExtension(std::string_view pattern);

// Gives a path whose last component has no extension the pattern's extension, when that
// extension holds no wildcard. A leading dot is no extension dot.
std::string ApplyDefaultExtension(const std::string& path, std::string_view pattern);

std::string DirectoryOf(const std::string& path); // "/a/b" of "/a/b/c"; "/" of "/c"
std::string BaseName(const std::string& path);
std::string JoinPath(const std::string& dir, const std::string& name);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

// The subdirectories (".." first, except at the root) and the regular files matching the
// pattern, each group sorted by name. Names starting with a dot are left out unless the
// pattern starts with one.
std::vector<DirEntry> ListDirectory(const std::string& dir, std::string_view pattern);

// What a name typed into a file dialog means. A name typed without extension gets the
// pattern's; when no file has that name but exactly one differs from it only in the case of
// that extension, the name is that file's (the list matches without case too).
struct FileInput {
    enum Kind { Empty, File, Directory, Wildcard, NotAFile } kind = Empty;
    std::string directory; // for Directory and Wildcard: the directory to show
    std::string pattern;   // for Wildcard: the new pattern
    std::string path;      // for File: the full path
};
FileInput InterpretFileInput(std::string_view input, const std::string& shownDir,
                             std::string_view pattern);

// The current directory ("/" when it cannot be found).
std::string CurrentDirectory();

} // namespace zor
