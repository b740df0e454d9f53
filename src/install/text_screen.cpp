/*
 * Keeps a grid of character cells in memory and moves a cursor, with wrapping, scrolling and line
 * input, inside a rectangular window of it. Text arrives as UTF-8, is decoded to code points and
 * passes through putChar to setCell, which marks changed cells for the next present(). putAt and
 * putTextAt take screen positions instead and leave the window's cursor alone. readLine relies on
 * the virtual readKey and present, so the same editing serves a terminal and the scripted
 * HeadlessScreen.
 */
#include "install/text_screen.h"

#include <algorithm>

namespace install {

std::u32string Utf8ToUtf32(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A bad or cut-off sequence costs one byte and yields one U+FFFD, so decoding resumes at
        // the very next byte.
        if (extra < 0 || i + extra >= s.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For C3 BC, extra is 1 and the mask 0x1F,
        // leaving 3; then 3 << 6 | 0x3C gives 0xFC, the letter ü.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Every cell starts dirty, so a first present() draws the whole grid.
Screen::Screen(int cols, int rows)
    : dirty_(static_cast<std::size_t>(cols) * rows, true), cols_(cols), rows_(rows),
      cells_(static_cast<std::size_t>(cols) * rows), winX2_(cols), winY2_(rows) {}

void Screen::setCell(int col, int row, Cell c) {
    if (col < 1 || col > cols_ || row < 1 || row > rows_) return;
    std::size_t i = index(col, row);
    if (cells_[i] != c) {
        cells_[i] = c;
        dirty_[i] = true;
    }
}

void Screen::window(int x1, int y1, int x2, int y2) {
    winX1_ = std::clamp(x1, 1, cols_);
    winY1_ = std::clamp(y1, 1, rows_);
    // Clamping the far corner against the near one keeps the window at least one cell in size: on
    // 80x25, window(70, 5, 90, 3) becomes columns 70 to 80 of row 5.
    winX2_ = std::clamp(x2, winX1_, cols_);
    winY2_ = std::clamp(y2, winY1_, rows_);
    curX_ = curY_ = 1;
}

void Screen::clearWindow() {
    for (int r = winY1_; r <= winY2_; ++r)
        for (int c = winX1_; c <= winX2_; ++c)
            setCell(c, r, Cell{U' ', bright_});
    curX_ = curY_ = 1;
}

void Screen::clearToEndOfRow() {
    int width = winX2_ - winX1_ + 1;
    for (int x = std::min(curX_, width + 1); x <= width; ++x)
        setCell(winX1_ + x - 1, winY1_ + curY_ - 1, Cell{U' ', bright_});
}

void Screen::gotoXY(int x, int y) {
    int width = winX2_ - winX1_ + 1, height = winY2_ - winY1_ + 1;
    // A position outside the window is ignored and the cursor stays where it was.
    if (x < 1 || x > width || y < 1 || y > height) return;
    curX_ = x;
    curY_ = y;
}

int Screen::absoluteColumn() const {
    // With a wrap pending, curX_ is one past the width; the cursor is then reported on the last
    // column. In a window of columns 10 to 20, curX_ 12 gives 20.
    return winX1_ + std::min(curX_, winX2_ - winX1_ + 1) - 1;
}

void Screen::scrollWindow() {
    // Goes from the top down, so each row is read before it is overwritten.
    for (int r = winY1_; r < winY2_; ++r)
        for (int c = winX1_; c <= winX2_; ++c)
            setCell(c, r, cell(c, r + 1));
    for (int c = winX1_; c <= winX2_; ++c)
        setCell(c, winY2_, Cell{U' ', bright_});
}

void Screen::newLine() {
    curX_ = 1;
    if (curY_ < winY2_ - winY1_ + 1)
        ++curY_;
    else
        scrollWindow();
}

void Screen::putChar(char32_t ch) {
    int width = winX2_ - winX1_ + 1;
    // The wrap waits for the next character, so filling the bottom right cell does not scroll the
    // window by itself.
    if (curX_ > width) newLine();
    setCell(winX1_ + curX_ - 1, winY1_ + curY_ - 1, Cell{ch, bright_});
    ++curX_;
}

void Screen::write(std::string_view utf8) {
    for (char32_t ch : Utf8ToUtf32(utf8)) {
        if (ch == U'\n')
            newLine();
        else
            putChar(ch);
    }
}

void Screen::writeLine(std::string_view utf8) {
    write(utf8);
    newLine();
}

void Screen::putAt(int col, int row, char32_t ch) {
    setCell(col, row, Cell{ch, bright_});
}

void Screen::putTextAt(int col, int row, std::string_view utf8) {
    for (char32_t ch : Utf8ToUtf32(utf8)) {
        if (col > cols_) break;
        putAt(col++, row, ch);
    }
}

void Screen::backspace() {
    int width = winX2_ - winX1_ + 1;
    // From a pending wrap this steps back onto the last column; from column 1 it goes to the end
    // of the row above, undoing a wrap.
    if (curX_ > 1) {
        --curX_;
    } else if (curY_ > 1) {
        --curY_;
        curX_ = width;
    } else {
        return;
    }
    setCell(winX1_ + curX_ - 1, winY1_ + curY_ - 1, Cell{U' ', bright_});
}

std::string Screen::readLine(std::size_t maxChars) {
    std::u32string line;
    for (;;) {
        present();
        Key k = readKey();
        if (k.kind == Key::Enter) break;
        if (k.kind == Key::Backspace) {
            // An empty line ignores Backspace, which protects the prompt in front of the entry.
            if (!line.empty()) {
                line.pop_back();
                backspace();
            }
            continue;
        }
        // maxChars counts code points, not UTF-8 bytes; further characters are neither stored nor
        // echoed.
        if (k.kind != Key::Char || k.ch < 0x20 || k.ch == 0x7F || line.size() >= maxChars) continue;
        line.push_back(k.ch);
        putChar(k.ch);
    }
    newLine();
    return Utf32ToUtf8(line);
}

// The row must lie in 1 to rows(); cell() does not check it.
std::string Screen::rowText(int row) const {
    std::u32string s;
    for (int c = 1; c <= cols_; ++c)
        s.push_back(cell(c, row).ch);
    while (!s.empty() && s.back() == U' ')
        s.pop_back();
    return Utf32ToUtf8(s);
}

void HeadlessScreen::type(std::u32string_view text) {
    for (char32_t c : text)
        keys.push_back(c == U'\n' ? Key{Key::Enter} : Key::character(c));
}

Key HeadlessScreen::readKey() {
    // A script that runs out throws, where waiting for a key would never end.
    if (keys.empty()) throw OutOfKeys{};
    Key k = keys.front();
    keys.pop_front();
    return k;
}

void HeadlessScreen::waitForKey() {
    if (keys.empty()) throw OutOfKeys{};
}

} // namespace install
