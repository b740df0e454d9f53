#include "data/reader.h"

#include "common/cp437.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/text_files.h"

#include <cmath>
#include <cstdio>

namespace zor {

using namespace zor::literals;

namespace {

const Text& TooManyData() {
    static const Text t = "Zuviele Daten! \rDaher wird die Aktion abgebrochen."_cp;
    return t;
}
const Text& InputFileError() {
    static const Text t = "Fehler in der Eingabedatei\r--> Aktion abgebrochen."_cp;
    return t;
}

Text RightAligned(int n, int width) {
    Text s = std::to_string(n);
    if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), ' ');
    return s;
}

// Begins record r: the record limit and the storage. False when the read must stop; the
// messages have been shown.
bool BeginRecord(DataTable& table, Ui& ui, int r) {
    if (r > MaxRecords) {
        ui.error(TooManyData());
        return false;
    }
    if (!table.TakeRecordSlot(r)) {
        ui.error("Nicht genug Arbeitsspeicher."_cp);
        ui.error(TooManyData());
        return false;
    }
    table.recordCount = std::int16_t(r);
    return true;
}

// Reads the next line that is neither a comment nor blank; false at the end of the file.
bool NextDataLine(LineReader& reader, Text& line) {
    while (reader.readLine(line)) {
        NormaliseDataLine(line);
        if (ClassifyDataLine(line) == LineClass::Data) return true;
    }
    return false;
}

enum class TableOutcome { Finished, Stopped, OneValueLine };

TableOutcome ReadTableFormat(DataTable& table, Ui& ui, const std::string& fileName,
                             bool automatic) {
    table.recordCount = 0;
    // The running minimum of the values a line holds; 0 until a data line is met.
    table.variableCount = 0;
    bool anyDataLine = false;
    int rejected = 0;
    LineReader reader;
    if (!reader.open(fileName)) {
        ui.error(InputFileError());
        return TableOutcome::Stopped;
    }
    Text line;
    while (NextDataLine(reader, line)) {
        const int r = table.recordCount + 1;
        if (!BeginRecord(table, ui, r)) return TableOutcome::Stopped;
        RecordSlot& slot = table.record(r);
        int count = 0;
        bool failed = false;
        std::size_t i = 0;
        // Further values than 20 are ignored: a record holds 20.
        while (count < MaxValues) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            if (i >= line.size()) break;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ')
                ++i;
            Real value;
            if (ConvertTableValue(std::string_view(line).substr(start, i - start), table.storage,
                                  value))
                slot.values[std::size_t(count)] = value;
            else
                failed = true;
            ++count;
        }
        if (failed) {
            table.recordCount = std::int16_t(r - 1);
            if (++rejected > 10) {
                ui.error("Es sind mehr als 10 Fehler aufgetreten. Daher wird die Aktion "
                         "abgebrochen."_cp);
                return TableOutcome::Stopped;
            }
            if (ui.ask(MessageKind::Warning,
                       "Fehler in der eingelesenen Zeile. Die Zeile wird ignoriert!\r"
                       "Abbrechen ?"_cp) == Answer::Yes)
                return TableOutcome::Stopped;
        }
        if (!anyDataLine || count < table.variableCount) table.variableCount = std::int16_t(count);
        anyDataLine = true;
        if (automatic && table.variableCount == 1) return TableOutcome::OneValueLine;
    }
    if (reader.failed()) {
        ui.error(InputFileError());
        return TableOutcome::Stopped;
    }
    table.dataValid = table.variableCount >= 2 && table.recordCount >= 2;
    return TableOutcome::Finished;
}

void ReadLineFormat(DataState& data, Ui& ui, const std::string& fileName) {
    DataTable& table = data.dataTable;
    table.recordCount = 0;
    table.variableCount = 0;
    if (!ui.askBlockLength(data.blockLength)) return;
    int n = 0;
    if (!ConvertBlockLength(data.blockLength, n) || n < 2 || n > MaxValues) {
        ui.error("Fehler: Blocklänge (Datei Format)"_cp);
        return;
    }
    table.variableCount = std::int16_t(n);
    LineReader reader;
    if (!reader.open(fileName)) {
        ui.error(InputFileError());
        return;
    }
    Text line;
    while (!reader.eof()) {
        const int r = table.recordCount + 1;
        if (!BeginRecord(table, ui, r)) return;
        RecordSlot& slot = table.record(r);
        for (int k = 0; k < n; ++k) {
            if (!NextDataLine(reader, line)) {
                table.recordCount = std::int16_t(r - 1);
                break;
            }
            if (!ConvertLineValue(line, table.storage, slot.values[std::size_t(k)])) {
                ui.error(InputFileError());
                return;
            }
        }
    }
    if (reader.failed()) {
        ui.error(InputFileError());
        return;
    }
    table.dataValid = table.recordCount >= 2;
}

} // namespace

void NormaliseDataLine(Text& line) {
    if (!line.empty() && line[0] == '*') line[0] = 'C';
    for (char& c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) c = ' ';
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
}

LineClass ClassifyDataLine(const Text& line) {
    if (!line.empty() && (line[0] == 'c' || line[0] == 'C')) return LineClass::Comment;
    if (IsBlank(line)) return LineClass::Blank;
    return LineClass::Data;
}

namespace {

bool ToCell(const NumberConversion& number, DataStorage storage, Real& value) {
    return number.ok() && StoreDataValue(storage, number.value, value);
}

} // namespace

bool ConvertTableValue(std::string_view text, DataStorage storage, Real& value) {
    char buffer[258];
    if (text.size() > 255) return false;
    std::size_t n = 0;
    if (!text.empty() && text[0] == '.') {
        buffer[n++] = '0';
    } else if (text.size() >= 2 && text[0] == '-' && text[1] == '.') {
        buffer[n++] = '-';
        buffer[n++] = '0';
        text.remove_prefix(1);
    }
    for (char c : text)
        buffer[n++] = c;
    return ToCell(ConvertNumber(std::string_view(buffer, n)), storage, value);
}

bool ConvertLineValue(std::string_view line, DataStorage storage, Real& value) {
    char buffer[258];
    if (line.size() > 255) return false;
    std::size_t n = 0;
    const std::size_t point = line.find('.');
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (i == point && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '-')) buffer[n++] = '0';
        buffer[n++] = line[i];
    }
    return ToCell(ConvertNumber(std::string_view(buffer, n)), storage, value);
}

bool ConvertBlockLength(std::string_view text, int& n) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return false;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        if (value < 100000) value = value * 10 + (text[i] - '0');
    }
    n = int(negative ? -value : value);
    return true;
}

void ReadDataFile(DataState& data, bool& formatEntered, Ui& ui, const std::string& fileName) {
    DataTable& table = data.dataTable;
    formatEntered = false;
    table.dataValid = false;
    switch (data.dataFormat) {
    case DataFormat::Automatic:
        // The table reader has closed the file before the file is read again.
        if (ReadTableFormat(table, ui, fileName, true) == TableOutcome::OneValueLine)
            ReadLineFormat(data, ui, fileName);
        break;
    case DataFormat::Table:
        ReadTableFormat(table, ui, fileName, false);
        break;
    case DataFormat::Lines:
        ReadLineFormat(data, ui, fileName);
        break;
    }
    if (!table.dataValid) return;
    table.ReleaseSlotsAbove(table.recordCount);
    ui.info("       " + RightAligned(table.recordCount, 4) + ": Zeilen " + "\r" + "       " +
            RightAligned(table.variableCount, 4) + ": Spalten" + "\r" + "           gelesen");
}

bool ReadNamedDataFile(DataState& data, bool& formatEntered, Ui& ui, const std::string& fileName) {
    if (!IsReadableRegularFile(fileName)) {
        ui.error("   Die Datei existiert nicht!\r\rBitte einen anderen Namen wählen"_cp);
        return false;
    }
    ReadDataFile(data, formatEntered, ui, fileName);
    return true;
}

void ReadDataCommand(DataState& data, bool& formatEntered, Ui& ui, std::string_view pattern) {
    const auto name = ui.askFileName(pattern, "Dateiname");
    if (!name) return;
    ReadNamedDataFile(data, formatEntered, ui, *name);
}

} // namespace zor
