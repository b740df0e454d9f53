// The reference of the first-screen benchmark: a minimal ncurses program that draws a screen
// dump (every cell's character and colour attribute) as it stands and waits for a key. Linked
// as zor is.
//   reference_screen DUMP
// The dump: width and height as 32-bit numbers, then per cell the character (32 bits) and
// the attribute (8 bits: foreground in the low half, background in the high, PC colours).
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <curses.h>
#include <langinfo.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 0;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    std::uint32_t size[2] = {};
    if (std::fread(size, sizeof size, 1, in) != 1) return 1;
    struct Cell {
        std::uint32_t ch;
        std::uint8_t attr;
    };
    std::vector<Cell> cells(std::size_t(size[0]) * size[1]);
    for (Cell& c : cells)
        if (std::fread(&c.ch, 4, 1, in) != 1 || std::fread(&c.attr, 1, 1, in) != 1) return 1;
    std::fclose(in);

    // The cells are Unicode: without a UTF-8 locale ncurses could not write them, and would
    // write less than zor does, which takes C.UTF-8 then.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    start_color();
    // PC colours to curses colours.
    static const short colours[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    std::vector<bool> ready(256, false);
    for (std::uint32_t y = 0; y < size[1] && int(y) < LINES; ++y)
        for (std::uint32_t x = 0; x < size[0] && int(x) < COLS; ++x) {
            const Cell& c = cells[y * size[0] + x];
            const int fg = c.attr & 15, bg = c.attr >> 4;
            const int pair = bg * 16 + fg;
            if (pair != 0 && pair < COLOR_PAIRS && !ready[std::size_t(pair)]) {
                init_pair(short(pair), short(colours[fg & 7] + (fg & 8)),
                          short(colours[bg & 7] + (bg & 8)));
                ready[std::size_t(pair)] = true;
            }
            wchar_t wc[2] = {wchar_t(c.ch < 32 ? U'?' : c.ch), 0};
            cchar_t cc;
            setcchar(&cc, wc, 0, short(pair < COLOR_PAIRS ? pair : 0), nullptr);
            mvadd_wch(int(y), int(x), &cc);
        }
    refresh();
    getch();
    endwin();
    return 0;
}
