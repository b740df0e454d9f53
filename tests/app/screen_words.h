#pragma once
// Finding texts on a headless screen as a user reads them.
#include "platform/tui/backends/headless_backend.h"

#include <string>
#include <string_view>

namespace zor::test {

// Where find() reports a text that is not there.
inline constexpr tui::Point kNowhere{-1, -1};

// The words on the screen in reading order, frames and shading left out, so that a text a
// message box wrapped can be found as one.
inline std::string Words(const tui::HeadlessBackend& b) {
    std::string all;
    for (int y = 0; y < b.screen().height(); ++y)
        all += b.row(y) + " ";
    for (std::string_view f :
         {"│", "░", "▒", "▓", "█", "▄", "▀", "┌", "┐", "└", "┘", "─", "║", "═", "╔", "╗", "╚", "╝"})
        for (std::size_t k; (k = all.find(f)) != std::string::npos;)
            all.replace(k, f.size(), " ");
    std::string out;
    for (char c : all)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    return out;
}

inline bool Shows(const tui::HeadlessBackend& b, const std::string& text) {
    return Words(b).find(text) != std::string::npos;
}

} // namespace zor::test
