/*
 * Splits a text into lines at CR, LF or CR LF and wraps each into rows that are appended to one
 * list. An empty line still gives a row, so an empty text yields one row and a closing line break
 * adds an empty one at the end.
 */
#include "platform/tui/core/text_layout.h"

namespace zor::tui {

namespace {

void WrapLine(std::string_view line, int width, std::vector<std::string>& rows) {
    bool centre = !line.empty() && line.front() == kCentreMark;
    if (centre) line.remove_prefix(1);
    auto emit = [&](std::string_view row) {
        while (!row.empty() && row.back() == ' ')
            row.remove_suffix(1);
        std::string out;
        // An odd blank falls to the right: "abc" in width 10 gets 7 / 2 = 3 blanks in front.
        if (centre && static_cast<int>(row.size()) < width)
            out.assign((width - static_cast<int>(row.size())) / 2, ' ');
        out += row;
        rows.push_back(std::move(out));
    };
    if (line.empty()) {
        rows.emplace_back();
        return;
    }
    bool first = true;
    while (!line.empty()) {
        if (!first)
            while (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
        if (line.empty()) break;
        first = false;
        if (static_cast<int>(line.size()) <= width) {
            emit(line);
            break;
        }
        // Break at the last blank within the field, or after it when the blank follows it.
        std::size_t cut = std::string_view::npos;
        // The line is longer than width here, so line[width] exists. With "hello world" and width
        // 5 the blank at index 5 is found and "hello" fits whole.
        for (std::size_t i = width; i > 0; --i)
            if (line[i] == ' ') {
                cut = i;
                break;
            }
        // A cut with only blanks before it would give an empty row, so the word is split instead:
        // "  abcdefgh" in width 5 becomes "  abc" and "defgh".
        if (cut == std::string_view::npos ||
            line.substr(0, cut).find_first_not_of(' ') == std::string_view::npos)
            cut = width;
        emit(line.substr(0, cut));
        line.remove_prefix(cut);
    }
}

} // namespace

std::vector<std::string> LayoutText(std::string_view text, int width) {
    std::vector<std::string> rows;
    if (width <= 0) return rows;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find_first_of("\r\n", start);
        WrapLine(text.substr(start, end == std::string_view::npos ? end : end - start), width,
                 rows);
        if (end == std::string_view::npos) break;
        // CR LF counts as one break.
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return rows;
}

} // namespace zor::tui
