#pragma once
// The editor's text: lines of bytes in the encoding the file was read with (UTF-8 or CP437),
// the line-end style to write back, and an undo history.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

enum class TextEncoding { Utf8, Cp437 };
enum class LineEnd { Lf, CrLf, Cr };

struct TextPos {
    std::size_t line = 0;
    std::size_t offset = 0; // byte offset in the line
    auto operator<=>(const TextPos&) const = default;
};

struct SearchOptions {
    bool caseSensitive = false;
    bool wholeWords = false;
};

class EditBuffer {
  public:
    EditBuffer();

    // Splits file bytes into lines (CR LF, CR and LF all end a line); the encoding is UTF-8
    // when the bytes are valid UTF-8, else CP437; the line end is that of the first line.
    static EditBuffer FromBytes(std::string_view bytes);
    // The file bytes: every line keeps the end it was read with, new lines get lineEnd.
    std::string toBytes() const;

    TextEncoding encoding = TextEncoding::Utf8;
    LineEnd lineEnd = LineEnd::Lf;

    std::size_t lineCount() const { return lines_.size(); }
    const std::string& line(std::size_t i) const { return lines_[i]; }
    TextPos end() const { return {lines_.size() - 1, lines_.back().size()}; }
    TextPos clamp(TextPos p) const;

    // Editing; text may hold '\n'. Both record undo steps; a new group starts a step that
    // one undo takes back as a whole.
    TextPos insert(TextPos at, std::string_view text);
    std::string erase(TextPos from, TextPos to);
    std::string text(TextPos from, TextPos to) const;
    void beginUndoGroup() { ++group_; }

    // Takes back the last group of changes; false when there is none. The cursor goes to
    // where the change was.
    bool undo(TextPos& cursor);
    bool canUndo() const { return !undo_.empty(); }
    void clearUndo() { undo_.clear(); }

    bool modified = false;

    // Character steps (a UTF-8 sequence is one character); they cross line ends.
    TextPos next(TextPos p) const;
    TextPos prev(TextPos p) const;
    TextPos wordRight(TextPos p) const;
    TextPos wordLeft(TextPos p) const;

    // Screen columns: tabs stop every 8 columns.
    static constexpr std::size_t kTabSize = 8;
    std::size_t column(TextPos p) const;
    // The position whose character covers the column (or the line's end).
    TextPos atColumn(std::size_t line, std::size_t column) const;
    std::size_t lineWidth(std::size_t line) const { return column({line, lines_[line].size()}); }

    // The next occurrence at or after from, within one line.
    bool find(std::string_view what, TextPos from, SearchOptions options, TextPos& start,
              TextPos& stop) const;

    // Decodes the character at an offset: its code point (CP437 mapped to Unicode) and
    // its length in bytes.
    char32_t charAt(const std::string& line, std::size_t offset, std::size_t& length) const;
    // A typed character in the buffer's encoding ("" when CP437 has no such character).
    std::string encode(char32_t cp) const;

  private:
    struct UndoStep {
        bool inserted; // true: text was inserted at from; false: erased from there
        TextPos from;
        std::string text;
        std::uint64_t group;
        std::vector<LineEnd> ends; // erased: the ends of the line breaks in text
    };
    TextPos endOf(TextPos from, std::string_view text) const;
    // ends: the ends of the line breaks in text; missing ones are lineEnd.
    TextPos rawInsert(TextPos at, std::string_view text, const std::vector<LineEnd>& ends = {});
    std::string rawErase(TextPos from, TextPos to, std::vector<LineEnd>* ends = nullptr);
    void record(bool inserted, TextPos from, std::string_view text, std::vector<LineEnd> ends = {});

    std::vector<std::string> lines_;
    std::vector<LineEnd> ends_; // ends_[i]: how line i ends; the last line has none
    std::vector<UndoStep> undo_;
    std::uint64_t group_ = 1;
    static constexpr std::size_t kUndoLimit = 10000;
};

} // namespace zor
