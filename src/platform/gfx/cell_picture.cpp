/*
 * Reduces a bitmap to text cells: each block of dots becomes one character, with a single colour
 * for the whole cell. CellsOf walks the cells, collects the non-zero pixels of each block into a
 * bit mask, and picks the character from that mask and the colour through TextColour.
 */
#include "platform/gfx/display.h"

#include <algorithm>

namespace zor::gfx {

// Sixteen-colour canvases keep their index, clamped to 0..15. With another maxColor every non-zero
// index becomes 15, so colour 1 of a two-colour canvas shows as white.
std::uint8_t TextColour(int colour, int maxColor) {
    if (maxColor == 15) return std::uint8_t(std::clamp(colour, 0, 15));
    return colour == 0 ? 0 : 15;
}

CellPicture CellsOf(const Bitmap& bitmap, bool braille) {
    const int dx = braille ? 2 : 1, dy = braille ? 4 : 2;
    CellPicture cells;
    // Rounded up, so a bitmap 5 dots wide takes 3 braille columns; the checks on px and py skip
    // the dots that the last cell lacks.
    cells.columns = (bitmap.width + dx - 1) / dx;
    cells.rows = (bitmap.height + dy - 1) / dy;
    const std::size_t n = std::size_t(cells.columns) * cells.rows;
    cells.chars.assign(n, U' ');
    cells.colours.assign(n, 0);
    for (int cy = 0; cy < cells.rows; ++cy) {
        for (int cx = 0; cx < cells.columns; ++cx) {
            unsigned dots = 0;
            int colour = 0;
            for (int y = 0; y < dy; ++y) {
                const int py = cy * dy + y;
                if (py >= bitmap.height) break;
                for (int x = 0; x < dx; ++x) {
                    const int px = cx * dx + x;
                    if (px >= bitmap.width) break;
                    const int c = bitmap.at(px, py);
                    if (c == 0) continue;
                    // A cell has room for one colour, so the highest index among its dots wins.
                    colour = std::max(colour, c);
                    // Braille dots 1-3 and 4-6 run down the two columns; 7 and 8 are below.
                    dots |= braille ? (y < 3 ? (x == 0 ? 1u : 8u) << y : (x == 0 ? 0x40u : 0x80u))
                                    : 1u << y;
                }
            }
            // Cells without a dot keep the space and colour 0 assigned above.
            if (dots == 0) continue;
            const std::size_t i = std::size_t(cy) * cells.columns + cx;
            // Braille characters start at U+2800 with the dot mask in the low bits: the top-left
            // dot (0x01) with the right dot of the second row (0x10) gives U+2811.
            if (braille)
                cells.chars[i] = char32_t(0x2800 + dots);
            else
                cells.chars[i] = dots == 3 ? U'\u2588' : dots == 1 ? U'\u2580' : U'\u2584';
            cells.colours[i] = TextColour(colour, bitmap.maxColor);
        }
    }
    return cells;
}

} // namespace zor::gfx
