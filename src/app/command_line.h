#pragma once
// zor's arguments: none, or --max-records N, starts the program; --help and --version print
// and end it.
#include "data/data_table.h"

#include <optional>
#include <span>
#include <string_view>

namespace zor::app {

// What the arguments set for the run.
struct RunSettings {
    int maxRecords = MaxRecords; // the data reader's record limit, 0 for none
};

// The arguments after the program name. Nothing when zor is to start (with the settings
// filled in, ZOR_MAX_RECORDS included); else the exit status (platform/os/program_arguments).
std::optional<int> HandleArguments(std::span<const std::string_view> args, RunSettings& settings);

} // namespace zor::app
