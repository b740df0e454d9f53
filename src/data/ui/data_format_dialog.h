#pragma once
// The data format dialog: how the next data files are read.
#include "data/data_table.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/cluster.h"

namespace zor {

inline constexpr std::uint16_t hcDataFormatDialog = 7;
inline constexpr std::uint16_t hcDataFormatChoice = 8;
inline constexpr std::uint16_t hcSkipEmptyCells = 66;

class DataFormatDialogView : public tui::Dialog {
  public:
    DataFormatDialogView();
    tui::RadioButtons* choice = nullptr;
    tui::CheckBoxes* skipEmpty = nullptr;
};

// "Daten Formate": any end but Cancel stores the format and whether a spreadsheet's lines
// with empty cells are dropped; they take effect at the next read.
void DataFormatDialog(tui::Program& program, DataState& data);

} // namespace zor
