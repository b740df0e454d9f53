#pragma once
// Grafik > Exportieren...: the current plot in the report style as a PNG, SVG or PDF file.
#include "graph/graph_state.h"
#include "platform/os/atomic_file.h"

#include <string>
#include <string_view>

namespace zor {

inline constexpr std::uint16_t hcExportGraph = 98;

// Asks for the file (the file dialog; a name without extension gets .png), refuses other
// extensions, asks before replacing, and writes it whole or not at all. Every problem is a
// message through context.ui.
void ExportGraph(GraphContext& context);

} // namespace zor
