#pragma once
// A built program placed in a test's directory: it looks for its help and documentation
// beside its own file, so a test puts the program where it puts those files.
#include <filesystem>
#include <string>

namespace zor::test {

// Links (or, across file systems, copies) the program into dir; returns the new path.
inline std::string ProgramCopy(const std::string& program, const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const fs::path target = dir / fs::path(program).filename();
    std::error_code ec;
    fs::remove(target, ec);
    fs::create_hard_link(program, target, ec);
    if (ec) fs::copy_file(program, target, fs::copy_options::overwrite_existing);
    return target.string();
}

} // namespace zor::test
