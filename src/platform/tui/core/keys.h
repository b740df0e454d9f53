#pragma once
// Key codes: 16 bits, the PC scan code in the high byte and the CP437 character in the low
// byte. Printable characters arrive with high byte 0 (keyCode == character). Shift, Ctrl and
// Alt with arrows and the like come as the plain key plus the shift-state bits of KeyEvent.
#include <cstdint>
#include <string>

namespace zor::tui {

using KeyCode = std::uint16_t;

// Shift-state bits of KeyEvent::shiftState.
inline constexpr std::uint8_t kbShift = 0x03;
inline constexpr std::uint8_t kbCtrlShift = 0x04;
inline constexpr std::uint8_t kbAltShift = 0x08;

inline constexpr KeyCode kbNoKey = 0x0000;
inline constexpr KeyCode kbEsc = 0x011B;
inline constexpr KeyCode kbBack = 0x0E08;
inline constexpr KeyCode kbTab = 0x0F09;
inline constexpr KeyCode kbShiftTab = 0x0F00;
inline constexpr KeyCode kbEnter = 0x1C0D;
inline constexpr KeyCode kbSpace = 0x0020;
inline constexpr KeyCode kbCtrlEnter = 0x1C0A;

inline constexpr KeyCode kbUp = 0x4800;
inline constexpr KeyCode kbDown = 0x5000;
inline constexpr KeyCode kbLeft = 0x4B00;
inline constexpr KeyCode kbRight = 0x4D00;
inline constexpr KeyCode kbHome = 0x4700;
inline constexpr KeyCode kbEnd = 0x4F00;
inline constexpr KeyCode kbPgUp = 0x4900;
inline constexpr KeyCode kbPgDn = 0x5100;
inline constexpr KeyCode kbIns = 0x5200;
inline constexpr KeyCode kbDel = 0x5300;
inline constexpr KeyCode kbCtrlLeft = 0x7300;
inline constexpr KeyCode kbCtrlRight = 0x7400;
inline constexpr KeyCode kbCtrlHome = 0x7700;
inline constexpr KeyCode kbCtrlEnd = 0x7500;
inline constexpr KeyCode kbCtrlPgUp = 0x8400;
inline constexpr KeyCode kbCtrlPgDn = 0x7600;

// F1..F10, Shift+F1..F10, Ctrl+F1..F10, Alt+F1..F10 (n from 1).
constexpr KeyCode kbF(int n) {
    return static_cast<KeyCode>((0x3A + n) << 8);
}
constexpr KeyCode kbShiftF(int n) {
    return static_cast<KeyCode>((0x53 + n) << 8);
}
constexpr KeyCode kbCtrlF(int n) {
    return static_cast<KeyCode>((0x5D + n) << 8);
}
constexpr KeyCode kbAltF(int n) {
    return static_cast<KeyCode>((0x67 + n) << 8);
}
inline constexpr KeyCode kbF1 = kbF(1), kbF2 = kbF(2), kbF3 = kbF(3), kbF4 = kbF(4), kbF5 = kbF(5),
                         kbF6 = kbF(6), kbF7 = kbF(7), kbF8 = kbF(8), kbF9 = kbF(9),
                         kbF10 = kbF(10);
inline constexpr KeyCode kbF11 = 0x8500, kbF12 = 0x8600;
inline constexpr KeyCode kbShiftF1 = kbShiftF(1), kbShiftF2 = kbShiftF(2), kbShiftF6 = kbShiftF(6);
inline constexpr KeyCode kbCtrlF3 = kbCtrlF(3), kbCtrlF5 = kbCtrlF(5), kbCtrlF8 = kbCtrlF(8);
inline constexpr KeyCode kbAltF3 = kbAltF(3);

// Alt with a letter ('A'..'Z' or 'a'..'z'), a digit ('0'..'9'), '-', '=' or ' ';
// kbNoKey for anything else.
KeyCode AltKey(char c);
// The letter or digit of an Alt key code (upper case), or 0.
char AltKeyChar(KeyCode code);
// Ctrl with a letter: character 1..26 with the letter's scan code.
KeyCode CtrlKey(char letter);

inline constexpr KeyCode kbAltSpace = 0x0200;
inline constexpr KeyCode kbAltX = 0x2D00;
inline constexpr KeyCode kbAltA = 0x1E00;
inline constexpr KeyCode kbAltD = 0x2000;
inline constexpr KeyCode kbAltE = 0x1200;
inline constexpr KeyCode kbAltG = 0x2200;
inline constexpr KeyCode kbAltZ = 0x2C00;

// A readable name of a key ("F10", "Alt-X", "Shift-F6", "'a'") for messages and tests.
std::string KeyName(KeyCode code);

} // namespace zor::tui
