#pragma once
// The report style in text cells (braille dots or half blocks): title, tick labels, captions
// and legend as real characters in the cells where they fall, the frame in box-drawing
// characters, curves in dots of their palette colour and points as marker characters.
#include "graph/plot_model.h"
#include "platform/gfx/display.h"

namespace zor {

// The text colour (0..15, on black) of a curve of the report palette.
std::uint8_t SeriesTextColour(int kind);

// A picture of columns x rows cells; half blocks use characters a Linux console has.
gfx::CellPicture ReportCells(const PlotModel& model, int columns, int rows, bool braille);

} // namespace zor
