/*
 * Builds key codes from characters and turns codes back into characters or readable names. AltKey
 * and CtrlKey look up a letter's scan code in one shared table, and AltKeyChar searches the same
 * table in reverse. KeyName tries the most specific forms first and falls back to hexadecimal, so
 * every code gets some text.
 */
#include "platform/tui/core/keys.h"

#include <cctype>
#include <cstdio>

namespace zor::tui {
namespace {

// PC scan codes of the letters A..Z.
constexpr unsigned char kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

} // namespace

KeyCode AltKey(char c) {
    // toupper is undefined for negative values other than EOF, so a char above 127 must become
    // unsigned first.
    unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    // For 'x' the index is 23 and the scan code 0x2D, which gives 0x2D00, the value of kbAltX.
    if (u >= 'A' && u <= 'Z') return static_cast<KeyCode>(kLetterScan[u - 'A'] << 8);
    // The digits run on from 0x78, so '3' gives 0x7A00; '0' comes after '9', at 0x81.
    if (u >= '1' && u <= '9') return static_cast<KeyCode>((0x78 + (u - '1')) << 8);
    if (u == '0') return 0x8100;
    if (u == '-') return 0x8200;
    if (u == '=') return 0x8300;
    if (u == ' ') return kbAltSpace;
    return kbNoKey;
}

char AltKeyChar(KeyCode code) {
    // Alt codes carry no character, so a nonzero low byte rules them out. The codes AltKey makes
    // for '-', '=' and space also give 0 here.
    if (code & 0xFF) return 0;
    unsigned char scan = static_cast<unsigned char>(code >> 8);
    for (int i = 0; i < 26; ++i)
        if (kLetterScan[i] == scan) return static_cast<char>('A' + i);
    if (scan >= 0x78 && scan <= 0x80) return static_cast<char>('1' + (scan - 0x78));
    if (scan == 0x81) return '0';
    return 0;
}

KeyCode CtrlKey(char letter) {
    unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(letter)));
    if (u < 'A' || u > 'Z') return kbNoKey;
    // For 'c' the scan code is 0x2E and the character 3, together 0x2E03.
    return static_cast<KeyCode>((kLetterScan[u - 'A'] << 8) | (u - 'A' + 1));
}

std::string KeyName(KeyCode code) {
    struct Named {
        KeyCode code;
        const char* name;
    };
    static constexpr Named kNames[] = {{kbEsc, "Esc"},
                                       {kbBack, "Backspace"},
                                       {kbTab, "Tab"},
                                       {kbShiftTab, "Shift-Tab"},
                                       {kbEnter, "Enter"},
                                       {kbUp, "Up"},
                                       {kbDown, "Down"},
                                       {kbLeft, "Left"},
                                       {kbRight, "Right"},
                                       {kbHome, "Home"},
                                       {kbEnd, "End"},
                                       {kbPgUp, "PgUp"},
                                       {kbPgDn, "PgDn"},
                                       {kbIns, "Ins"},
                                       {kbDel, "Del"},
                                       {kbAltSpace, "Alt-Space"},
                                       {kbF11, "F11"},
                                       {kbF12, "F12"},
                                       {kbCtrlLeft, "Ctrl-Left"},
                                       {kbCtrlRight, "Ctrl-Right"}};
    // The table must come before the Ctrl test below: Tab, Enter and Backspace have characters 9,
    // 13 and 8 and would otherwise be named Ctrl-I, Ctrl-M and Ctrl-H.
    for (const Named& n : kNames)
        if (n.code == code) return n.name;
    char buf[32];
    for (int i = 1; i <= 10; ++i) {
        const char* prefix = nullptr;
        if (code == kbF(i))
            prefix = "";
        else if (code == kbShiftF(i))
            prefix = "Shift-";
        else if (code == kbCtrlF(i))
            prefix = "Ctrl-";
        else if (code == kbAltF(i))
            prefix = "Alt-";
        if (prefix) {
            std::snprintf(buf, sizeof buf, "%sF%d", prefix, i);
            return buf;
        }
    }
    if (char c = AltKeyChar(code)) {
        std::snprintf(buf, sizeof buf, "Alt-%c", c);
        return buf;
    }
    unsigned char ch = static_cast<unsigned char>(code & 0xFF);
    // The scan code must be present; 0x2E03 has character 3 and becomes "Ctrl-C".
    if (ch >= 1 && ch <= 26 && (code >> 8) != 0) {
        std::snprintf(buf, sizeof buf, "Ctrl-%c", 'A' + ch - 1);
        return buf;
    }
    if (ch >= 32 && ch < 127 && (code >> 8) == 0) {
        std::snprintf(buf, sizeof buf, "'%c'", ch);
        return buf;
    }
    // Codes without a name end here, such as kbCtrlHome, shown as "0x7700".
    std::snprintf(buf, sizeof buf, "0x%04X", code);
    return buf;
}

} // namespace zor::tui
