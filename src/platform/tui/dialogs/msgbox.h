#pragma once
// Message boxes: a text and a row of buttons in a small modal dialog.
#include "platform/tui/core/commands.h"
#include "platform/tui/core/geometry.h"

#include <cstdint>
#include <string_view>

namespace zor::tui {

class Dialog;
class Root;

// The kind (low bits) decides the title; the button bits which buttons there are.
inline constexpr std::uint16_t mfWarning = 0x0000;
inline constexpr std::uint16_t mfError = 0x0001;
inline constexpr std::uint16_t mfInformation = 0x0002;
inline constexpr std::uint16_t mfConfirmation = 0x0003;
inline constexpr std::uint16_t mfYesButton = 0x0100;
inline constexpr std::uint16_t mfNoButton = 0x0200;
inline constexpr std::uint16_t mfOKButton = 0x0400;
inline constexpr std::uint16_t mfCancelButton = 0x0800;
inline constexpr std::uint16_t mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton;
inline constexpr std::uint16_t mfOKCancel = mfOKButton | mfCancelButton;

// Width of the box and of its text area.
inline constexpr int kMessageBoxWidth = 40;
inline constexpr int kMessageTextWidth = kMessageBoxWidth - 6;

// Builds the box for a screen of the given size, centred on it: the CP437 text wrapped to
// the text area ("\r" breaks a line, character 3 centres one), the buttons centred below in
// the order Yes, No, OK, Cancel; the first of them is the default.
Dialog* MakeMessageBox(std::string_view text, std::uint16_t options, Point screenSize);

// Shows the box modally over everything in the root's tree and returns the command of the
// button pressed (cmYes, cmNo, cmOK, cmCancel; Escape gives cmCancel).
Command MessageBox(Root& root, std::string_view text, std::uint16_t options);

// The error box "Nicht genug Arbeitsspeicher." with an OK button.
void ReportLowMemory(Root& root);

} // namespace zor::tui
