#pragma once
// A temporary directory for a test's files, removed with everything in it at the end.
#include <string>
#include <string_view>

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
    // Writes the bytes as they are and returns the full path.
    std::string write(std::string_view name, std::string_view bytes) const;
    // The bytes of a file ("" when it cannot be read).
    static std::string read(const std::string& path);

  private:
    std::string path_;
};

} // namespace zor::test
