/*
 * Stores the character grid that views are painted into and fills the one-line buffers they
 * compose first. Cell (x, y) lies at y * width_ + x. The buffer's text writers turn CP437 bytes
 * into Unicode and clip at both ends of the line, while text and find turn cells back into UTF-8.
 */
#include "platform/tui/core/screen.h"

#include "common/cp437.h"

#include <cctype>

namespace zor::tui {

void Screen::resize(int width, int height) {
    // A negative size becomes 0, which keeps the product below from turning into a huge unsigned
    // count.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    cells_.assign(static_cast<std::size_t>(width_) * height_, Cell{});
}

void Screen::clear(Cell fill) {
    std::fill(cells_.begin(), cells_.end(), fill);
}

Cell Screen::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return cells_[static_cast<std::size_t>(y) * width_ + x];
}

void Screen::set(int x, int y, Cell c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    cells_[static_cast<std::size_t>(y) * width_ + x] = c;
}

std::string Screen::text(int y, int x, int count) const {
    std::string out;
    if (y < 0 || y >= height_) return out;
    // The end is taken from the unclipped x, so x = -2 with count = 5 yields columns 0 to 2.
    int end = count < 0 ? width_ : std::min(width_, x + count);
    for (int i = std::max(0, x); i < end; ++i)
        AppendUtf8(out, at(i, y).ch);
    return out;
}

Point Screen::find(std::string_view utf8) const {
    for (int y = 0; y < height_; ++y) {
        std::string line = text(y);
        auto pos = line.find(utf8);
        if (pos == std::string::npos) continue;
        // Convert the byte offset back to a column.
        int col = 0;
        // Bytes of the form 10xxxxxx continue a character, so only the others count as a column: a
        // three-byte box character before the match adds 1, not 3.
        for (std::size_t i = 0; i < pos; ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
        return {col, y};
    }
    return {-1, -1};
}

void DrawBuffer::moveChar(int indent, unsigned char c, std::uint8_t attr, int count) {
    char32_t ch = Cp437ToUnicode(c, true);
    for (int i = indent; i < indent + count && i < width(); ++i) {
        if (i < 0) continue;
        // Character 0 leaves the characters alone, so that only the attributes change.
        if (c != 0) cells_[i].ch = ch;
        if (attr != 0) cells_[i].attr = attr;
    }
}

int DrawBuffer::moveStr(int indent, std::string_view text, std::uint8_t attr) {
    int n = 0;
    for (unsigned char c : text) {
        int i = indent + n;
        if (i >= width()) break;
        if (i >= 0) {
            cells_[i].ch = Cp437ToUnicode(c, true);
            if (attr != 0) cells_[i].attr = attr;
        }
        // Characters left of the buffer count too, which keeps the rest in place: "abcd" at indent
        // -2 stores "cd" in cells 0 and 1 and returns 4.
        ++n;
    }
    return n;
}

int DrawBuffer::moveCStr(int indent, std::string_view text, std::uint16_t attrs) {
    bool high = false;
    int n = 0;
    for (unsigned char c : text) {
        if (c == '~') {
            high = !high;
            continue;
        }
        int i = indent + n;
        if (i >= width()) break;
        if (i >= 0) {
            cells_[i].ch = Cp437ToUnicode(c, true);
            // With attrs 0x1F70, "~F~ile" gets 0x1F on the F and 0x70 on "ile". Unlike in moveStr,
            // an attribute of 0 is stored.
            cells_[i].attr = static_cast<std::uint8_t>(high ? attrs >> 8 : attrs & 0xFF);
        }
        ++n;
    }
    return n;
}

void DrawBuffer::putAttribute(int indent, std::uint8_t attr, int count) {
    for (int i = indent; i < indent + count && i < width(); ++i)
        if (i >= 0) cells_[i].attr = attr;
}

void DrawBuffer::putChar(int indent, char32_t ch) {
    if (indent >= 0 && indent < width()) cells_[indent].ch = ch;
}

int CStrLen(std::string_view text) {
    int n = 0;
    for (char c : text)
        if (c != '~') ++n;
    return n;
}

unsigned char HotKeyChar(std::string_view name) {
    auto p = name.find('~');
    if (p == std::string_view::npos || p + 1 >= name.size()) return 0;
    unsigned char c = static_cast<unsigned char>(name[p + 1]);
    // Bytes from 128 up are returned as they are, since toupper depends on the locale and not on
    // CP437.
    return c < 128 ? static_cast<unsigned char>(std::toupper(c)) : c;
}

} // namespace zor::tui
