#pragma once
// A temporary directory for a test's files, removed with everything in it at the end, and the
// small file helpers the tests share.
#include <string>
#include <string_view>
#include <vector>

namespace zor::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The full path of a name in the directory.
    std::string file(std::string_view name) const;
    std::string operator/(std::string_view name) const { return file(name); }
    // Writes the bytes as they are and returns the full path.
    std::string write(std::string_view name, std::string_view bytes) const;
    // Puts a tmpfs of the given size ("64k") on the directory, to fill a file system up;
    // false when mounting is refused.
    bool mountTmpfs(const std::string& size);

  private:
    std::string path_;
    bool mounted_ = false;
};

// The bytes of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
// The names in a directory, sorted: what a test expects there, temporary files showing up.
std::vector<std::string> Names(const std::string& dir);

} // namespace zor::test
