#pragma once
// What zor remembers between runs: the plot style, in a small text file of lines NAME=VALUE
// in $XDG_CONFIG_HOME/zor/ (or ~/.config/zor/). A missing or broken file gives the defaults.
#include "platform/os/atomic_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zor::app {

// The file's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsPath();

// The style the file names; nothing when the file or the line is missing or broken.
std::optional<std::uint16_t> ReadPlotStyle(const std::string& path);
// The style of ZOR_PLOT_STYLE (classic or report); nothing for any other value.
std::optional<std::uint16_t> PlotStyleFromEnvironment(const char* value);
// The style at start-up: the environment, else the file, else Klassisch.
std::uint16_t StartPlotStyle();

// Replaces the file (made with its folder if need be); false with the reason (a folder that
// cannot be made is a Create failure of that folder).
bool WritePlotStyle(const std::string& path, std::uint16_t style, sys::FileError& error);

} // namespace zor::app
