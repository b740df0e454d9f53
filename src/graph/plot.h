#pragma once
// Drawing the plot on the graphics canvas: frame, dotted grid with tick labels, captions,
// the data points of every parameter value and the fitted curve.
#include "common/types.h"
#include "common/ui.h"
#include "graph/graph_format.h"
#include "graph/graph_state.h"
#include "graph/plot_model.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/terminal_keys.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zor {

// The keyboard while a plot is drawn. Keys arrive whole: a terminal's escape sequence (an
// arrow key, a function key) is one key with a code of 256 or more, and only a lone Escape
// key is KeyEscape.
inline constexpr int KeyEscape = 27;
class PlotKeyboard {
  public:
    virtual ~PlotKeyboard() = default;
    // The waiting key, if any, taken from the queue.
    virtual std::optional<int> poll() = 0;
};

// The keyboard of a terminal in raw mode, read from its file descriptor.
class TerminalPlotKeyboard final : public PlotKeyboard {
  public:
    explicit TerminalPlotKeyboard(int fd) : reader_(fd) {}
    std::optional<int> poll() override {
        const auto key = reader_.poll();
        return key ? std::optional<int>(key->code()) : std::nullopt;
    }

  private:
    sys::TerminalKeyReader reader_;
};
static_assert(KeyEscape == sys::TerminalEscape);

// A keyboard that never has a key (zorfit).
class NoKeyboard final : public PlotKeyboard {
  public:
    std::optional<int> poll() override { return std::nullopt; }
};

struct PlotScale {
    Real xRange = 0, yRange = 0;
    unsigned width = 0, height = 0; // the plot area's size in pixels
    Real sx = 0, sy = 0;            // pixels per unit
    Real xOffset = 0, yOffset = 0;
    // False when a range or factor is not a finite number (ranges near the 80-bit limits).
    bool finite() const;
};

PlotScale ComputePlotScale(const GraphFormat& format, const gfx::Canvas& canvas);
PlotScale ComputePlotScale(const PlotModel& model, const gfx::Canvas& canvas);

// Screen column and row of a value: clamped to +-2000 before rounding (halves to even), so
// far-off values stay at a fixed distance off the frame.
std::int16_t ScreenX(const PlotScale& scale, Real x);
std::int16_t ScreenY(const PlotScale& scale, Real y);

// Marker 1..15 at the point; other kinds draw nothing. Leaves the current position at the end
// of its last line.
void DrawMarker(gfx::Canvas& canvas, const PlotScale& scale, Real x, Real y, std::uint16_t kind);

// How a plot ended.
struct PlotOutcome {
    enum class Kind { Completed, Escape, EvalError, Overflow };
    Kind kind = Kind::Completed;
    EvalError code = 0; // for EvalError
    bool operator==(const PlotOutcome&) const = default;
};

// Shown when the scale or a curve value leaves the range of the reals.
inline constexpr std::string_view kPlotOverflow = "Zahlen\x81"
                                                  "berlauf beim Zeichnen der Grafik";

// The message for an ended plot (the evaluation error's or kPlotOverflow); nothing otherwise.
void ShowPlotOutcome(Ui& ui, const PlotOutcome& outcome);

// The classic grid of an axis: a tick at from and at each step accumulated from it, with the
// label the grid shows.
std::vector<ModelTick> ClassicTicks(Real from, Real to, Real step);

// The classic curves of the model's series at 101 samples each, and their abscissas.
void SampleClassicCurves(PlotModel& model);

// The axes: frame, dotted grid, tick labels. Used by DrawClassicPlot; exposed for tests.
PlotOutcome DrawAxes(gfx::Canvas& canvas, const PlotModel& model, const PlotScale& scale,
                     PlotKeyboard& keys);

// The classic curve's samples for parameter value p (1..15; any without a parameter), as
// DrawPlot draws them.
std::vector<CurveSample> CurveSamples(GraphContext& context, int p);

// Whether record r belongs to the points of these criteria: every variable that has a value
// lies within a relative 0.1 percent of the record's (NoValue matches anything).
bool RecordMatches(const VariableArray& criteria, const DataTable& table, int r);

// The characters of the title and captions that the classic font has no glyph for (it shows
// a small box), each once, CP437; empty when it has them all.
Text ClassicMissingGlyphs(const GraphFormat& format);

// The whole classic plot of a model built for it: frame, grid and labels, captions, then per
// parameter value its points (and connections) and its curve of 101 samples. Ends at once on
// Escape, on an evaluation error of a curve sample (with its code) and on an overflow. The
// variables are left as the plot's evaluations leave them, sample by sample.
PlotOutcome DrawClassicPlot(const PlotModel& model, gfx::Canvas& canvas, PlotKeyboard& keys,
                            VariableArray& variables);

// The classic plot with the confirmed format, the plot mode, the data and the last fit.
PlotOutcome DrawPlot(GraphContext& context, gfx::Canvas& canvas, PlotKeyboard& keys);

} // namespace zor
