#pragma once
// Breaking a CP437 text into the rows of a static text or a message box.
#include <string>
#include <string_view>
#include <vector>

namespace zor::tui {

// Character 3 at the start of a line centres that line and its wrapped continuation.
inline constexpr char kCentreMark = '\x03';

// The rows of `text` in a field `width` columns wide: "\r" or "\n" ends a line, long lines
// wrap at the last blank that fits (a word longer than the field is cut), and a line that
// begins with the centring mark is centred. Each row is at most `width` characters; leading
// blanks of a continuation row are dropped, those the text starts a line with are kept.
std::vector<std::string> LayoutText(std::string_view text, int width);

} // namespace zor::tui
