#pragma once
// Command codes and the set of enabled commands.
#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace zor::tui {

using Command = std::uint16_t;

// Codes the application binds (their values are fixed).
inline constexpr Command cmValid = 0; // asked of views after construction
inline constexpr Command cmQuit = 1;
inline constexpr Command cmError = 2;
inline constexpr Command cmMenu = 3;
inline constexpr Command cmClose = 4;
inline constexpr Command cmZoom = 5;
inline constexpr Command cmResize = 6;
inline constexpr Command cmNext = 7;
inline constexpr Command cmPrev = 8;
inline constexpr Command cmHelp = 9;
inline constexpr Command cmOK = 10;
inline constexpr Command cmCancel = 11;
inline constexpr Command cmYes = 12;
inline constexpr Command cmNo = 13;
inline constexpr Command cmDefault = 14; // Enter in a dialog: the default button reacts
inline constexpr Command cmCut = 20;
inline constexpr Command cmCopy = 21;
inline constexpr Command cmPaste = 22;
inline constexpr Command cmUndo = 23;
inline constexpr Command cmClear = 24;
inline constexpr Command cmTile = 25;
inline constexpr Command cmCascade = 26;
inline constexpr Command cmSave = 80;
inline constexpr Command cmSaveAs = 81;
inline constexpr Command cmFind = 82;
inline constexpr Command cmReplace = 83;
inline constexpr Command cmSearchAgain = 84;

// Broadcasts among views. infoPtr carries the view concerned unless said otherwise.
inline constexpr Command cmReceivedFocus = 0xFF00;
inline constexpr Command cmReleasedFocus = 0xFF01;
inline constexpr Command cmCommandSetChanged = 0xFF02;
inline constexpr Command cmScrollBarChanged = 0xFF03;
inline constexpr Command cmScrollBarClicked = 0xFF04;
inline constexpr Command cmSelectWindowNum = 0xFF05; // infoInt: the window number
inline constexpr Command cmListItemSelected = 0xFF06;
inline constexpr Command cmRecordHistory = 0xFF07;
inline constexpr Command cmGrabDefault = 0xFF08;
inline constexpr Command cmReleaseDefault = 0xFF09;
inline constexpr Command cmScreenResized = 0xFF0A; // after the terminal changed its size

// Which commands are enabled. A disabled command greys its menu entries and mutes its
// status-line keys and hot keys.
class CommandSet {
  public:
    CommandSet() = default;
    CommandSet(std::initializer_list<Command> commands) {
        for (Command c : commands)
            enable(c);
    }
    static CommandSet all() {
        CommandSet s;
        s.bits_.set();
        return s;
    }

    bool has(Command c) const { return bits_.test(c); }
    void enable(Command c) { bits_.set(c); }
    void disable(Command c) { bits_.reset(c); }
    void enable(const CommandSet& s) { bits_ |= s.bits_; }
    void disable(const CommandSet& s) { bits_ &= ~s.bits_; }
    bool empty() const { return bits_.none(); }
    bool operator==(const CommandSet&) const = default;

  private:
    std::bitset<65536> bits_;
};

} // namespace zor::tui
