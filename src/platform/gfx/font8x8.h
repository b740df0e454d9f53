#pragma once
// The kernel's built-in 8x8 bitmap font. Row 0 is the top of the cell, bit 7 its leftmost
// column; capitals stand on row 6, descenders use row 7, and column 7 stays empty as the gap
// between characters.
#include <array>
#include <cstdint>

namespace zor::gfx {

inline constexpr int kGlyphSize = 8;
using Glyph = std::array<std::uint8_t, kGlyphSize>;

// The glyph of a CP437 byte; bytes without a glyph of their own get a small box.
const Glyph& GlyphFor(unsigned char ch);
bool HasGlyph(unsigned char ch);

} // namespace zor::gfx
