#pragma once
// Spreadsheet exports (CSV) translated into the table format the reader knows.
//
// The separator is ";", a tab or "," as the first data line shows it, tried in that order (a
// line "1,5;2" is separated by ";"). Unless the separator is ",", a decimal comma is read as
// the point, and points before it group thousands ("1.234,5" is 1234.5). Cells may be quoted
// ("..." with "" for a quote). A first line with a cell that is no number is the header: its
// names are kept and it becomes a comment. A line with an empty cell is refused; a line whose
// cells are all empty is blank. Each line of the export stays one line of the table, so line
// numbers keep their meaning; a quoted cell that goes on over a line end leaves blank lines.
#include "batch/stderr_ui.h"

#include <string>
#include <string_view>
#include <vector>

namespace zor::batch {

struct CsvTable {
    char separator = ';';
    bool decimalComma = true;
    std::vector<std::string> names; // the header's cells, UTF-8; empty without a header
    int headerLine = 0;             // 0 without a header
    int emptySkipped = 0;           // lines dropped for an empty cell
    std::string table;              // the table-format text, LF line ends
    OriginalLines original;         // the export's lines in UTF-8, and the refused ones
};

// The bytes of an export: UTF-8 (a byte order mark is dropped) or, when they are not valid
// UTF-8, Windows-1252 as spreadsheets write it.
// With skipEmpty a line with an empty cell (but not all empty) is dropped, before the reader
// sees it, and counted.
CsvTable ConvertCsv(std::string_view bytes, bool skipEmpty = false);

} // namespace zor::batch
