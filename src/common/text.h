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

// A text taken from a file, made safe to quote in a message: a control character would act
// on the terminal (ESC starts a sequence that can clear the screen or set the clipboard) or
// on the message box ("\r" breaks its line). C0 controls and DEL are shown as "^@".."^_"
// and "^?"; in UTF-8 text also the C1 controls U+0080..U+009F, as "\x80".."\x9f" (in CP437
// those bytes are letters and stay).
enum class QuotedEncoding { Cp437, Utf8 };
std::string EscapeControls(std::string_view text, QuotedEncoding encoding);

} // namespace zor
