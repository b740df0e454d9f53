#pragma once
// Command codes and the set of enabled commands.
#include <array>
#include <cstddef>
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
        s.words_.fill(~std::uint64_t(0));
        return s;
    }

    bool has(Command c) const { return (words_[c >> 6] >> (c & 63) & 1) != 0; }
    void enable(Command c) { words_[c >> 6] |= std::uint64_t(1) << (c & 63); }
    void disable(Command c) { words_[c >> 6] &= ~(std::uint64_t(1) << (c & 63)); }
    // In place, word by word: a set is 8 KB, and a temporary of it stack that is touched.
    // True when the set changed.
    bool enable(const CommandSet& s) {
        std::uint64_t changed = 0;
        for (std::size_t i = 0; i < kWords; ++i) {
            changed |= s.words_[i] & ~words_[i];
            words_[i] |= s.words_[i];
        }
        return changed != 0;
    }
    bool disable(const CommandSet& s) {
        std::uint64_t changed = 0;
        for (std::size_t i = 0; i < kWords; ++i) {
            changed |= s.words_[i] & words_[i];
            words_[i] &= ~s.words_[i];
        }
        return changed != 0;
    }
    bool empty() const {
        std::uint64_t any = 0;
        for (std::uint64_t w : words_)
            any |= w;
        return any == 0;
    }
    bool operator==(const CommandSet&) const = default;

  private:
    static constexpr std::size_t kWords = 65536 / 64;
    std::array<std::uint64_t, kWords> words_{};
};

} // namespace zor::tui
