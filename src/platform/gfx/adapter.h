#pragma once
// The display adapters the plot can be drawn for, their resolutions, detection and the
// kernel's result codes.
#include <array>
#include <optional>
#include <string_view>

namespace zor::gfx {

enum class AdapterMode { Cga, EgaVga, Hercules, Att, Pc3270 };

struct AdapterInfo {
    AdapterMode mode;
    std::string_view name;
    int width;
    int height;
    int maxColor; // the drawing colour; 0 is always the background
};

inline constexpr std::array<AdapterInfo, 5> kAdapters{{
    {AdapterMode::Cga, "CGA", 640, 200, 1},
    {AdapterMode::EgaVga, "EGA/VGA", 640, 480, 15},
    {AdapterMode::Hercules, "Hercules", 720, 348, 1},
    {AdapterMode::Att, "AT&T", 640, 400, 1},
    {AdapterMode::Pc3270, "3270 PC", 720, 350, 1},
}};

const AdapterInfo& Info(AdapterMode mode);

// The canvas is not tied to a display, so detection finds the colour adapter, unless
// ZOR_ADAPTER names another (cga, ega, vga, hercules, att, 3270) to try its size and dumps.
AdapterMode DetectAdapter();
// The adapter of a ZOR_ADAPTER value, if it names one.
std::optional<AdapterMode> AdapterNamed(std::string_view name);

// Result of starting graphics; 0 is success, failures are negative.
enum class GraphResult : int {
    Ok = 0,
    NotInitialised = -1,
    NotDetected = -2,
    NoDisplay = -3,
    NoMemory = -5,
    InvalidMode = -10,
};

// The user-facing text of a result (CP437, without a final full stop: callers add ".").
std::string_view GraphResultText(GraphResult result);

} // namespace zor::gfx
