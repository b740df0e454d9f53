#include "platform/tui/backends/curses_backend.h"

#include "common/cp437.h"
#include "platform/os/atomic_file.h"
#include "platform/os/terminal_hangup.h"
#include "platform/sys/terminal_graphics.h"
#include "platform/sys/terminal_keys.h"
#include "platform/tui/backends/terminal_description.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <deque>
#include <langinfo.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace zor::tui {
namespace {

// Terminal state for the emergency restore; written before ncurses takes the terminal.
volatile sig_atomic_t gTtyFd = -1;
// Holds usable settings only once gHaveTermios is 1.
struct termios gSavedTermios;
volatile sig_atomic_t gHaveTermios = 0;
// While a picture is shown: the bytes that remove it, for the emergency restore.
char gPictureRemoval[256];
// Counts the bytes in use in gPictureRemoval, which has no terminating zero.
volatile sig_atomic_t gPictureRemovalLength = 0;
volatile sig_atomic_t gInPicture = 0;

// Mouse drag reports (1002), metaSendsEscape (1036): ncurses sets neither.
constexpr char kEnterModes[] = "\033[?1036h\033[?1002h";
constexpr char kLeaveModes[] = "\033[?1002l\033[?1036l";
// Turns off drag reports alone; metaSendsEscape stays on while a picture is shown.
constexpr char kMouseOff[] = "\033[?1002l";
constexpr char kClearScreen[] = "\033[H\033[2J";
constexpr mmask_t kMouseMask = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED |
                               BUTTON1_DOUBLE_CLICKED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                               REPORT_MOUSE_POSITION;
// What puts the terminal back after a signal: built from its description while ncurses has
// it, written with one write() by the handler. Mouse reports and metaSendsEscape first, then
// meta mode, keypad mode, attributes and colours, the cursor and the normal screen.
char gRestore[512];
volatile sig_atomic_t gRestoreLength = 0;
constexpr char kMouseAndMetaOff[] = "\033[?1002l\033[?1006l\033[?1000l\033[?1036l";
// Used when the assembled bytes do not fit gRestore, or when none have been assembled yet.
constexpr char kRestoreFallback[] =
    "\033[?1002l\033[?1006l\033[?1000l\033[?1036l\033[?1l\033>\033[0m\033[39;49m\033[?25h"
    "\033[?1049l\r\n";

// Key codes of our own for sequences the terminal description may lack.
constexpr int kKeyCtrlLeft = KEY_MAX + 1;
constexpr int kKeyCtrlRight = KEY_MAX + 2;
constexpr int kKeyCtrlHome = KEY_MAX + 3;
constexpr int kKeyCtrlEnd = KEY_MAX + 4;
constexpr int kKeyShiftUp = KEY_MAX + 5;
constexpr int kKeyShiftDown = KEY_MAX + 6;
constexpr int kKeyCtrlPgUp = KEY_MAX + 7;
constexpr int kKeyCtrlPgDn = KEY_MAX + 8;
constexpr int kKeyCtrlShiftLeft = KEY_MAX + 9;
constexpr int kKeyCtrlShiftRight = KEY_MAX + 10;
constexpr int kKeyCtrlShiftHome = KEY_MAX + 11;
constexpr int kKeyCtrlShiftEnd = KEY_MAX + 12;

// How long the rest of an escape sequence may take to arrive.
constexpr int kEscapeDelayMs = 25;
// Answers to the terminal's questions that are overdue may still arrive this long after.
constexpr std::chrono::seconds kLateRepliesFor{10};

// The key of a control sequence that the terminal description did not know: a curses key
// code (arrows, Home/End in their CSI, SS3 and "~" forms, function keys, with xterm's
// modifiers) or, for the keypad's operators, point, digits and Enter in application mode,
// the character. 0 and no character: no key (mouse reports, answers, unknown keys).
int SequenceKey(const sys::TerminalSequence& s, char& character) {
    character = 0;
    if (s.intermediates == "[") // the Linux console's F1..F5
        return s.final >= 'A' && s.final <= 'E' ? KEY_F(s.final - 'A' + 1) : 0;
    if (!s.intermediates.empty()) return 0;
    if (s.introducer == 'O') {
        static constexpr std::string_view kKeypad = "o/j*m-k+l,n.X=";
        for (std::size_t i = 0; i + 1 < kKeypad.size(); i += 2)
            if (s.final == kKeypad[i]) {
                character = kKeypad[i + 1];
                return 0;
            }
        if (s.final >= 'p' && s.final <= 'y') {
            character = char('0' + (s.final - 'p'));
            return 0;
        }
        if (s.final == 'M') {
            character = '\r';
            return 0;
        }
    }
    const auto first = s.parameter(0);
    if (!first) return 0; // a private marker: a mouse report or an answer
    const int modifiers = std::max(s.parameter(1).value_or(1), 1) - 1;
    const bool shift = modifiers & 1, ctrl = modifiers & 4, alt = modifiers & 2;
    enum Base { None, Up, Down, Right, Left, Home, End, PgUp, PgDn, Ins, Del, Fn };
    Base base = None;
    int fn = 0;
    switch (s.final) {
    case 'A':
        base = Up;
        break;
    case 'B':
        base = Down;
        break;
    case 'C':
        base = Right;
        break;
    case 'D':
        base = Left;
        break;
    case 'H':
        base = Home;
        break;
    case 'F':
        base = End;
        break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        base = Fn;
        fn = s.final - 'P' + 1;
        break;
    case 'Z':
        return s.introducer == '[' ? KEY_BTAB : 0;
    case '~': {
        if (s.introducer != '[') return 0;
        static constexpr Base kTilde[] = {None, Home, Ins, Del,  End,  PgUp,
                                          PgDn, Home, End, None, None, None};
        if (*first >= 1 && *first <= 8) {
            base = kTilde[*first];
        } else if (*first >= 11 && *first <= 24 && *first != 16 && *first != 22) {
            static constexpr int kNumber[] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12};
            base = Fn;
            fn = kNumber[*first - 11];
        }
        break;
    }
    default:
        break;
    }
    // A combination the program has no key for is no key, as where ncurses knows it.
    if (modifiers > 7 || (alt && base != Fn) || (base == Fn && fn > 10 && modifiers != 0) ||
        (base == Fn && shift + ctrl + alt > 1) ||
        ((base == Up || base == Down || base == Ins || base == Del) && ctrl) ||
        ((base == PgUp || base == PgDn) && ctrl && shift))
        return 0;
    switch (base) {
    case None:
        return 0;
    case Up:
        return shift ? kKeyShiftUp : KEY_UP;
    case Down:
        return shift ? kKeyShiftDown : KEY_DOWN;
    case Right:
        return ctrl ? (shift ? kKeyCtrlShiftRight : kKeyCtrlRight) : shift ? KEY_SRIGHT : KEY_RIGHT;
    case Left:
        return ctrl ? (shift ? kKeyCtrlShiftLeft : kKeyCtrlLeft) : shift ? KEY_SLEFT : KEY_LEFT;
    case Home:
        return ctrl ? (shift ? kKeyCtrlShiftHome : kKeyCtrlHome) : shift ? KEY_SHOME : KEY_HOME;
    case End:
        return ctrl ? (shift ? kKeyCtrlShiftEnd : kKeyCtrlEnd) : shift ? KEY_SEND : KEY_END;
    case PgUp:
        return ctrl ? kKeyCtrlPgUp : shift ? KEY_SPREVIOUS : KEY_PPAGE;
    case PgDn:
        return ctrl ? kKeyCtrlPgDn : shift ? KEY_SNEXT : KEY_NPAGE;
    case Ins:
        return shift ? KEY_SIC : KEY_IC;
    case Del:
        return shift ? KEY_SDC : KEY_DC;
    case Fn:
        if (fn > 10) return KEY_F(fn);
        if (alt) return KEY_F(fn + 48);
        if (ctrl) return KEY_F(fn + 24);
        if (shift) return KEY_F(fn + 12);
        return KEY_F(fn);
    }
    return 0;
}

// DOS colour number to curses colour number.
constexpr short kDosToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The capability's string as the terminal takes it (its padding "$<5>" dropped), or the
// fallback.
std::string Capability(const char* name, const char* fallback) {
    const char* cap = tigetstr(name);
    // tigetstr returns null for an absent capability and -1 for a name that is no string
    // capability.
    if (!cap || cap == reinterpret_cast<const char*>(-1)) return fallback;
    std::string out;
    for (const char* p = cap; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            if (const char* end = std::strchr(p, '>')) {
                // p lands on the '>' and the loop's increment steps past it. A "$<" that is never
                // closed is copied as plain text.
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// Looks up the capabilities ahead of time, because neither tigetstr nor std::string may be used in
// a signal handler. It has to run after newterm(), which loads the description that tigetstr
// reads.
void PrepareRestore() {
    std::string bytes = kMouseAndMetaOff;
    // With an empty fallback, a capability the terminal lacks is simply left out.
    bytes += Capability("rmm", "");
    bytes += Capability("rmkx", "");
    bytes += Capability("sgr0", "\033[0m");
    bytes += Capability("op", "");
    bytes += Capability("cnorm", "\033[?25h");
    bytes += Capability("rmcup", "");
    bytes += "\r\n";
    // Replaced as a whole, since a cut could fall in the middle of an escape sequence.
    if (bytes.size() > sizeof gRestore) bytes = kRestoreFallback;
    // The length is zero during the copy and set after it, so that a handler running in between
    // takes the fallback.
    gRestoreLength = 0;
    std::memcpy(gRestore, bytes.data(), bytes.size());
    gRestoreLength = static_cast<sig_atomic_t>(bytes.size());
}

} // namespace

struct CursesBackend::Impl {
    SCREEN* scr = nullptr;
    std::FILE* out = nullptr;
    std::FILE* in = nullptr;
    Screen shadow; // what the terminal shows
    bool full = true;
    int colors = 0;
    bool sixteen = false;
    bool linuxConsole = false;
    std::vector<bool> pairReady;
    std::deque<Event> queued;
    std::uint8_t held = 0; // mouse buttons down
    sys::HangUpWatch hangUp;
    int cursorMode = -1;
    // The rest of an escape sequence the terminal description does not know, and the
    // terminal's late answers, read whole: never an Escape or Alt key of their own.
    sys::TerminalKeyDecoder decoder{std::chrono::milliseconds(kEscapeDelayMs)};

    // The stream is flushed first, because a direct write to the descriptor would overtake
    // whatever it still buffers.
    void writeModes(const char* s) {
        std::fflush(out);
        sys::WriteAll(fileno(out), s, std::strlen(s));
    }

    // Splits a DOS attribute into a pair number and extra curses attributes. 0x1F is foreground 15
    // on background 1: with 16 colours that is pair 1 * 16 + 15 = 31, with 8 colours pair 1 * 8 +
    // 7 = 15 plus A_BOLD.
    int pairFor(std::uint8_t attr, attr_t& extra) {
        extra = 0;
        int fg = attr & 0x0F;
        int bg = (attr >> 4) & 0x0F;
        if (colors == 0) {
            // No colours: light backgrounds become reverse video, bright text bold.
            if (bg & 0x07) extra |= A_REVERSE;
            if (fg & 0x08) extra |= A_BOLD;
            return 0;
        }
        int n = sixteen ? 16 : 8;
        // With 8 colours the foreground's brightness bit survives as bold; the background's is
        // lost in the modulo below.
        if (!sixteen && (fg & 8)) extra |= A_BOLD;
        fg %= n;
        bg %= n;
        // The low three bits are translated and the brightness bit is added back: DOS 9, light
        // blue, becomes COLOR_BLUE + 8 = 12.
        short cf = static_cast<short>(kDosToCurses[fg & 7] + (fg & 8));
        short cb = static_cast<short>(kDosToCurses[bg & 7] + (bg & 8));
        // Pair 0 is fixed to light grey on black (assume_default_colors), so that
        // combination takes it and black on black takes its number: all n*n fit.
        int pair = bg * n + fg;
        if (pair == 7)
            pair = 0;
        else if (pair == 0)
            pair = 7;
        if (pair == 0) return 0;
        // A terminal with too few pairs shows such a cell in the default colours.
        if (pair >= COLOR_PAIRS) return 0;
        if (pair >= static_cast<int>(pairReady.size()))
            pairReady.resize(static_cast<std::size_t>(pair) + 1, false);
        if (!pairReady[static_cast<std::size_t>(pair)]) {
            init_pair(static_cast<short>(pair), cf, cb);
            pairReady[static_cast<std::size_t>(pair)] = true;
        }
        return pair;
    }

    // Function keys follow xterm's blocks of twelve: Shift starts at KEY_F(13), Ctrl at KEY_F(25),
    // Alt at KEY_F(49). functionKey() takes the same blocks apart, so the two must change
    // together.
    void defineKeys() {
        struct Seq {
            const char* s;
            int code;
        };
        // xterm's modified keys, for terminal descriptions (screen) that lack them.
        static const Seq kSeqs[] = {
            {"\033[1;2P", KEY_F(13)},         {"\033[1;2Q", KEY_F(14)},
            {"\033[1;2R", KEY_F(15)},         {"\033[1;2S", KEY_F(16)},
            {"\033[15;2~", KEY_F(17)},        {"\033[17;2~", KEY_F(18)},
            {"\033[18;2~", KEY_F(19)},        {"\033[19;2~", KEY_F(20)},
            {"\033[20;2~", KEY_F(21)},        {"\033[21;2~", KEY_F(22)},
            {"\033[1;5P", KEY_F(25)},         {"\033[1;5Q", KEY_F(26)},
            {"\033[1;5R", KEY_F(27)},         {"\033[1;5S", KEY_F(28)},
            {"\033[15;5~", KEY_F(29)},        {"\033[17;5~", KEY_F(30)},
            {"\033[18;5~", KEY_F(31)},        {"\033[19;5~", KEY_F(32)},
            {"\033[20;5~", KEY_F(33)},        {"\033[21;5~", KEY_F(34)},
            {"\033[1;3P", KEY_F(49)},         {"\033[1;3Q", KEY_F(50)},
            {"\033[1;3R", KEY_F(51)},         {"\033[1;3S", KEY_F(52)},
            {"\033[15;3~", KEY_F(53)},        {"\033[17;3~", KEY_F(54)},
            {"\033[18;3~", KEY_F(55)},        {"\033[19;3~", KEY_F(56)},
            {"\033[20;3~", KEY_F(57)},        {"\033[21;3~", KEY_F(58)},
            {"\033[1;2A", kKeyShiftUp},       {"\033[1;2B", kKeyShiftDown},
            {"\033[1;2C", KEY_SRIGHT},        {"\033[1;2D", KEY_SLEFT},
            {"\033[1;2H", KEY_SHOME},         {"\033[1;2F", KEY_SEND},
            {"\033[1;5C", kKeyCtrlRight},     {"\033[1;5D", kKeyCtrlLeft},
            {"\033[1;5H", kKeyCtrlHome},      {"\033[1;5F", kKeyCtrlEnd},
            {"\033[5;5~", kKeyCtrlPgUp},      {"\033[6;5~", kKeyCtrlPgDn},
            {"\033[5;2~", KEY_SPREVIOUS},     {"\033[6;2~", KEY_SNEXT},
            {"\033[1;6D", kKeyCtrlShiftLeft}, {"\033[1;6C", kKeyCtrlShiftRight},
            {"\033[1;6H", kKeyCtrlShiftHome}, {"\033[1;6F", kKeyCtrlShiftEnd},
        };
        // A result of 0 means the sequence is unbound. A binding from the terminal description is
        // kept, and a sequence that conflicts with a longer one (a negative result) is left alone.
        for (const Seq& q : kSeqs)
            if (key_defined(q.s) == 0) define_key(q.s, q.code);
    }

    // The event of a curses function key code, or false.
    bool functionKey(int k, Event& e) {
        // The event is written only on a match, so a false return leaves it untouched.
        auto key = [&](KeyCode c, std::uint8_t shift = 0) {
            e = Event::key(c, shift);
            return true;
        };
        if (k >= KEY_F(1) && k <= KEY_F(63)) {
            int n = k - KEY_F(0);
            // Tested before the general ranges, which overlap it: KEY_F(13) is Shift+F3 on the
            // console but Shift+F1 elsewhere.
            if (linuxConsole && n >= 11 && n <= 20)
                return key(kbShiftF(n - 10), kbShift); // the console's Shift+F1..F10
            if (n <= 10) return key(kbF(n));
            if (n == 11) return key(kbF11);
            if (n == 12) return key(kbF12);
            if (n >= 13 && n <= 22) return key(kbShiftF(n - 12), kbShift);
            // KEY_F(25) gives 25 - 24 = 1, Ctrl+F1. Numbers between the blocks, such as 23 and 24,
            // end at the false below.
            if (n >= 25 && n <= 34) return key(kbCtrlF(n - 24), kbCtrlShift);
            if (n >= 49 && n <= 58) return key(kbAltF(n - 48), kbAltShift);
            return false;
        }
        switch (k) {
        case KEY_UP:
            return key(kbUp);
        case KEY_DOWN:
            return key(kbDown);
        case KEY_LEFT:
            return key(kbLeft);
        case KEY_RIGHT:
            return key(kbRight);
        case KEY_HOME:
            return key(kbHome);
        case KEY_END:
            return key(kbEnd);
        case KEY_PPAGE:
            return key(kbPgUp);
        case KEY_NPAGE:
            return key(kbPgDn);
        case KEY_IC:
            return key(kbIns);
        case KEY_DC:
            return key(kbDel);
        case KEY_BACKSPACE:
            return key(kbBack);
        case KEY_ENTER:
            return key(kbEnter);
        case KEY_BTAB:
            return key(kbShiftTab, kbShift);
        // The scroll keys KEY_SR and KEY_SF are what many terminal descriptions name for Shift+Up
        // and Shift+Down.
        case KEY_SR:
        case kKeyShiftUp:
            return key(kbUp, kbShift);
        case KEY_SF:
        case kKeyShiftDown:
            return key(kbDown, kbShift);
        case KEY_SLEFT:
            return key(kbLeft, kbShift);
        case KEY_SRIGHT:
            return key(kbRight, kbShift);
        case KEY_SHOME:
            return key(kbHome, kbShift);
        case KEY_SEND:
            return key(kbEnd, kbShift);
        case KEY_SIC:
            return key(kbIns, kbShift);
        case KEY_SDC:
            return key(kbDel, kbShift);
        case kKeyCtrlLeft:
            return key(kbCtrlLeft, kbCtrlShift);
        case kKeyCtrlRight:
            return key(kbCtrlRight, kbCtrlShift);
        case kKeyCtrlHome:
            return key(kbCtrlHome, kbCtrlShift);
        case kKeyCtrlEnd:
            return key(kbCtrlEnd, kbCtrlShift);
        case kKeyCtrlPgUp:
            return key(kbCtrlPgUp, kbCtrlShift);
        case kKeyCtrlPgDn:
            return key(kbCtrlPgDn, kbCtrlShift);
        case KEY_SPREVIOUS:
            return key(kbPgUp, kbShift);
        case KEY_SNEXT:
            return key(kbPgDn, kbShift);
        // Shift with Ctrl selects by word and to the start or end of a text.
        case kKeyCtrlShiftLeft:
            return key(kbCtrlLeft, kbCtrlShift | kbShift);
        case kKeyCtrlShiftRight:
            return key(kbCtrlRight, kbCtrlShift | kbShift);
        case kKeyCtrlShiftHome:
            return key(kbCtrlHome, kbCtrlShift | kbShift);
        case kKeyCtrlShiftEnd:
            return key(kbCtrlEnd, kbCtrlShift | kbShift);
        default:
            break;
        }
        // Where the terminal description has them, they come with codes of its own.
        if (const char* name = keyname(k)) {
            struct Named {
                const char* name;
                KeyCode code;
                std::uint8_t shift;
            };
            static const Named kNamed[] = {
                {"kPRV5", kbCtrlPgUp, kbCtrlShift},
                {"kNXT5", kbCtrlPgDn, kbCtrlShift},
                {"kLFT5", kbCtrlLeft, kbCtrlShift},
                {"kRIT5", kbCtrlRight, kbCtrlShift},
                {"kHOM5", kbCtrlHome, kbCtrlShift},
                {"kEND5", kbCtrlEnd, kbCtrlShift},
                {"kLFT6", kbCtrlLeft, kbCtrlShift | kbShift},
                {"kRIT6", kbCtrlRight, kbCtrlShift | kbShift},
                {"kHOM6", kbCtrlHome, kbCtrlShift | kbShift},
                {"kEND6", kbCtrlEnd, kbCtrlShift | kbShift},
            };
            for (const Named& n : kNamed)
                if (std::strcmp(name, n.name) == 0) return key(n.code, n.shift);
        }
        return false;
    }

    // The single codes are handled first because 8, 9, 10 and 13 also lie in 1..26, the range that
    // becomes Ctrl with a letter: 3 gives 'A' + 2, Ctrl+C.
    Event charKey(wint_t ch) {
        switch (ch) {
        case 9:
            return Event::key(kbTab);
        case 13:
        case 10:
            return Event::key(kbEnter);
        case 8:
        case 127:
            return Event::key(kbBack);
        case 27:
            return Event::key(kbEsc);
        default:
            break;
        }
        if (ch >= 1 && ch <= 26)
            return Event::key(CtrlKey(static_cast<char>('A' + ch - 1)), kbCtrlShift);
        // The key code carries the CP437 byte, not the code point: U+00E9 is 0x82 in CP437.
        unsigned char c = UnicodeToCp437(static_cast<char32_t>(ch));
        return Event::key(static_cast<KeyCode>(c));
    }

    // Empties the curses mouse queue in one go and replays it oldest first. One report can have
    // several bits set and so yield several events.
    void readMouse() {
        MEVENT m;
        std::vector<MEVENT> got;
        while (getmouse(&m) == OK)
            got.push_back(m);
        // getmouse hands out the newest first.
        for (auto it = got.rbegin(); it != got.rend(); ++it) {
            Point p{it->x, it->y};
            mmask_t b = it->bstate;
            auto push = [&](std::uint16_t what, std::uint8_t buttons, bool dbl = false) {
                Event e = Event::mouseEvent(what, p, buttons, dbl);
                queued.push_back(e);
            };
            if (b & BUTTON1_PRESSED) {
                held |= mbLeftButton;
                push(evMouseDown, mbLeftButton);
            }
            if (b & BUTTON3_PRESSED) {
                held |= mbRightButton;
                push(evMouseDown, mbRightButton);
            }
            // A click already joined by curses is a single report, so it is split into a down and
            // an up. held stays as it is, since the button is no longer down.
            if (b & (BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED)) {
                push(evMouseDown, mbLeftButton, (b & BUTTON1_DOUBLE_CLICKED) != 0);
                push(evMouseUp, 0);
            }
            if (b & BUTTON1_RELEASED) {
                // Updated before the event is queued, so the up event carries the buttons still
                // down: left released while right is held sends mbRightButton.
                held &= static_cast<std::uint8_t>(~mbLeftButton);
                push(evMouseUp, held);
            }
            if (b & BUTTON3_RELEASED) {
                held &= static_cast<std::uint8_t>(~mbRightButton);
                push(evMouseUp, held);
            }
            // Only pure motion becomes a move; a report with a press or release has already
            // produced its event above.
            if ((b & REPORT_MOUSE_POSITION) &&
                !(b & (BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED)))
                push(evMouseMove, held);
        }
    }

    enum class Read { Key, None, Timeout };

    // After an ESC that ncurses did not match: Alt with a key, the Escape key, or a
    // sequence read whole.
    Read escape(Event& event, int leftMs) {
        using Clock = sys::TerminalKeyDecoder::Clock;
        wtimeout(stdscr, 0);
        wint_t next;
        const int r = wget_wch(stdscr, &next);
        if (r == ERR) {
            // ncurses has waited for a sequence's rest already and nothing came; only an
            // answer's ESC may come alone, and is waited for a little longer.
            if (!decoder.expectingReplies(Clock::now())) {
                event = Event::key(kbEsc);
                return Read::Key;
            }
            decoder.push(27, Clock::now());
        } else if (r == KEY_CODE_YES) {
            // ESC before a key the description knows: Alt with that key.
            Event f;
            if (next != KEY_RESIZE && next != KEY_MOUSE && functionKey(int(next), f)) {
                f.keyDown.shiftState |= kbAltShift;
                if (f.keyDown.keyCode >= kbF(1) && f.keyDown.keyCode <= kbF(10))
                    f.keyDown.keyCode = kbAltF((f.keyDown.keyCode >> 8) - 0x3A);
                event = f;
                return Read::Key;
            }
            ungetch(int(next));
            event = Event::key(kbEsc);
            return Read::Key;
        } else {
            decoder.push(27, Clock::now());
            pushCharacter(next);
        }
        return sequence(event, leftMs);
    }

    // Reads on until the bytes held are a key or no key, or the caller's time is over (then
    // they stay held for the next call).
    Read sequence(Event& event, int leftMs) {
        using Clock = sys::TerminalKeyDecoder::Clock;
        const auto until = leftMs < 0 ? Clock::time_point::max()
                                      : Clock::now() + std::chrono::milliseconds(leftMs);
        for (;;) {
            const auto now = Clock::now();
            if (auto key = decoder.take(now)) {
                unreadHeld();
                return keyEvent(*key, event) ? Read::Key : Read::None;
            }
            if (decoder.held() == 0) return Read::None; // all of it an answer
            const auto by = std::min(decoder.deadline().value_or(now), until);
            if (by <= now && now >= until) return Read::Timeout;
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(by - now);
            wtimeout(stdscr, int(std::max<std::int64_t>(wait.count(), 0)));
            wint_t next;
            const int r = wget_wch(stdscr, &next);
            if (r == ERR) {
                // Back long before the wait was over: the input has ended (or a signal came),
                // and the rest will not come; else the wait is over and take() decides.
                if ((Clock::now() - now) * 2 < wait) {
                    decoder.release();
                    return Read::None;
                }
                continue;
            }
            if (r == KEY_CODE_YES) {
                // A key of its own, a mouse event or a resize: what was held broke off.
                ungetch(int(next));
                decoder.release();
                return Read::None;
            }
            pushCharacter(next);
        }
    }

    void pushCharacter(wint_t c) {
        const auto now = sys::TerminalKeyDecoder::Clock::now();
        std::string bytes;
        AppendUtf8(bytes, static_cast<char32_t>(c));
        for (char b : bytes)
            decoder.push(static_cast<unsigned char>(b), now);
    }

    // A key ncurses knows by a code of the description's own (the keypad's kpDIV, ka1, ...):
    // what its sequence means.
    bool boundKey(int code, Event& event) {
        char* bound = keybound(code, 0);
        if (!bound) return false;
        sys::TerminalKeyDecoder d;
        const sys::TerminalKeyDecoder::Clock::time_point t0{};
        for (const char* p = bound; *p; ++p)
            d.push(static_cast<unsigned char>(*p), t0);
        std::free(bound);
        const auto key = d.take(t0 + std::chrono::hours(1));
        if (!key || key->kind != sys::TerminalKey::Kind::Sequence || d.held() != 0) return false;
        char character = 0;
        const int mapped = SequenceKey(key->sequence, character);
        if (character != 0) {
            event = charKey(static_cast<unsigned char>(character));
            return true;
        }
        return mapped != 0 && mapped != code && functionKey(mapped, event);
    }

    // Bytes read beyond the key go back to the input, in their order.
    void unreadHeld() {
        const std::string rest = decoder.release();
        for (auto it = rest.rbegin(); it != rest.rend(); ++it)
            ungetch(static_cast<unsigned char>(*it));
    }

    bool keyEvent(const sys::TerminalKey& key, Event& event) {
        using Kind = sys::TerminalKey::Kind;
        switch (key.kind) {
        case Kind::Escape:
            event = Event::key(kbEsc);
            return true;
        case Kind::Character:
            event = charKey(key.character);
            return true;
        case Kind::Alt: {
            const char32_t c = key.character;
            const KeyCode alt = c < 128 ? AltKey(static_cast<char>(c)) : kbNoKey;
            if (alt != kbNoKey) {
                event = Event::key(alt, kbAltShift);
                return true;
            }
            if (c < 0x20 || c == 0x7F) {
                // Escape typed before Enter, Tab or Backspace: both keys.
                event = Event::key(kbEsc);
                queued.push_back(charKey(c));
                return true;
            }
            event = charKey(c); // no Alt key of that character: the character
            return true;
        }
        case Kind::Sequence: {
            char character = 0;
            const int code = SequenceKey(key.sequence, character);
            if (character != 0) {
                event = charKey(static_cast<unsigned char>(character));
                return true;
            }
            return code != 0 && functionKey(code, event);
        }
        case Kind::Broken:
            break;
        }
        return false;
    }

    // first: at the start, where the first screen's update does what a refresh of the empty
    // screen would (the alternate screen, clearing) and, from an empty screen, draws every
    // line without comparing it with what the terminal shows: a third of the first screen's
    // time.
    void enter(bool first) {
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        set_escdelay(kEscapeDelayMs);
        curs_set(0);
        mousemask(kMouseMask, nullptr);
        mouseinterval(0);
        if (!first) refresh();
        writeModes(kEnterModes);
        full = true;
        cursorMode = -1;
    }
};

CursesBackend::CursesBackend(std::FILE* out, std::FILE* in) : impl_(std::make_unique<Impl>()) {
    const char* cur = std::setlocale(LC_ALL, nullptr);
    if (!cur || std::strcmp(cur, "C") == 0 || std::strcmp(cur, "POSIX") == 0)
        std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    impl_->out = out ? out : stdout;
    impl_->in = in ? in : stdin;
    gTtyFd = fileno(impl_->out);
    if (tcgetattr(gTtyFd, &gSavedTermios) == 0) gHaveTermios = 1;
    const char* term = std::getenv("TERM");
    impl_->linuxConsole = term && std::strcmp(term, "linux") == 0;
    // Not taken: an unknown terminal, or one that cannot place the cursor (TERM=dumb), which
    // would show nothing of the screen; nor a file or pipe as the output, which is no screen.
    if (isatty(gTtyFd) && TerminalCanPlaceCursor(gTtyFd))
        impl_->scr = newterm(nullptr, impl_->out, impl_->in);
    if (!impl_->scr) {
        impl_.reset();
        gTtyFd = -1;
        throw std::runtime_error("no usable terminal");
    }
    set_term(impl_->scr);
    if (has_colors()) {
        start_color();
        impl_->colors = COLORS;
        impl_->sixteen = COLORS >= 16 && COLOR_PAIRS >= 256;
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        const char* noColor = std::getenv("NO_COLOR");
        mode_ = noColor && *noColor ? ColorMode::BlackWhite : ColorMode::Color;
    } else {
        mode_ = ColorMode::Monochrome;
    }
    impl_->defineKeys();
    PrepareRestore();
    impl_->enter(true);
}

// Our own modes are undone first, then endwin() restores the terminal, and only then is the screen
// freed.
CursesBackend::~CursesBackend() {
    if (!impl_) return;
    impl_->writeModes(kLeaveModes);
    curs_set(1);
    endwin();
    delscreen(impl_->scr);
}

Point CursesBackend::size() const {
    int h, w;
    // getmaxyx fills in rows before columns, while Point takes x, the columns, first.
    getmaxyx(stdscr, h, w);
    return {w, h};
}

bool CursesBackend::waitEvent(Event& event, int timeoutMs) {
    if (!impl_->queued.empty()) {
        event = impl_->queued.front();
        impl_->queued.pop_front();
        return true;
    }
    const std::uint64_t start = nowMs();
    for (;;) {
        // What was read and was no key (an unknown sequence, a late answer) leaves the rest
        // of the wait.
        const std::uint64_t waited = nowMs() - start;
        const int left = timeoutMs < 0 ? -1
                         : waited >= std::uint64_t(timeoutMs)
                             ? 0
                             : int(std::uint64_t(timeoutMs) - waited);
        if (impl_->decoder.held() > 0) {
            // A sequence or answer begun in an earlier call.
            const Impl::Read got = impl_->sequence(event, left);
            if (got == Impl::Read::Key) return true;
            if (got == Impl::Read::Timeout || left == 0) return false;
            continue;
        }
        wtimeout(stdscr, left);
        wint_t ch;
        const std::uint64_t readFrom = nowMs();
        int r = wget_wch(stdscr, &ch);
        if (r == ERR) {
            // Nothing read well before the timeout (or from a wait without one): either a
            // signal woke the read, or the input has ended without a hang-up.
            const std::uint64_t idle = nowMs() - readFrom;
            const bool early =
                left < 0 || (left > 0 && idle * 2 < static_cast<std::uint64_t>(left));
            if (!early)
                impl_->hangUp.reset();
            else if (impl_->hangUp.emptyRead(fileno(impl_->in)))
                sys::EndAsHungUp();
            return false;
        }
        impl_->hangUp.reset();
        if (r == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                impl_->full = true;
                event = Event::broadcast(cmScreenResized);
                return true;
            }
            if (ch == KEY_MOUSE) {
                impl_->readMouse();
                if (impl_->queued.empty()) {
                    if (left == 0) return false;
                    continue; // a button or wheel the program takes no events of
                }
                event = impl_->queued.front();
                impl_->queued.pop_front();
                return true;
            }
            if (impl_->functionKey(static_cast<int>(ch), event)) return true;
            if (impl_->boundKey(static_cast<int>(ch), event)) return true;
            if (left == 0) return false;
            continue;
        }
        if (ch != 27) {
            event = impl_->charKey(ch);
            return true;
        }
        const Impl::Read got = impl_->escape(event, left);
        if (got == Impl::Read::Key) return true;
        if (got == Impl::Read::Timeout || left == 0) return false;
    }
}

// Only stages the changes; they reach the terminal with the next doupdate().
void CursesBackend::show(const Screen& s) {
    Impl& m = *impl_;
    if (m.full || m.shadow.width() != s.width() || m.shadow.height() != s.height()) {
        m.shadow = Screen(s.width(), s.height());
        // Everything differs from this, so every cell is written once.
        m.shadow.clear({U'\0', 0xFF});
        // Makes the next doupdate() clear the terminal and redraw all of it, whatever curses
        // believes is there.
        clearok(curscr, TRUE);
        m.full = false;
    }
    // Right after a resize the given screen may still have another size than curses, so only the
    // common part is drawn.
    int h = std::min(s.height(), LINES);
    int w = std::min(s.width(), COLS);
    for (int y = 0; y < h; ++y) {
        const Cell* row = s.row(y);
        Cell* old = m.shadow.row(y);
        for (int x = 0; x < w; ++x) {
            if (row[x] == old[x]) continue;
            old[x] = row[x];
            attr_t extra;
            int pair = m.pairFor(row[x].attr, extra);
            // Codes below 32 would be control characters to curses, so a question mark stands in
            // for them.
            wchar_t wc[2] = {static_cast<wchar_t>(row[x].ch < 32 ? U'?' : row[x].ch), 0};
            cchar_t cc;
            setcchar(&cc, wc, extra, static_cast<short>(pair), nullptr);
            mvwadd_wch(stdscr, y, x, &cc);
        }
    }
    wnoutrefresh(stdscr);
}

// Belongs after show(): its doupdate() sends the staged cells and the cursor position together.
void CursesBackend::setCursor(Point where, bool visible, bool block) {
    Impl& m = *impl_;
    int mode = visible ? (block ? 2 : 1) : 0;
    // curs_set writes to the terminal, so it is called only on a change.
    if (mode != m.cursorMode) {
        curs_set(mode);
        m.cursorMode = mode;
    }
    if (visible) wmove(stdscr, where.y, where.x);
    wnoutrefresh(stdscr);
    doupdate();
}

// Puts the terminal back as it was but keeps the curses screen allocated; resume() has to come
// before the next drawing.
void CursesBackend::suspend() {
    impl_->writeModes(kLeaveModes);
    curs_set(1);
    endwin();
}

void CursesBackend::resume() {
    reset_prog_mode();
    impl_->enter(false);
}

// Readies the terminal for a picture and stores the bytes that will remove it. They have to fit
// into 256 bytes; the rest is cut off.
void CursesBackend::enterPicture(std::string_view removal) {
    const std::size_t n = std::min(removal.size(), sizeof gPictureRemoval);
    std::memcpy(gPictureRemoval, removal.data(), n);
    gPictureRemovalLength = static_cast<sig_atomic_t>(n);
    // Set after the bytes and their length, so that a handler that sees the flag finds both in
    // place.
    gInPicture = 1;
    // Clicks must not turn into reports while the picture is shown.
    mousemask(0, nullptr);
    impl_->writeModes(kMouseOff);
    curs_set(0);
    // Keeps the record in step with the direct curs_set call above, so setCursor() notices the
    // change.
    impl_->cursorMode = 0;
}

void CursesBackend::leavePicture() {
    doupdate();
    std::fflush(impl_->out);
    sys::WriteAll(fileno(impl_->out), gPictureRemoval, std::size_t(gPictureRemovalLength));
    // Cleared only after the removal is written: a signal in between sends those bytes twice
    // rather than not at all.
    gInPicture = 0;
    gPictureRemovalLength = 0;
    // Some terminals keep a picture until its cells are written again: clear, then the next
    // show() rewrites every cell.
    erase();
    clearok(curscr, TRUE);
    refresh();
    impl_->full = true;
    impl_->cursorMode = -1;
    mousemask(kMouseMask, nullptr);
    impl_->writeModes(kEnterModes);
}

// Staged curses output goes first, so that the bytes land after it. Curses does not learn what
// they change on the screen.
void CursesBackend::writeRaw(std::string_view bytes) {
    doupdate();
    std::fflush(impl_->out);
    sys::WriteAll(fileno(impl_->out), bytes.data(), bytes.size());
}

int CursesBackend::terminalFd() const {
    return fileno(impl_->out);
}

std::string CursesBackend::queryTerminal(std::string_view query, int timeoutMs) {
    doupdate();
    std::fflush(impl_->out);
    std::string got = sys::QueryTerminal(fileno(impl_->in), fileno(impl_->out), query, timeoutMs);
    // Over a long round trip the answers come after the deadline, as input.
    if (!sys::ParseReplies(got).deviceAttributes)
        impl_->decoder.expectReplies(sys::TerminalKeyDecoder::Clock::now() + kLateRepliesFor);
    return got;
}

// For "ab" it pushes b, then a, and the next reads give a, then b.
void CursesBackend::unreadInput(std::string_view bytes) {
    // ungetch puts a byte in front of the others: the last one first keeps their order.
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        ungetch(static_cast<unsigned char>(*it));
}

void CursesBackend::beep() {
    ::beep();
}

// Written for use in a signal handler: it relies on globals filled in beforehand and makes no
// ncurses call, as those are not async-signal-safe.
void CursesBackend::emergencyRestore() noexcept {
    if (gTtyFd < 0) return;
    // The picture goes before the restore bytes, which may switch back to the normal screen.
    if (gInPicture) {
        sys::WriteAll(gTtyFd, gPictureRemoval, std::size_t(gPictureRemovalLength));
        // The - 1 leaves out the string's terminating zero.
        sys::WriteAll(gTtyFd, kClearScreen, sizeof kClearScreen - 1);
        gInPicture = 0;
    }
    if (gRestoreLength > 0)
        sys::WriteAll(gTtyFd, gRestore, std::size_t(gRestoreLength));
    else
        sys::WriteAll(gTtyFd, kRestoreFallback, sizeof kRestoreFallback - 1);
    // TCSANOW applies the settings at once instead of waiting for pending output to drain.
    if (gHaveTermios) tcsetattr(gTtyFd, TCSANOW, &gSavedTermios);
}

} // namespace zor::tui
