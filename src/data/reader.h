#pragma once
// Reading a data file into the DataTable, in table or line format or detecting which.
#include "common/line_files.h"
#include "common/types.h"
#include "common/ui.h"
#include "data/data_table.h"

#include <string>

namespace zor {

// A table read stops at the rejected line after this many.
inline constexpr int MaxRejectedLines = 10;

// A leading "*" becomes "C", every character outside 32..126 a blank, trailing blanks go.
void NormaliseDataLine(Text& line);

// A value text of a table line as the storage keeps it: the leading-zero repair (".5", "-.5"),
// the conversion, and the storage's range. False for a conversion error.
bool ConvertTableValue(std::string_view text, DataStorage storage, Real& value);
// The value of a line-format line, with that format's repair. False for a conversion error.
bool ConvertLineValue(std::string_view line, DataStorage storage, Real& value);
// The block length as a whole number: leading blanks, an optional sign, digits. False when
// the text is not of that form.
bool ConvertBlockLength(std::string_view text, int& n);

// The record limit as --max-records and ZOR_MAX_RECORDS give it: a whole number from 0 (no
// limit) up, digits only. False for any other text.
bool ParseRecordLimit(std::string_view text, int& limit);
// The limit that ZOR_MAX_RECORDS sets, or fallback without it; false (limit unchanged) when
// it is set to a text ParseRecordLimit refuses.
bool RecordLimitFromEnvironment(int& limit);

// Whether the file's first bytes are those of a spreadsheet export (LooksLikeCsv).
bool FileLooksLikeCsv(const std::string& fileName);

// Replaces the table with the file's data, reporting through ui; clears formatEntered. The
// outcome is in data.dataTable.dataValid. The file should exist (the read-data command checks).
void ReadDataFile(DataState& data, bool& formatEntered, Ui& ui, const std::string& fileName);

// The read-data command after its prompt: checks that the name is a readable regular file
// (otherwise the "does not exist" message, the table unchanged) and reads it. False when the
// file could not be opened.
// With opened, the file has been opened already (OpenForReading) and is not looked up again.
bool ReadNamedDataFile(DataState& data, bool& formatEntered, Ui& ui, const std::string& fileName,
                       const OpenedFile* opened = nullptr);

// The read-data command: the file prompt with the pattern, then ReadNamedDataFile.
void ReadDataCommand(DataState& data, bool& formatEntered, Ui& ui, std::string_view pattern);

} // namespace zor
