#pragma once
// Spreadsheet exports (CSV) translated into the table format the reader knows.
//
// The separator is ";", a tab or "," as the first data line shows it, tried in that order (a
// line "1,5;2" is separated by ";"). Unless the separator is ",", a decimal comma is read as
// the point, and points before it group thousands ("1.234,5" is 1234.5). A cell grouped in
// threes by points without a comma ("2.469") is the whole number it shows (2469) where the
// file's other numbers have decimal commas; where they have decimal points it is 2.469;
// where the file shows both, such a cell is refused as ambiguous. Cells may be quoted ("..."
// with "" for a quote); a quote opens only where a cell begins, elsewhere it belongs to the
// cell. A first line with a cell that is no number is the header: its names are kept and it
// becomes a comment. A line with an empty cell is refused, and so is one with another count of
// cells than the first data line (which would cut every record to its width); a line whose
// cells are all empty is blank; so is a line whose quote is not closed (the following lines are
// read on their own). UTF-16 with a byte order mark (a spreadsheet's "Unicode text") is decoded.
//
// What the table promises, whatever the bytes: one table line for each line of the export
// (a quoted cell that goes on over a line end leaves blank lines), so that line numbers keep
// their meaning; each cell is one value text of printable ASCII; and no table line is longer
// than the line (or the quoted record) it comes from, but for a refused line, which becomes a
// "?" for each cell of the first data line (20 at most), so that it changes no record's width.
#include "data/original_lines.h"

#include <map>
#include <string>
#include <vector>

namespace zor {

struct CsvTable {
    char separator = ';';
    bool decimalComma = true;
    std::vector<std::string> names; // the header's cells, UTF-8; empty without a header
    int headerLine = 0;             // 0 without a header
    int emptySkipped = 0;           // lines dropped for an empty cell
    std::string table;              // the table-format text, LF line ends
    // The first cell grouped in threes that was read as a whole number ("2.469" as 2469), and
    // its line; 0 for none.
    int wholeGroupedLine = 0;
    std::string wholeGroupedCell;
    OriginalLines original; // the export's lines, and why lines were refused
    // Why lines were refused, in German (UTF-8), by line: as many as the reader names.
    std::map<int, std::string> reasons;
};

// The bytes of an export: UTF-16 with a byte order mark, UTF-8 (a byte order mark is
// dropped) or, when they are not valid UTF-8, Windows-1252 as spreadsheets write it. With
// skipEmpty a line with an empty cell (but not all empty) is dropped before the reader sees
// it, and counted.
CsvTable ConvertCsv(std::string bytes, bool skipEmpty = false);

// Whether the start of a file is a spreadsheet export rather than a table of ZOR: its first
// line that is neither blank nor a comment does not read as a line of a table, but split at
// its separator (as ConvertCsv splits) gives two cells or more, all numbers or all names (a
// header). A line with a mistake among blanks ("1 1,5") stays a table's bad line.
bool LooksLikeCsv(std::string_view start);

} // namespace zor
