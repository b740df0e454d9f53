#pragma once
// The dialog "Grafik Formatierung": the 44 texts of the graph format in their input lines.
#include "graph/graph_format_edit.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/widgets/input_line.h"

#include <array>
#include <memory>

namespace zor::tui {
class Program;
}

namespace zor {

// The input lines in field order (GraphFormat::field).
using GraphFormatLines = std::array<tui::InputLine*, GraphFieldCount>;

// Builds the dialog (not yet loaded); the lines are filled in. Throws std::bad_alloc.
std::unique_ptr<tui::Dialog> MakeGraphFormatDialog(GraphFormatLines& lines);

// Runs the dialog modally on the desktop of the program: a fresh one on every call,
// loaded with the 44 texts and storing them back on OK. Too little memory to build it is
// reported by the caller (EditGraphFormat), so this one says nothing.
class TuiGraphFormatDialog final : public GraphFormatDialog {
  public:
    explicit TuiGraphFormatDialog(tui::Program& program) : program_(program) {}
    Result run(GraphFormat& format) override;

  private:
    tui::Program& program_;
};

} // namespace zor
