#pragma once
// zor's arguments: none starts the program; --help and --version print and end it.
#include <optional>
#include <span>
#include <string_view>

namespace zor::app {

// The arguments after the program name. Nothing when zor is to start; else the exit status
// (platform/os/program_arguments).
std::optional<int> HandleArguments(std::span<const std::string_view> args);

} // namespace zor::app
