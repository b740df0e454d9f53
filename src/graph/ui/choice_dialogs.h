#pragma once
// The two small "Auswahl" dialogs of the graphics menu: where the next plot goes, and what it
// shows.
#include "graph/graph_state.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/widgets/cluster.h"

#include <memory>

namespace zor::tui {
class Program;
}

namespace zor {

// Built, not yet run (exposed for tests); throw std::bad_alloc.
std::unique_ptr<tui::Dialog> MakeOutputTargetDialog(tui::RadioButtons*& choice);
std::unique_ptr<tui::Dialog> MakePlotModeDialog(tui::RadioButtons*& choice);
std::unique_ptr<tui::Dialog> MakePlotStyleDialog(tui::RadioButtons*& choice);

inline constexpr std::uint16_t hcPlotStyle = 97;

// Both run on the program's desktop.
// The output target: reset to the screen first, so the dialog always opens on "Bildschirm"
// and cancelling leaves the screen; any other end stores the choice.
void SelectOutputTarget(tui::Program& program, GraphState& graph);
// The plot mode: opens on the current one; any end but Cancel stores the choice.
void SelectPlotMode(tui::Program& program, GraphState& graph);
// The plot style, Klassisch or Bericht: opens on the current one; true when a choice was
// stored (not cancelled).
bool SelectPlotStyle(tui::Program& program, GraphState& graph);

} // namespace zor
