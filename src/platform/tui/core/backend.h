#pragma once
// What the library needs of a terminal: its size, input with a timeout, showing the screen.
// Two implementations in backends/: the ncurses terminal and a headless screen for tests.
#include "platform/tui/core/event.h"
#include "platform/tui/core/screen.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace zor::tui {

// What the terminal can show, which picks one of the three application palettes.
enum class ColorMode { Color, BlackWhite, Monochrome };

class Backend {
  public:
    virtual ~Backend() = default;

    virtual Point size() const = 0;
    virtual ColorMode colorMode() const = 0;

    // Waits at most timeoutMs (0: do not wait) for one event. False on timeout.
    // A change of the terminal size arrives as the broadcast cmScreenResized.
    virtual bool waitEvent(Event& event, int timeoutMs) = 0;

    // Brings the terminal up to date with the screen; only changed cells are written.
    virtual void show(const Screen& screen) = 0;
    virtual void setCursor(Point where, bool visible, bool block) = 0;

    // Gives the terminal back (command shell, graphics mode) and takes it again; after resume the
    // next show() rewrites every cell.
    virtual void suspend() = 0;
    virtual void resume() = 0;

    virtual void beep() {}

    // Graphics mode: a picture takes the terminal while the library draws nothing, and the
    // terminal stays in program mode (suspend() would leave the alternate screen and put the
    // picture into the shell's scroll-back). Mouse reports are off meanwhile. removal: the
    // bytes that take the picture off the terminal again, written when leaving and by an
    // emergency restore.
    virtual void enterPicture(std::string_view removal) { (void)removal; }
    // Removes the picture and clears the terminal; the next show() rewrites every cell.
    virtual void leavePicture() {}
    // Picture bytes, written to the terminal as they are once the screen is up to date.
    virtual void writeRaw(std::string_view bytes) { (void)bytes; }
    // A key typed meanwhile, read through the same input as waitEvent; anything else waiting
    // (mouse reports, a resize) is taken and dropped. Never waits.
    virtual bool pollKey(Event& key);
    // Waits for a key (true) or a change of the terminal's size (false); other input is
    // dropped. A hang-up ends the program as in waitEvent.
    virtual bool waitKey(Event& key);

    // The terminal device (its size in pixels), or -1.
    virtual int terminalFd() const { return -1; }
    // Writes a query to the terminal and reads its answers directly, before the event input
    // could take them for keys: every byte that arrives within timeoutMs, up to the answer to
    // the device-attributes question that ends every query.
    virtual std::string queryTerminal(std::string_view query, int timeoutMs) {
        (void)query;
        (void)timeoutMs;
        return {};
    }
    // Bytes a query read that were no answer go back to the input, as typed.
    virtual void unreadInput(std::string_view bytes) { (void)bytes; }

    // A monotonic clock in milliseconds (double clicks, mouse auto-repeat) and the wall
    // clock (the clock view), also in milliseconds (when its next second begins).
    virtual std::uint64_t nowMs() const;
    virtual std::time_t wallTime() const { return std::time(nullptr); }
    virtual std::uint64_t wallTimeMs() const;
};

} // namespace zor::tui
