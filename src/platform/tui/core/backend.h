#pragma once
// What the library needs of a terminal: its size, input with a timeout, showing the screen.
// Two implementations in backends/: the ncurses terminal and a headless screen for tests.
#include "platform/tui/core/event.h"
#include "platform/tui/core/screen.h"

#include <cstdint>
#include <ctime>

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

    // A monotonic clock in milliseconds (double clicks, mouse auto-repeat) and the wall
    // clock (the clock view).
    virtual std::uint64_t nowMs() const;
    virtual std::time_t wallTime() const { return std::time(nullptr); }
};

} // namespace zor::tui
