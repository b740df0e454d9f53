// The terminal backend on a pseudo-terminal: what the keys and the mouse of real terminals
// send must arrive as the program's key codes.
#include "platform/tui/backends/curses_backend.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zor::tui;

namespace {

// A pty whose master side is drained in the background (ncurses blocks on a full pty).
class Pty : public zor::test::PtyPair {
  public:
    Pty() {
        if (!PtyPair::ok()) return;
        out = fdopen(dup(slave), "w");
        in = fdopen(dup(slave), "r");
        reader = std::thread([this] {
            char buf[4096];
            while (!stop) {
                struct pollfd p {
                    master, POLLIN, 0
                };
                if (poll(&p, 1, 20) <= 0) continue;
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) break;
                received += static_cast<std::size_t>(n);
                std::lock_guard<std::mutex> lock(mutex);
                data.append(buf, static_cast<std::size_t>(n));
            }
        });
    }
    ~Pty() {
        stop = true;
        if (reader.joinable()) reader.join();
        if (out) fclose(out);
        if (in) fclose(in);
    }
    void send(const std::string& s) {
        ASSERT_EQ(write(master, s.data(), s.size()), (ssize_t)s.size());
    }
    bool ok() const { return out && in; }

    FILE* out = nullptr;
    FILE* in = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> received{0};
    std::mutex mutex;
    std::string data;
    std::string output() {
        std::lock_guard<std::mutex> lock(mutex);
        return data;
    }
    std::thread reader;
};

struct KeyCase {
    const char* bytes;
    KeyCode code;
    std::uint8_t shift;
};

const KeyCase kKeys[] = {
    {"\033OP", kbF1, 0},
    {"\033[21~", kbF10, 0},
    {"\033[1;2P", kbShiftF1, kbShift},
    {"\033[1;2Q", kbShiftF2, kbShift},
    {"\033[17;2~", kbShiftF6, kbShift},
    {"\033[1;5R", kbCtrlF3, kbCtrlShift},
    {"\033[15;5~", kbCtrlF5, kbCtrlShift},
    {"\033[19;5~", kbCtrlF8, kbCtrlShift},
    {"\033[1;3R", kbAltF3, kbAltShift},
    {"\033x", kbAltX, kbAltShift},
    {"\033e", kbAltE, kbAltShift},
    {"\0333", AltKey('3'), kbAltShift},
    {"\033OA", kbUp, 0},
    {"\033[1;2C", kbRight, kbShift},
    {"\033[1;5D", kbCtrlLeft, kbCtrlShift},
    {"\033[1;5H", kbCtrlHome, kbCtrlShift},
    {"\033[5;5~", kbCtrlPgUp, kbCtrlShift},
    {"\033[6;5~", kbCtrlPgDn, kbCtrlShift},
    {"\033[5;2~", kbPgUp, kbShift},
    {"\033[6;2~", kbPgDn, kbShift},
    {"\033[1;6D", kbCtrlLeft, kbCtrlShift | kbShift},
    {"\033[1;6C", kbCtrlRight, kbCtrlShift | kbShift},
    {"\033[1;6H", kbCtrlHome, kbCtrlShift | kbShift},
    {"\033[1;6F", kbCtrlEnd, kbCtrlShift | kbShift},
    {"\033[2~", kbIns, 0},
    {"\033[3~", kbDel, 0},
    {"\033[5~", kbPgUp, 0},
    {"\033[6~", kbPgDn, 0},
    {"\t", kbTab, 0},
    {"\033[Z", kbShiftTab, kbShift},
    {"\r", kbEnter, 0},
    {"\177", kbBack, 0},
    {"a", 'a', 0},
    {"\xc3\xa4", 0x84, 0}, // ä in code page 437
};

class CursesKeys : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(CursesKeys, ModifiedKeysArriveAsKeyCodes) {
    setenv("TERM", GetParam(), 1);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    CursesBackend b(pty.out, pty.in);
    Event e;
    for (const KeyCase& k : kKeys) {
        pty.send(k.bytes);
        ASSERT_TRUE(b.waitEvent(e, 1000)) << KeyName(k.code);
        EXPECT_EQ(e.what, evKeyDown) << KeyName(k.code);
        EXPECT_EQ(e.keyDown.keyCode, k.code) << GetParam() << ": expected " << KeyName(k.code)
                                             << ", got " << KeyName(e.keyDown.keyCode);
        EXPECT_EQ(e.keyDown.shiftState & k.shift, k.shift) << KeyName(k.code);
    }
    // A bare Escape is Escape, not the start of an Alt key; typed fast, Escape, Escape and
    // Alt+X stay three keys.
    pty.send("\033");
    ASSERT_TRUE(b.waitEvent(e, 1000));
    EXPECT_EQ(e.keyDown.keyCode, kbEsc);
    pty.send("\033\033\033x");
    for (KeyCode k : {kbEsc, kbEsc, kbAltX}) {
        ASSERT_TRUE(b.waitEvent(e, 1000));
        EXPECT_EQ(e.keyDown.keyCode, k) << KeyName(e.keyDown.keyCode);
    }
    EXPECT_FALSE(b.waitEvent(e, 50)); // nothing more: the timeout
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursesKeys,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color"));

// What real terminals send for keys their terminal description may not know (tmux and screen
// under TERM=xterm-256color, a keypad in application mode, other Home and End forms): each
// arrives as its key or not at all, never as Escape, an Alt key or stray characters.
struct SequenceCase {
    const char* bytes;
    KeyCode code; // kbNoKey: no key at all
    std::uint8_t shift = 0;
};

struct TerminalCase {
    const char* name;
    const char* term;
    std::vector<SequenceCase> keys;
};

const SequenceCase kHomeEndForms[] = {
    {"\033[H", kbHome},  {"\033[F", kbEnd},   {"\033OH", kbHome},
    {"\033OF", kbEnd},   {"\033[1~", kbHome}, {"\033[4~", kbEnd},
    {"\033[7~", kbHome}, {"\033[8~", kbEnd},  {"\033[1;2H", kbHome, kbShift},
};
const SequenceCase kKeypad[] = {
    {"\033Oo", '/'}, {"\033Oj", '*'}, {"\033Om", '-'}, {"\033Ok", '+'},     {"\033On", '.'},
    {"\033Ol", ','}, {"\033Op", '0'}, {"\033Oy", '9'}, {"\033OM", kbEnter}, {"\033OX", '='},
};
const SequenceCase kUnknown[] = {
    {"\033[200~", kbNoKey},       // bracketed paste
    {"\033[I", kbNoKey},          // focus in
    {"\033OE", kbNoKey},          // the keypad's 5 without NumLock
    {"\033[E", kbNoKey},          //
    {"\033[G", kbNoKey},          // the same on the Linux console
    {"\033[57399u", kbNoKey},     // kitty's keypad 0 in its own protocol
    {"\033[?62;4c", kbNoKey},     // device attributes
    {"\033[4;600;800t", kbNoKey}, // window size in pixels
    {"\033[<64;10;5M", kbNoKey},  // a wheel report
    {"\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;"
     "31;32;33;34;35;36;37;38;39;40~",
     kbNoKey},
};

std::vector<SequenceCase> Join(std::initializer_list<std::vector<SequenceCase>> parts) {
    std::vector<SequenceCase> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    all.insert(all.end(), std::begin(kHomeEndForms), std::end(kHomeEndForms));
    all.insert(all.end(), std::begin(kKeypad), std::end(kKeypad));
    all.insert(all.end(), std::begin(kUnknown), std::end(kUnknown));
    return all;
}

const TerminalCase kTerminals[] = {
    {"xterm", "xterm-256color",
     Join({{{"\033OP", kbF1}, {"\033OR", kbF3}, {"\033[15~", kbF5}, {"\033[1;5A", kbNoKey}}})},
    {"tmux inside xterm-256color", "xterm-256color",
     Join({{{"\033[1~", kbHome}, {"\033[4~", kbEnd}, {"\033[5;3~", kbNoKey}}})},
    {"tmux", "tmux-256color", Join({{{"\033[1~", kbHome}, {"\033[4~", kbEnd}}})},
    {"screen", "screen",
     Join({{{"\033[1~", kbHome}, {"\033[4~", kbEnd}, {"\033[11~", kbF1}, {"\033[3~", kbDel}}})},
    {"Linux console", "linux",
     Join({{{"\033[[A", kbF1}, {"\033[[E", kbF5}, {"\033[1~", kbHome}, {"\033[4~", kbEnd}}})},
    {"kitty", "xterm-kitty",
     Join({{{"\033[13~", kbF3},
            {"\033[1;5H", kbCtrlHome, kbCtrlShift},
            {"\033[2;2~", kbIns, kbShift}}})},
};

class CursesSequences : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(CursesSequences, ArriveAsTheirKeyOrNotAtAll) {
    const TerminalCase& t = GetParam();
    setenv("TERM", t.term, 1);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    CursesBackend b(pty.out, pty.in);
    Event e;
    for (const SequenceCase& k : t.keys) {
        // A letter behind every sequence shows that nothing else came of it.
        pty.send(std::string(k.bytes) + "z");
        const std::string name = std::string(t.name) + ": " + (k.bytes + 1);
        if (k.code != kbNoKey) {
            ASSERT_TRUE(b.waitEvent(e, 1000)) << name;
            EXPECT_EQ(e.what, evKeyDown) << name;
            EXPECT_EQ(e.keyDown.keyCode, k.code) << name << ": expected " << KeyName(k.code)
                                                 << ", got " << KeyName(e.keyDown.keyCode);
            EXPECT_EQ(e.keyDown.shiftState & (kbShift | kbCtrlShift | kbAltShift), k.shift) << name;
        }
        ASSERT_TRUE(b.waitEvent(e, 1000)) << name;
        EXPECT_EQ(e.keyDown.keyCode, 'z') << name << ": got " << KeyName(e.keyDown.keyCode);
    }
    // Alt+O alone is still Alt+O; Escape before Enter is both keys.
    pty.send("\033O");
    ASSERT_TRUE(b.waitEvent(e, 1000));
    EXPECT_EQ(e.keyDown.keyCode, AltKey('O'));
    pty.send("\033\r");
    for (KeyCode k : {kbEsc, kbEnter}) {
        ASSERT_TRUE(b.waitEvent(e, 1000));
        EXPECT_EQ(e.keyDown.keyCode, k) << KeyName(e.keyDown.keyCode);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursesSequences, ::testing::ValuesIn(kTerminals),
                         [](const auto& info) {
                             std::string n;
                             for (char c : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// Answers to a query that come after its deadline (a long round trip) are no keys: their ESC
// would close the plot and their text arrive as typing. Also when they come in pieces, and
// when the query had read the start of one.
TEST(CursesBackend, LateAnswersAreNoKeys) {
    setenv("TERM", "xterm-kitty", 1);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    CursesBackend b(pty.out, pty.in);
    EXPECT_EQ(b.queryTerminal("\033[c", 50), "") << "nobody answers in time";
    Event e;
    auto expectOnly = [&](KeyCode key, const char* name) {
        ASSERT_TRUE(b.waitEvent(e, 1000)) << name;
        EXPECT_EQ(e.keyDown.keyCode, key) << name << ": got " << KeyName(e.keyDown.keyCode);
    };
    pty.send("a\033_Gi=31;OK\033\\b");
    expectOnly('a', "before the kitty answer");
    expectOnly('b', "after the kitty answer");
    pty.send("\033[4;60");
    EXPECT_FALSE(b.waitEvent(e, 200)) << "half an answer";
    pty.send("0;800tc");
    expectOnly('c', "after the window size");
    b.unreadInput("\033[?62;"); // what the query had read of the last answer
    pty.send("4cd");
    expectOnly('d', "after the device attributes");
    // They were the last answer: what looks like one is typing again.
    pty.send("\033_G");
    expectOnly('_', "Alt and _ after the answers");
    expectOnly('G', "and the key after it");
}

TEST(CursesBackend, MouseReportsPressDragRelease) {
    setenv("TERM", "xterm-256color", 1);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    CursesBackend b(pty.out, pty.in);
    // SGR reports: press at column 11 row 6 (1-based), drag, release.
    pty.send("\033[<0;11;6M\033[<32;14;8M\033[<0;14;8m\033[<2;3;3M");
    std::vector<Event> got;
    Event e;
    while (got.size() < 4 && b.waitEvent(e, 500))
        got.push_back(e);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].what, evMouseDown);
    EXPECT_EQ(got[0].mouse.where, (Point{10, 5}));
    EXPECT_EQ(got[0].mouse.buttons, mbLeftButton);
    EXPECT_EQ(got[1].what, evMouseMove);
    EXPECT_EQ(got[1].mouse.where, (Point{13, 7}));
    EXPECT_EQ(got[1].mouse.buttons, mbLeftButton);
    EXPECT_EQ(got[2].what, evMouseUp);
    EXPECT_EQ(got[3].what, evMouseDown); // the right button still arrives
    EXPECT_EQ(got[3].mouse.buttons, mbRightButton);
}

TEST(CursesBackend, WritesOnlyChangedCells) {
    setenv("TERM", "xterm-256color", 1);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    CursesBackend b(pty.out, pty.in);
    Screen s(80, 25);
    s.clear({U'░', 0x71});
    b.show(s);
    b.setCursor({0, 0}, false, false);
    auto settle = [&] {
        std::size_t last;
        do {
            last = pty.received;
            usleep(50000);
        } while (pty.received != last);
        return last;
    };
    std::size_t full = settle();
    b.show(s);
    b.setCursor({0, 0}, false, false);
    std::size_t same = settle() - full;
    s.set(5, 5, {U'X', 0x1F});
    b.show(s);
    b.setCursor({0, 0}, false, false);
    std::size_t one = settle() - full - same;
    EXPECT_GT(full, 2000u);
    EXPECT_LT(same, 16u);
    EXPECT_LT(one, 64u);
    EXPECT_GT(one, 0u);
}

TEST(CursesBackend, DosColoursMapToTerminalColours) {
    setenv("TERM", "xterm-256color", 1);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    CursesBackend b(pty.out, pty.in);
    Screen s(80, 25);
    s.set(3, 3, {U'Z', 0x1E}); // yellow on blue
    s.set(4, 3, {U'R', 0x4C}); // light red on red
    b.show(s);
    b.setCursor({0, 0}, false, false);
    std::string out;
    for (int i = 0; i < 100 && out.find('R') == std::string::npos; ++i) {
        usleep(10000);
        out = pty.output();
    }
    // DOS keeps blue in bit 0 and red in bit 2; the terminal the other way round.
    EXPECT_NE(out.find("\033[93m\033[44mZ"), std::string::npos) << out.substr(out.size() - 80);
    EXPECT_NE(out.find("\033[91m\033[41mR"), std::string::npos);
}

TEST(CursesBackend, ModesAreSetAgainAfterResume) {
    setenv("TERM", "xterm-256color", 1);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    auto wait = [&](std::size_t from, const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            std::string out = pty.output();
            if (out.find(text, from) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    };
    {
        CursesBackend b(pty.out, pty.in);
        // Drag reports and Alt as an Escape prefix are asked for at start...
        EXPECT_TRUE(wait(0, "\033[?1036h\033[?1002h"));
        std::size_t mark = pty.output().size();
        b.suspend(); // ...given back for the shell...
        EXPECT_TRUE(wait(mark, "\033[?1002l\033[?1036l"));
        mark = pty.output().size();
        b.resume(); // ...and asked for again.
        EXPECT_TRUE(wait(mark, "\033[?1036h\033[?1002h"));
        Screen s(80, 25);
        b.show(s);
        b.setCursor({0, 0}, false, false);
    }
    // Gone: the terminal is left with them off (the reader may still be catching up).
    bool off = false;
    for (int i = 0; i < 100 && !off; ++i) {
        std::string out = pty.output();
        std::size_t l = out.rfind("\033[?1002l\033[?1036l");
        off = l != std::string::npos && l > out.rfind("\033[?1002h");
        if (!off) usleep(10000);
    }
    EXPECT_TRUE(off);
}

// Input that has ended (a closed terminal, stdin at end of file) is a hang-up: the program
// ends as on SIGHUP instead of waking up for nothing as fast as it can.
TEST(CursesBackend, EndedInputIsAHangUpNotABusyLoop) {
    const int status = zor::test::RunInChild([] {
        zor::test::PtyPair pty;
        setenv("TERM", "xterm-256color", 1);
        FILE* out = fdopen(dup(pty.slave), "w");
        FILE* in = fopen("/dev/null", "r");
        if (!pty.ok() || !out || !in) return 2;
        CursesBackend b(out, in);
        Event e;
        int wakeups = 0;
        for (int i = 0; i < 50; ++i)
            if (!b.waitEvent(e, 100)) ++wakeups;
        return wakeups == 50 ? 0 : 3; // 50 empty wake-ups without any wait: it spun
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

// Bytes that are not UTF-8 (a terminal set to Latin-1 typing umlauts) are no end of input.
TEST(CursesBackend, BytesThatAreNotUtf8AreNoHangUp) {
    const int status = zor::test::RunInChild([] {
        zor::test::PtyPair pty;
        setenv("TERM", "xterm-256color", 1);
        FILE* out = fdopen(dup(pty.slave), "w");
        FILE* in = fdopen(dup(pty.slave), "r");
        if (!pty.ok() || !out || !in) return 2;
        CursesBackend b(out, in);
        const char latin1[] = "\xe4\xf6\xfc\xe4\xf6\xfc\xe4\xf6\xfc";
        if (write(pty.master, latin1, sizeof latin1 - 1) != sizeof latin1 - 1) return 2;
        Event e;
        for (int i = 0; i < 10; ++i)
            b.waitEvent(e, 100);
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
