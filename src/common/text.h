#pragma once
// Small text helpers shared by every subsystem. Texts are CP437 bytes.
#include <string>
#include <string_view>

namespace zor {

// True when the text is empty or holds only blanks (character 32).
bool IsBlank(std::string_view text);

// Deletes every blank of the text, in place.
void RemoveBlanks(std::string& text);

// Turns a..z into A..Z, in place; every other character (CP437 letters too) stays.
void UpperCase(std::string& text);

} // namespace zor
