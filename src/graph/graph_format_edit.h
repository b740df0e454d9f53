#pragma once
// Filling, showing and checking the graph format.
#include "graph/graph_state.h"

namespace zor {

inline constexpr std::string_view kLowMemory = "Nicht genug Arbeitsspeicher.";

// The dialog that shows the 44 texts and lets the user edit them in place.
class GraphFormatDialog {
  public:
    enum class Result { Ok, Cancel, LowMemory };
    virtual ~GraphFormatDialog() = default;
    virtual Result run(GraphFormat& format) = 0;
};

// Builds the defaults from form and data when no valid format exists, runs the dialog, and
// checks the entries after OK until they are valid (formatEntered then set, true returned) or
// the dialog is left otherwise (false). Every problem is told through context.ui.
bool EditGraphFormat(GraphContext& context, GraphFormatDialog& dialog);

// The steps of EditGraphFormat, for tests and zorfit.
// Marks the used variables and fills constants, abscissa and parameter defaults; false (with
// its message) when data are missing or no term mentions a variable.
bool BuildVariableDefaults(GraphContext& context);
// Ranges, steps and axis captions from the data; with no abscissa the abscissa is 0..0.
void FillRangeDefaults(GraphContext& context);
// The checks after OK, each failure shown at once; true when all passed. Clears
// formatEntered first and sets it again on success.
bool CheckGraphFormat(GraphContext& context);

// The value of a graph-format text, or NoValue when it is not a number.
Real GraphTextValue(const Text& text);

} // namespace zor
