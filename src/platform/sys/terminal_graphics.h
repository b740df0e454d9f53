#pragma once
// Which kind of picture the terminal can show: the kitty graphics protocol, sixel, or text
// cells (braille dots, or half blocks where the font has no braille). The decision is a pure
// function of the environment and of the terminal's answers to a few questions; asking them
// is a separate step on the terminal device.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor::sys {

enum class PictureProtocol { None, Kitty, Sixel, Braille, HalfBlocks };

// What the decision reads from the environment.
struct GraphicsEnvironment {
    std::string term;          // TERM
    std::string tmux;          // TMUX
    std::string kittyWindowId; // KITTY_WINDOW_ID
    std::string termProgram;   // TERM_PROGRAM
    std::string setting;       // ZOR_GRAPHICS: kitty, sixel, text, blocks or none
    bool tty = false;          // the program's output is a terminal
    static GraphicsEnvironment FromProcess(bool tty);
};

// The user's setting, when it names a kind (an unknown value is ignored).
std::optional<PictureProtocol> ProtocolSetting(const GraphicsEnvironment& env);

// What the terminal answered, taken apart.
struct TerminalReplies {
    bool kittyOk = false;                  // the kitty query was answered with OK before DA1
    bool deviceAttributes = false;         // DA1 arrived: every earlier question has been answered
    std::vector<int> attributes;           // the DA1 parameters
    int windowWidth = 0, windowHeight = 0; // pixels of the text area (CSI 4;h;w t)
    std::string other;      // bytes that belong to no answer: keys typed meanwhile, in order
    std::string incomplete; // the start of an answer still arriving when the bytes end
};
TerminalReplies ParseReplies(std::string_view bytes);

// The bytes to send before deciding (ended by the DA1 question, which every terminal answers
// last); empty when the environment decides alone. needPixelSize asks for the window's size
// in pixels too.
std::string GraphicsQuery(const GraphicsEnvironment& env, bool needPixelSize);

// The decision. pixelSizeKnown: the window's size in pixels is known (sixel needs it, or the
// picture could be larger than the window and scroll it).
PictureProtocol ChooseProtocol(const GraphicsEnvironment& env, const TerminalReplies& replies,
                               bool pixelSizeKnown);

// Writes the query to outFd and reads the answers from inFd (a terminal in raw mode) until
// the DA1 answer is complete or timeoutMs have passed. Returns every byte read.
std::string QueryTerminal(int inFd, int outFd, std::string_view query, int timeoutMs);

// The terminal's size in cells and, where it tells, in pixels (0 when unknown).
struct WindowSize {
    int columns = 0, rows = 0;
    int width = 0, height = 0;
};
WindowSize TerminalWindowSize(int fd);

} // namespace zor::sys
