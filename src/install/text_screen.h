#pragma once
// The installer's text screen: a grid of cells with an active window, a cursor that writes,
// wraps and scrolls inside that window, and decoded keys. The grid logic lives here; a
// backend only shows the grid and delivers keys (ncurses for the terminal, a script for tests).
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace install {

struct Key {
    enum Kind { Char, Enter, Backspace, Escape, Other };
    Kind kind = Other;
    char32_t ch = 0; // the character of a Char key

    static Key character(char32_t c) { return {Char, c}; }
    bool operator==(const Key&) const = default;
};

struct Cell {
    char32_t ch = U' ';
    bool bright = false;
    bool operator==(const Cell&) const = default;
};

class Screen {
  public:
    Screen(int cols, int rows);
    virtual ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    int cols() const { return cols_; }
    int rows() const { return rows_; }

    // Coordinates are 1-based. window() takes absolute columns and rows (inclusive), clamped
    // to the screen; the cursor moves to the window's top left.
    void window(int x1, int y1, int x2, int y2);
    void fullWindow() { window(1, 1, cols_, rows_); }
    void clearWindow();
    void clearToEndOfRow();
    // Cursor position inside the active window.
    void gotoXY(int x, int y);
    int whereX() const { return curX_; }
    int whereY() const { return curY_; }
    // The cursor on the screen, 1-based.
    int absoluteColumn() const;
    int absoluteRow() const { return winY1_ + curY_ - 1; }
    // Text is UTF-8; it wraps at the window's right edge and scrolls the window at its bottom.
    void write(std::string_view utf8);
    void writeLine(std::string_view utf8 = {});
    void setBright(bool on) { bright_ = on; }
    // Puts one character at an absolute position: no wrap, no scroll, the cursor stays.
    void putAt(int col, int row, char32_t ch);
    // Text from an absolute position, cut at the right edge of the screen.
    void putTextAt(int col, int row, std::string_view utf8);

    // Reads a line with echo at the cursor: characters, Backspace, Enter ends. Returns UTF-8.
    std::string readLine(std::size_t maxChars = 4096);

    // Takes the next key from the keyboard.
    virtual Key readKey() = 0;
    // Blocks until a key is pressed, leaving it to be read.
    virtual void waitForKey() = 0;
    // Shows the grid (the terminal backend draws the changed cells).
    virtual void present() {}

    const Cell& cell(int col, int row) const { return cells_[index(col, row)]; }
    // A row as UTF-8, trailing blanks removed.
    std::string rowText(int row) const;

  protected:
    std::size_t index(int col, int row) const {
        return static_cast<std::size_t>(row - 1) * cols_ + (col - 1);
    }
    void setCell(int col, int row, Cell c);
    // Marks cells changed since the last present(); backends clear it.
    std::vector<bool> dirty_;

  private:
    void newLine();
    void putChar(char32_t ch);
    void scrollWindow();
    void backspace();

    int cols_, rows_;
    std::vector<Cell> cells_;
    int winX1_ = 1, winY1_ = 1, winX2_, winY2_;
    int curX_ = 1, curY_ = 1; // curX_ may be width + 1: the wrap happens at the next character
    bool bright_ = false;
};

// A screen without a terminal: keys come from a script, the grid is read back by tests.
class HeadlessScreen : public Screen {
  public:
    struct OutOfKeys {};
    HeadlessScreen(int cols = 80, int rows = 25) : Screen(cols, rows) {}
    void type(std::u32string_view text); // each character one key, '\n' is Enter
    void press(Key k) { keys.push_back(k); }
    Key readKey() override;
    void waitForKey() override;
    std::deque<Key> keys;
};

std::u32string Utf8ToUtf32(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);

} // namespace install
