/*
 * Works on texts byte by byte with plain comparisons, so the locale has no say and a tab is no
 * blank.
 */
#include "common/text.h"

#include <algorithm>

namespace zor {

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

void RemoveBlanks(std::string& text) {
    std::erase(text, ' ');
}

void UpperCase(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

} // namespace zor
