#pragma once
// Colour palettes. A view names its colours by index into its own palette; each entry is an
// index into the owner's palette, and so on up to the application, whose palette holds DOS
// attribute bytes. An empty palette passes indices through unchanged.
//
// Application palette entries (from 1):
//   1 desktop background; 2-7 menu and status line (normal, disabled, shortcut, selected,
//   selected disabled, selected shortcut); 8-15 blue window, 16-23 cyan window, 24-31 grey
//   window (see window palette below); 32-63 grey dialog (see dialog palette); 64-71 help
//   window.
// Window palette (8 entries): 1 frame passive, 2 frame active, 3 frame icons, 4 scroll bar
//   page, 5 scroll bar arrows and thumb, 6 scroller normal text, 7 scroller selected text,
//   8 reserved.
// Dialog palette (32 entries): 1 frame passive, 2 frame active, 3 frame icons, 4 scroll bar
//   page, 5 scroll bar controls, 6 static text, 7 label normal, 8 label highlighted, 9 label
//   shortcut, 10 button normal, 11 button default, 12 button selected, 13 button disabled,
//   14 button shortcut, 15 button shadow, 16 cluster normal, 17 cluster selected, 18 cluster
//   shortcut, 19 input line normal, 20 input line selected, 21 input line arrows, 22 history
//   button, 23 history sides, 24 history list scroll bar page, 25 history list scroll bar
//   controls, 26 list viewer normal, 27 list viewer focused, 28 list viewer selected,
//   29 list viewer divider, 30 info pane, 31 cluster disabled, 32 reserved.
#include "platform/tui/core/backend.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zor::tui {

using Palette = std::string_view; // entry i at [i - 1]

inline constexpr std::size_t kAppPaletteSize = 71;
using AppPalette = std::array<std::uint8_t, kAppPaletteSize>;

// The built-in tables for each colour mode.
const AppPalette& DefaultAppPalette(ColorMode mode);

// Attribute shown for a colour index that no palette maps (blinking white on red, so the
// fault is seen).
inline constexpr std::uint8_t kErrorAttr = 0xCF;

// Window palettes (Window::palette).
enum class WindowPalette { Blue, Cyan, Gray };
Palette WindowPaletteEntries(WindowPalette p);
// The dialog's 32 entries, mapping to application entries 32..63.
Palette DialogPaletteEntries();
// The menu bar, menu boxes and the status line: 1 normal, 2 disabled, 3 shortcut,
// 4 selected, 5 selected disabled, 6 selected shortcut.
Palette MenuPaletteEntries();

} // namespace zor::tui
