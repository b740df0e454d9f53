// Choosing the picture kind from the environment and the terminal's answers, and asking the
// terminal through a pair of pipes that play its part.
#include "platform/sys/terminal_graphics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace zor::sys {
namespace {

// The id 31 is the one sent in the kitty question, so an answer can be matched to it. Of the two
// device attributes answers, only the VT340 one lists 4, the attribute for sixel graphics.
constexpr std::string_view kKittyOk = "\x1B_Gi=31;OK\x1B\\";
constexpr std::string_view kVt340 = "\x1B[?63;1;2;4;6;9;15;16;22;28c";
constexpr std::string_view kPlainDa1 = "\x1B[?62;c";

// The defaults describe a real terminal outside tmux, with no kitty window and no user setting, so
// a case names only what differs.
GraphicsEnvironment Env(std::string term, std::string tmux = "", std::string kitty = "",
                        std::string setting = "", bool tty = true) {
    GraphicsEnvironment e;
    e.term = std::move(term);
    e.tmux = std::move(tmux);
    e.kittyWindowId = std::move(kitty);
    e.setting = std::move(setting);
    e.tty = tty;
    return e;
}

TEST(TerminalGraphics, ChoiceFromEnvironmentAndAnswers) {
    using P = PictureProtocol;
    struct Case {
        const char* name;
        GraphicsEnvironment env;
        // Some cases supply answers although the terminal is not asked: "xterm inside tmux" gets a
        // sixel answer and must still end in Braille, which shows that the environment overrules
        // it.
        std::string replies;
        // Without known pixel sizes a sixel answer is not enough, and the choice falls back to
        // Braille.
        bool pixels;
        bool asks; // whether the terminal is asked at all
        P expected;
    } cases[] = {
        {"kitty answers OK", Env("xterm-kitty"), std::string(kKittyOk) + "\x1B[?62;c", true, true,
         P::Kitty},
        {"kitty window id", Env("xterm-256color", "", "3"), std::string(kKittyOk) + "\x1B[?62;c",
         true, true, P::Kitty},
        {"OK after DA1 is too late", Env("xterm-kitty"),
         std::string(kPlainDa1) + std::string(kKittyOk), true, true, P::Braille},
        {"kitty hint, no OK, sixel", Env("xterm-kitty"), std::string(kVt340), true, true, P::Sixel},
        {"OK without a kitty hint", Env("xterm"), std::string(kKittyOk) + std::string(kPlainDa1),
         true, true, P::Braille},
        {"xterm -ti vt340", Env("xterm"), std::string(kVt340), true, true, P::Sixel},
        {"sixel without pixels", Env("xterm"), std::string(kVt340), false, true, P::Braille},
        {"plain xterm", Env("xterm"), std::string(kPlainDa1), true, true, P::Braille},
        {"no answer (timeout)", Env("xterm"), "", true, true, P::Braille},
        {"tmux", Env("tmux-256color", "/tmp/tmux-0/default,1,0"), "", true, false, P::Braille},
        {"xterm inside tmux", Env("xterm", "/tmp/tmux"), std::string(kVt340), true, false,
         P::Braille},
        {"screen", Env("screen.xterm-256color"), "", true, false, P::Braille},
        {"Linux console", Env("linux"), "", true, false, P::HalfBlocks},
        {"not a terminal", Env("xterm", "", "", "", false), "", true, false, P::None},
        {"setting kitty", Env("xterm", "", "", "kitty"), "", true, false, P::Kitty},
        {"setting sixel", Env("tmux-256color", "/tmp/t", "", "sixel"), "", true, false, P::Sixel},
        {"setting text", Env("xterm-kitty", "", "", "text"), "", true, false, P::Braille},
        {"setting text on the console", Env("linux", "", "", "text"), "", true, false,
         P::HalfBlocks},
        {"setting blocks", Env("xterm", "", "", "blocks"), "", true, false, P::HalfBlocks},
        {"setting none", Env("xterm-kitty", "", "", "none"), std::string(kKittyOk), true, false,
         P::None},
        {"unknown setting is ignored", Env("xterm", "", "", "svga"), std::string(kVt340), true,
         true, P::Sixel},
    };
    for (const auto& k : cases) {
        // The second argument adds the window size question. It is false here so that the query is
        // empty exactly when the environment or the setting already decides the protocol; with
        // true, even a fixed setting produces a query, as checked below.
        EXPECT_EQ(!GraphicsQuery(k.env, false).empty(), k.asks) << k.name;
        EXPECT_EQ(ChooseProtocol(k.env, ParseReplies(k.replies), k.pixels), k.expected) << k.name;
    }
    // The questions: kitty's only where the environment hints at it, DA1 always last.
    EXPECT_EQ(GraphicsQuery(Env("xterm-kitty"), false),
              "\x1B_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1B\\\x1B[c");
    EXPECT_EQ(GraphicsQuery(Env("xterm"), true), "\x1B[14t\x1B[c");
    EXPECT_EQ(GraphicsQuery(Env("xterm", "", "", "sixel"), true), "\x1B[14t\x1B[c")
        << "a setting still needs the window's pixels";
}

TEST(TerminalGraphics, RepliesAreTakenApartAndTypedKeysKept) {
    // Keys are mixed in between the answers on purpose: "a" before them, an arrow key in the
    // middle and "b" after the device attributes. What belongs to no answer must come out in
    // other, in its original order.
    const TerminalReplies r = ParseReplies(std::string("a") + std::string(kKittyOk) +
                                           "\x1B[4;396;639t\x1B[A" + std::string(kVt340) + "b");
    EXPECT_TRUE(r.kittyOk);
    EXPECT_TRUE(r.deviceAttributes);
    EXPECT_EQ(r.attributes, (std::vector<int>{63, 1, 2, 4, 6, 9, 15, 16, 22, 28}));
    // The size answer gives the height first: 4;396;639 means 396 high and 639 wide.
    EXPECT_EQ(r.windowWidth, 639);
    EXPECT_EQ(r.windowHeight, 396);
    EXPECT_EQ(r.other, "a\x1B[Ab") << "an arrow key and letters typed meanwhile";
    // An answer cut off by the deadline is no key but kept as begun, so that the input can
    // recognise its rest; a lone Escape is a key.
    EXPECT_EQ(ParseReplies("x\x1B[?63;1;").other, "x");
    EXPECT_EQ(ParseReplies("x\x1B[?63;1;").incomplete, "\x1B[?63;1;");
    EXPECT_FALSE(ParseReplies("x\x1B[?63;1;").deviceAttributes);
    EXPECT_EQ(ParseReplies("\x1B_Gi=31;O").other, "");
    EXPECT_EQ(ParseReplies("\x1B_Gi=31;O").incomplete, "\x1B_Gi=31;O");
    EXPECT_EQ(ParseReplies("\x1B").other, "\x1B");
    // A bare "\x1B[" has nothing yet that marks it as an answer, unlike "\x1B[?63;1;", so it goes
    // to the keys and not to incomplete.
    EXPECT_EQ(ParseReplies("\x1B[").other, "\x1B[");
    EXPECT_EQ(ParseReplies("\x1B[").incomplete, "");
    // Only the answer's own form is an OK, not an OK somewhere in its text.
    const struct {
        // The text between "\x1B_G" and the terminator. It counts as OK only if the id is 31 and
        // everything after the first semicolon is exactly "OK"; further keys such as p=1 may stand
        // before that semicolon.
        const char* body;
        bool ok;
    } kitty[] = {
        {"i=31;OK", true},
        {"i=31,p=1;OK", true},
        {"i=31;ENOTSUPPORTED", false},
        {"i=31;ENOTSUPPORTED:;OK", false},
        {"i=31;EINVAL:bad;OK;", false},
        {"i=32;OK", false},
        {";OK", false},
        {"OK", false},
        {"i=31;OKAY", false},
    };
    for (const auto& k : kitty)
        EXPECT_EQ(ParseReplies("\x1B_G" + std::string(k.body) + "\x1B\\").kittyOk, k.ok) << k.body;
}

// A terminal on the far side of two pipes: it reads the question, then answers in pieces.
struct FakeTerminal {
    // In each pair, index 0 is the reading end and index 1 the writing end. The -1 values let the
    // destructor skip ends that were not opened because pipe failed.
    int toProgram[2]{-1, -1}, fromProgram[2]{-1, -1};
    FakeTerminal() {
        EXPECT_EQ(::pipe(toProgram), 0);
        EXPECT_EQ(::pipe(fromProgram), 0);
    }
    ~FakeTerminal() {
        for (int fd : {toProgram[0], toProgram[1], fromProgram[0], fromProgram[1]})
            if (fd >= 0) ::close(fd);
    }
    // The thread blocks until the question arrives, then sleeps pauseMs before each piece. It uses
    // the pipes through this, so the caller must join it before the FakeTerminal goes away;
    // destroying a joinable std::thread would also end the program.
    std::thread answer(std::vector<std::string> pieces, int pauseMs) {
        return std::thread([this, pieces, pauseMs] {
            char buffer[64];
            (void)!::read(fromProgram[0], buffer, sizeof buffer);
            for (const std::string& piece : pieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                (void)!::write(toProgram[1], piece.data(), piece.size());
            }
        });
    }
};

TEST(TerminalGraphics, QueryReadsUntilTheDeviceAttributesOrTheDeadline) {
    using Clock = std::chrono::steady_clock;
    {
        FakeTerminal t;
        // The cuts fall inside both answers, so the reader has to put sequences together across
        // reads. The final "c" arrives after about 60 ms and "late" about 20 ms after it;
        // returning at the "c" keeps "late" out of the result and stays far below the 2000 ms
        // deadline.
        std::thread answering = t.answer({"\x1B_Gi=31;", "OK\x1B\\\x1B[?6", "2;c", "late"}, 20);
        const auto start = Clock::now();
        const std::string got = QueryTerminal(t.toProgram[0], t.fromProgram[1], "\x1B[c", 2000);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
        answering.join();
        EXPECT_EQ(got, std::string(kKittyOk) + std::string(kPlainDa1)) << "nothing after DA1";
    }
    {
        FakeTerminal t;
        // With no pieces the thread only takes the question. The pipe stays open in t, so the
        // reader sees no end of input and only the deadline can stop it.
        std::thread silent = t.answer({}, 0);
        const auto start = Clock::now();
        EXPECT_EQ(QueryTerminal(t.toProgram[0], t.fromProgram[1], "\x1B[c", 150), "");
        const auto took = Clock::now() - start;
        // The lower bound is 10 ms under the 150 ms deadline to allow for timer rounding; the
        // upper one only rules out a hang.
        EXPECT_GE(took, std::chrono::milliseconds(140));
        EXPECT_LT(took, std::chrono::milliseconds(1000));
        silent.join();
    }
}

} // namespace
} // namespace zor::sys
