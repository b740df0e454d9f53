#pragma once
// The file-name prompt shared by the file commands.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zor::tui {
class Program;
}

namespace zor::app {

inline constexpr int kFileNameHistory = 100;
inline constexpr int kSaveAsHistory = 101;
inline constexpr std::uint16_t hcFileName = 24;

// Shows the file dialog with the pattern and title; the full path of the chosen file, or
// nothing when the dialog was cancelled or could not be built.
std::optional<std::string> AskFileName(tui::Program& program, std::string_view pattern,
                                       std::string_view title);

} // namespace zor::app
