#pragma once
// A file of bytes with no name in any directory, gone when the object goes: for a reader that
// opens files by name to read text made in memory (a converted spreadsheet export).
#include <string>
#include <string_view>

namespace zor::sys {

class AnonymousFile {
  public:
    AnonymousFile() = default;
    ~AnonymousFile();
    AnonymousFile(const AnonymousFile&) = delete;
    AnonymousFile& operator=(const AnonymousFile&) = delete;
    // Holds the bytes; false when the system gives no such file or it cannot take them.
    bool create(std::string_view bytes);
    // The name that opens it while it exists (/proc/self/fd/N).
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

} // namespace zor::sys
