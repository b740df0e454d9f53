#include "install/terminal.h"

#include "platform/os/terminal_hangup.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

namespace install {
namespace {

int PutToStdout(int c) {
    return std::putchar(c);
}

void Emit(const char* cap) {
    if (cap && cap != reinterpret_cast<const char*>(-1)) tputs(cap, 1, PutToStdout);
}

} // namespace

TerminalScreen* TerminalScreen::Open(std::string& why) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        why = "zor-install braucht ein Terminal.";
        return nullptr;
    }
    // An unknown terminal, or one without cursor addressing (TERM=dumb), on which nothing of
    // the screen would be seen. setupterm, unlike newterm, keeps nothing of an unknown one.
    int error = 0;
    bool usable = setupterm(nullptr, STDOUT_FILENO, &error) == OK;
    if (usable) {
        usable = cursor_address != nullptr;
        del_curterm(cur_term);
    }
    SCREEN* sp = usable ? newterm(nullptr, stdout, stdin) : nullptr;
    if (!sp) {
        why = "zor-install kann dieses Terminal nicht bedienen (TERM).";
        return nullptr;
    }
    set_term(sp);
    // Stay in the normal screen. ncurses has already asked for the alternate screen and
    // would leave it at the end: empty the two capability strings, let the pending output
    // go, and switch back at once.
    std::string leave;
    for (const char* cap : {"smcup", "rmcup"}) {
        char* s = tigetstr(cap);
        if (!s || s == reinterpret_cast<char*>(-1)) continue;
        if (cap[0] == 'r') leave = s;
        s[0] = '\0';
    }
    wrefresh(stdscr);
    if (!leave.empty()) Emit(leave.c_str());
    fflush(stdout);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(25);
    typeahead(-1);
    curs_set(1);
    if (COLS < 80 || LINES < 24) {
        endwin();
        why = "zor-install braucht ein Terminal mit mindestens 80 Spalten und 24 Zeilen.";
        return nullptr;
    }
    clearok(curscr, TRUE);
    return new TerminalScreen(COLS, LINES);
}

std::string TerminalScreen::RestoreBytes() {
    std::string s;
    auto add = [&](const char* cap) {
        if (cap && cap != reinterpret_cast<const char*>(-1)) s += cap;
    };
    add(exit_attribute_mode);
    add(cursor_normal);
    add(keypad_local);
    if (cursor_address) add(tiparm(cursor_address, LINES - 1, 0));
    s += "\r\n";
    return s;
}

void TerminalScreen::Close(int cursorRow) {
    present();
    endwin();
    if (cursorRow > 0 && cursor_address) {
        Emit(tiparm(cursor_address, std::min(cursorRow, rows()) - 1, 0));
    }
    fflush(stdout);
}

void TerminalScreen::present() {
    for (int row = 1; row <= rows(); ++row) {
        for (int col = 1; col <= cols(); ++col) {
            std::size_t i = index(col, row);
            if (!dirty_[i]) continue;
            dirty_[i] = false;
            const Cell& c = cell(col, row);
            wchar_t text[2] = {static_cast<wchar_t>(c.ch), 0};
            cchar_t cc;
            setcchar(&cc, text, c.bright ? A_BOLD : A_NORMAL, 0, nullptr);
            // The bottom right cell reports an error but is drawn.
            mvwadd_wch(stdscr, row - 1, col - 1, &cc);
        }
    }
    wmove(stdscr, absoluteRow() - 1, absoluteColumn() - 1);
    wrefresh(stdscr);
}

Key TerminalScreen::decode() {
    for (;;) {
        wint_t ch = 0;
        wtimeout(stdscr, -1);
        int r = wget_wch(stdscr, &ch);
        if (r == ERR) {
            // A signal interrupted the read, or the terminal has gone without a hang-up.
            if (hangUp_.emptyRead(STDIN_FILENO)) zor::sys::EndAsHungUp();
            continue;
        }
        hangUp_.reset();
        if (r == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                clearok(curscr, TRUE);
                std::fill(dirty_.begin(), dirty_.end(), true);
                present();
                continue;
            }
            if (ch == KEY_ENTER) return Key{Key::Enter};
            if (ch == KEY_BACKSPACE) return Key{Key::Backspace};
            return Key{Key::Other};
        }
        if (ch == L'\r' || ch == L'\n') return Key{Key::Enter};
        if (ch == 127 || ch == 8) return Key{Key::Backspace};
        if (ch == 27) {
            // Escape alone, or the start of a sequence ncurses did not know, or Alt+key.
            wtimeout(stdscr, 10);
            wint_t next = 0;
            int r2 = wget_wch(stdscr, &next);
            if (r2 == ERR) return Key{Key::Escape};
            if (r2 == OK && (next == L'[' || next == L'O')) {
                bool csi = next == L'[';
                wtimeout(stdscr, 25);
                wint_t more = 0;
                while (wget_wch(stdscr, &more) == OK) {
                    if (!csi || (more >= 0x40 && more <= 0x7E)) break;
                }
            }
            return Key{Key::Other};
        }
        if (ch < 0x20) return Key{Key::Other};
        return Key::character(static_cast<char32_t>(ch));
    }
}

Key TerminalScreen::readKey() {
    present();
    if (!pending_.empty()) {
        Key k = pending_.front();
        pending_.pop_front();
        return k;
    }
    return decode();
}

void TerminalScreen::waitForKey() {
    present();
    if (!pending_.empty()) return;
    // Only look: the key stays in the terminal for whoever reads next.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

} // namespace install
