#pragma once
// Code page 437 <-> Unicode. Engine texts are CP437; source literals are UTF-8 and are
// converted once, where they are defined; cells and UTF-8 streams convert back.
#include <string>
#include <string_view>

namespace zor {

// The Unicode code point of a CP437 byte. With graphic = true, bytes 1..31 and 127 give the
// symbols a text screen shows for them (the smiley, the arrows, ...); otherwise they stay
// control characters.
char32_t Cp437ToUnicode(unsigned char byte, bool graphic = false);

// The CP437 byte of a code point, or '?' when code page 437 has no such character.
// Control characters map to themselves; the screen symbols of bytes 1..31 map back too.
unsigned char UnicodeToCp437(char32_t cp);

// UTF-8 text to CP437 bytes; invalid UTF-8 bytes become '?'.
std::string Utf8ToCp437(std::string_view utf8);

// CP437 bytes to UTF-8 (control characters kept as they are).
std::string Cp437ToUtf8(std::string_view cp437);
// The same, appended to out.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// The code points of UTF-8 text (valid text is assumed; a cut sequence ends it).
std::u32string Utf8CodePoints(std::string_view utf8);

// True when the bytes are valid UTF-8 (used to tell UTF-8 files from CP437 ones).
bool IsValidUtf8(std::string_view bytes);

namespace literals {
// "Größe"_cp is the CP437 text of a UTF-8 literal.
inline std::string operator""_cp(const char* s, std::size_t n) {
    return Utf8ToCp437(std::string_view(s, n));
}
} // namespace literals

} // namespace zor
