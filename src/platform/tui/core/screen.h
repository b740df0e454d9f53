#pragma once
// The screen as a grid of cells, and the line buffer views draw through.
#include "platform/tui/core/geometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor::tui {

// One character cell: a Unicode character and a DOS attribute byte (background in the high
// nibble, foreground in the low nibble; bit 3 bright foreground, bit 7 bright background).
struct Cell {
    char32_t ch = U' ';
    std::uint8_t attr = 0x07;
    constexpr bool operator==(const Cell&) const = default;
};

class Screen {
  public:
    Screen() = default;
    Screen(int width, int height) { resize(width, height); }

    int width() const { return width_; }
    int height() const { return height_; }
    Rect extent() const { return {0, 0, width_, height_}; }
    // Resizes and clears to blanks in light grey on black.
    void resize(int width, int height);
    void clear(Cell fill = {});

    // Cells outside the screen read as a blank and ignore writes.
    Cell at(int x, int y) const;
    void set(int x, int y, Cell c);
    Cell* row(int y) { return cells_.data() + static_cast<std::size_t>(y) * width_; }
    const Cell* row(int y) const { return cells_.data() + static_cast<std::size_t>(y) * width_; }

    // A row (or part of it) as UTF-8 text, for tests and logs.
    std::string text(int y, int x = 0, int count = -1) const;
    // The first position where the UTF-8 text appears, or {-1, -1}.
    Point find(std::string_view utf8) const;

    bool operator==(const Screen&) const = default;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Cell> cells_;
};

// One line of cells that a view fills and then writes with View::writeLine/writeBuf.
// Texts are CP437; characters go to the cells as the Unicode a text screen shows for them.
class DrawBuffer {
  public:
    explicit DrawBuffer(int width = 256)
        : cells_(static_cast<std::size_t>(width > 0 ? width : 0)) {}

    int width() const { return static_cast<int>(cells_.size()); }
    Cell* data() { return cells_.data(); }
    const Cell* data() const { return cells_.data(); }
    Cell& operator[](int i) { return cells_[static_cast<std::size_t>(i)]; }

    // count copies of the CP437 character c from indent on; attr 0 keeps the attributes.
    void moveChar(int indent, unsigned char c, std::uint8_t attr, int count);
    // A CP437 text; returns the number of cells written.
    int moveStr(int indent, std::string_view text, std::uint8_t attr);
    // A CP437 text with ~x~ marks: outside the marks in the low byte of attrs, inside in the
    // high byte. The tildes take no cell. Returns the number of cells written.
    int moveCStr(int indent, std::string_view text, std::uint16_t attrs);
    // count cells of attribute attr, characters unchanged.
    void putAttribute(int indent, std::uint8_t attr, int count = 1);
    void putChar(int indent, char32_t ch);

  private:
    std::vector<Cell> cells_;
};

// Number of cells a ~x~ marked text takes.
int CStrLen(std::string_view text);

// The shortcut letter of a ~x~ text, upper case, or 0.
unsigned char HotKeyChar(std::string_view name);

} // namespace zor::tui
