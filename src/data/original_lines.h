#pragma once
// The lines of a data file as the user wrote them, for the messages that name a line where
// the reader reads something else (a converted spreadsheet export, a UTF-8 file read as
// CP437). The file's bytes are kept as they are and a line is found again by its number when
// a message needs it: a string for every line would cost far more than the file itself.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

enum class SourceEncoding { Utf8, Cp437, Windows1252 };

// Bytes in that encoding as UTF-8; Windows-1252 bytes that code page leaves undefined as "?".
std::string ToUtf8(std::string_view bytes, SourceEncoding encoding);

class OriginalLines {
  public:
    OriginalLines() = default;
    // Lines end at CR LF, CR or LF.
    OriginalLines(std::string bytes, SourceEncoding encoding);
    // A data file by the readers' rules: a Ctrl-Z ends it; UTF-8 when the whole of it is
    // valid UTF-8, else CP437.
    static OriginalLines AsRead(std::string bytes);
    // The same of a file read only when a line is first asked for (most runs name none), up
    // to limit bytes; a file that cannot be read so names its lines as the reader read them.
    static OriginalLines AsReadLater(std::string path, std::size_t limit);

    // Line n (from 1) in UTF-8; nothing past the last line. Lines asked for in ascending
    // order are found in one pass over the bytes.
    std::optional<std::string> line(int n) const;

    // Why line n was refused before the reader saw it ("empty cell 2"); empty when it was
    // not. The reader names no more than its limit of rejected lines, and only those are
    // kept, however many lines a file refuses.
    void refuse(int n, std::string why);
    std::string refusal(int n) const;

    const std::string& bytes() const { return bytes_; }

  private:
    // Filled at the first line asked for when read later.
    mutable std::string bytes_;
    mutable SourceEncoding encoding_ = SourceEncoding::Utf8;
    std::map<int, std::string> refused_;
    mutable std::string later_; // the file to read at the first line asked for
    std::size_t limit_ = 0;
    mutable int cursorLine_ = 1;
    mutable std::size_t cursorAt_ = 0;
};

} // namespace zor
