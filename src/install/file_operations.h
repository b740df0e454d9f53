#pragma once
// The installer's file operations, free of any screen except the copy log.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace install {

class Screen;

// The package, in copy order.
inline constexpr std::array<const char*, 19> kPackageFiles = {
    "zor",        "ZOR.HLP",   "ZOR.DOK", "MURKS",     "MURKS.ZOR", "MURKS.ERG", "DEMO1",
    "DEMO1.ZOR",  "DEMO1.ERG", "DEMO2",   "DEMO2.ZOR", "DEMO2.ERG", "DICHTE",    "DICHTE.ZOR",
    "DICHTE.ERG", "BSP.DOK",   "BSP.ZOR", "Murks2",    "readme"};

std::string JoinPath(std::string_view dir, std::string_view name);

// True when the name is not empty and names a regular file that can be opened for reading.
bool FileExists(const std::string& name);

enum class CopyResult { Copied, InPlace, Failed };

// Copies source to dest through a temporary file in dest's directory that is renamed over
// dest (platform/os/atomic_file), with the source's permission bits. Progress goes to `log`
// ("Copying ... bytes."). When dest already is the source file, nothing is written and the file is
// reported in place.
CopyResult CopyFile(const std::string& source, const std::string& dest, Screen& log);

// The target directory from a typed entry: "" for an empty or blank entry; a leading "~/" is
// the home directory, a relative path is taken against the source directory.
std::string ResolveTarget(std::string_view typed, const std::string& source,
                          const std::string& home);
// A directory that cannot stand on a PATH line in single quotes.
bool TargetRefused(std::string_view target);

struct StartupFile {
    std::string path;       // where the login shell reads it
    std::string name;       // its name as the screens show it
    std::string backupPath; // the same path with ".bak" appended
};

// The file a login shell of `shell` reads in `home`.
StartupFile ChooseStartupFile(const std::string& home, const std::string& shell);

// The line that puts the target on the PATH.
std::string PathLine(const std::string& target);

struct ExtendResult {
    bool ok = false;
    bool changed = false; // false when the line was there already
    std::string error;    // what failed, when !ok
};

// Appends PathLine(target) unless the file has that line, ended as the file's last line is
// (CR LF or LF). The old contents go to the backup first; the new file replaces the old one by
// rename, keeping mode and owner, and a symbolic link is followed to the file it names. A file
// the user may not write is not replaced. On failure the file is left as it was.
ExtendResult ExtendStartupFile(const StartupFile& file, const std::string& target);
// A start-up file larger than this is reported and left alone.
inline constexpr std::uint64_t kMaxStartupFileBytes = 16u << 20;

} // namespace install
