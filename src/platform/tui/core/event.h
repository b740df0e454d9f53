/*
 * Defines the one record that carries input and messages alike. The field what holds the class of
 * the event and so tells which of the members has the data. The factory functions set both
 * together and leave the other members at their defaults.
 */
#pragma once
// Events: keys, mouse, commands and broadcasts.
#include "platform/tui/core/commands.h"
#include "platform/tui/core/geometry.h"
#include "platform/tui/core/keys.h"

#include <cstdint>

namespace zor::tui {

// Event classes (bits of Event::what).
inline constexpr std::uint16_t evNothing = 0x0000;
inline constexpr std::uint16_t evMouseDown = 0x0001;
inline constexpr std::uint16_t evMouseUp = 0x0002;
inline constexpr std::uint16_t evMouseMove = 0x0004;
inline constexpr std::uint16_t evMouseAuto = 0x0008; // repeated while a button stays down
inline constexpr std::uint16_t evKeyDown = 0x0010;
inline constexpr std::uint16_t evCommand = 0x0100;
inline constexpr std::uint16_t evBroadcast = 0x0200;
// Mask of the four mouse bits, 1 + 2 + 4 + 8 = 0x0F, so what & evMouse is nonzero for a mouse
// event of any kind.
inline constexpr std::uint16_t evMouse = 0x000F;
inline constexpr std::uint16_t evKeyboard = 0x0010;
// Mask of the high byte: it covers evCommand and evBroadcast, but no key or mouse bit.
inline constexpr std::uint16_t evMessage = 0xFF00;

// Mouse buttons (after the optional left/right swap).
inline constexpr std::uint8_t mbLeftButton = 0x01;
inline constexpr std::uint8_t mbRightButton = 0x02;
inline constexpr std::uint8_t mbMiddleButton = 0x04;

struct MouseEvent {
    Point where;              // screen coordinates
    std::uint8_t buttons = 0; // buttons held (for evMouseDown: the one pressed)
    bool doubleClick = false; // second press at the same place within the double-click time
    std::uint8_t shiftState = 0;
};

// The key code packs two bytes, the scan code high and the character low: 0x2d00 has scan code
// 0x2D and character 0.
struct KeyEvent {
    KeyCode keyCode = kbNoKey;
    std::uint8_t shiftState = 0; // kbShift, kbCtrlShift, kbAltShift bits
    unsigned char charCode() const { return static_cast<unsigned char>(keyCode & 0xFF); }
    unsigned char scanCode() const { return static_cast<unsigned char>(keyCode >> 8); }
};

// Copies of an event share infoPtr and nothing here frees it, so what it points to must live until
// the last receiver has used it.
struct MessageEvent {
    Command command = 0;
    void* infoPtr = nullptr;
    long infoInt = 0;
};

// The members lie side by side, not in a union, so reading the wrong one gives default values, not
// garbage. Test what first.
struct Event {
    std::uint16_t what = evNothing;
    MouseEvent mouse;
    KeyEvent keyDown;
    MessageEvent message;

    static Event key(KeyCode code, std::uint8_t shiftState = 0) {
        Event e;
        e.what = evKeyDown;
        e.keyDown = {code, shiftState};
        return e;
    }
    static Event command(Command c, void* info = nullptr) {
        Event e;
        e.what = evCommand;
        e.message.command = c;
        e.message.infoPtr = info;
        return e;
    }
    static Event broadcast(Command c, void* info = nullptr, long infoInt = 0) {
        Event e;
        e.what = evBroadcast;
        e.message = {c, info, infoInt};
        return e;
    }
    static Event mouseEvent(std::uint16_t what, Point where, std::uint8_t buttons = mbLeftButton,
                            bool doubleClick = false) {
        Event e;
        e.what = what;
        e.mouse.where = where;
        e.mouse.buttons = buttons;
        e.mouse.doubleClick = doubleClick;
        return e;
    }
};

} // namespace zor::tui
