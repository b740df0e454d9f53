#include "data/reader.h"

#include "common/cp437.h"
#include "common/line_files.h"
#include "common/number_text.h"
#include "common/text.h"
#include "data/csv_input.h"
#include "platform/sys/anonymous_file.h"
#include "platform/sys/editor_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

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

// The line after the limit's message: how to read more.
Text RecordLimitLine(int limit) {
    return "Grenze: " + std::to_string(limit) + " Datensätze (--max-records N, ZOR_MAX_RECORDS)"_cp;
}

Text RightAligned(int n, int width) {
    Text s = std::to_string(n);
    if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), ' ');
    return s;
}

// Begins record r: the record limit and the storage. False when the read must stop; the
// messages have been shown.
bool BeginRecord(DataTable& table, Ui& ui, int r) {
    if (table.maxRecords > 0 && r > table.maxRecords) {
        ui.error(TooManyData() + "\r" + RecordLimitLine(table.maxRecords));
        return false;
    }
    if (!table.TakeRecordSlot(r)) {
        // What the read took goes back at once: whatever comes next needs memory.
        table.recordCount = 0;
        table.ReleaseSlotsAbove(0);
        ui.error("Nicht genug Arbeitsspeicher."_cp);
        ui.error(TooManyData());
        return false;
    }
    table.recordCount = r;
    return true;
}

constexpr std::size_t MaxLineLength = 255;
// A spreadsheet export is converted in memory: up to this size.
constexpr std::uint64_t MaxCsvBytes = std::uint64_t(1) << 30;

// The data lines of a file with their line numbers; the lines it has to repair it names
// through ui.dataLine.
class DataLines {
  public:
    explicit DataLines(Ui& ui) : ui_(ui) {}
    // The file opened already where one is given, else by its name.
    bool open(const std::string& fileName, const OpenedFile* opened) {
        if (!opened) return reader_.open(fileName);
        reader_.open(*opened);
        return true;
    }
    bool eof() { return reader_.eof(); }
    bool failed() const { return reader_.failed(); }

    // Reads the next line that is neither a comment nor blank, normalised; false at the end
    // of the file. The text stays valid until the next call.
    bool next(std::string_view& line) {
        while (reader_.readLine(raw_)) {
            ++number_;
            // One character more than a line holds tells whether there were more.
            const bool cut = raw_.size() > MaxLineLength;
            if (cut) raw_.resize(MaxLineLength);
            // One pass: what normalising would change, and where the text ends.
            bool replaced = false, changed = !raw_.empty() && raw_[0] == '*';
            std::size_t end = 0;
            for (std::size_t i = 0; i < raw_.size(); ++i) {
                const auto u = static_cast<unsigned char>(raw_[i]);
                if (u < 32 || u > 126) {
                    changed = true;
                    replaced = replaced || raw_[i] != '\t';
                } else if (u != ' ') {
                    end = i + 1;
                }
            }
            if (changed) {
                normalised_ = raw_;
                NormaliseDataLine(normalised_);
                line = normalised_;
            } else {
                line = std::string_view(raw_).substr(0, end);
            }
            // Blank once normalised, or a comment ("C", "c", or "*" read as "C").
            if (line.empty() || line[0] == 'c' || line[0] == 'C') continue;
            if (cut) ui_.dataLine(DataLineEvent::Cut, number_, 0, raw_);
            if (replaced) ui_.dataLine(DataLineEvent::Replaced, number_, 0, raw_);
            return true;
        }
        return false;
    }
    // Names the line last returned.
    void note(DataLineEvent event, int record = 0) { ui_.dataLine(event, number_, record, raw_); }
    int number() const { return number_; }

  private:
    Ui& ui_;
    LineReader reader_{MaxLineLength + 1};
    Text raw_, normalised_;
    int number_ = 0;
};

// Finished: the end of the file was reached and dataValid decided. Stopped: the read was given up
// and dataValid stayed false. OneValueLine: only in automatic mode, asks for the line format.
enum class TableOutcome { Finished, Stopped, OneValueLine };

// reasons: why the lines of a converted export were refused, by line (German, UTF-8).
TableOutcome ReadTableFormat(DataTable& table, Ui& ui, const std::string& fileName,
                             const OpenedFile* opened, bool automatic,
                             const std::map<int, std::string>* reasons = nullptr) {
    table.recordCount = 0;
    table.Reset(MaxValues);
    // The running minimum of the values a line holds; 0 until a data line is met.
    table.variableCount = 0;
    bool anyDataLine = false;
    int rejected = 0;
    DataLines reader(ui);
    if (!reader.open(fileName, opened)) {
        ui.error(InputFileError());
        return TableOutcome::Stopped;
    }
    std::string_view line;
    std::string_view texts[MaxValues];
    while (reader.next(line)) {
        int count = 0;
        std::size_t i = 0;
        // Further values than 20 are ignored: a record holds 20.
        while (count < MaxValues) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            if (i >= line.size()) break;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ')
                ++i;
            texts[count++] = line.substr(start, i - start);
        }
        // The first data line decides how many values a record keeps: the table holds as
        // many variables as its shortest line, and further values are never used.
        if (!anyDataLine) table.Reset(count);
        const int r = table.recordCount + 1;
        if (!BeginRecord(table, ui, r)) {
            if (r > 1) reader.note(DataLineEvent::Record, r);
            return TableOutcome::Stopped;
        }
        table.setFileLine(r, reader.number());
        Real* row = table.row(r);
        const int stored = std::min(count, table.width());
        bool failed = false;
        for (int k = 0; k < count; ++k) {
            Real value;
            if (!ConvertTableValue(texts[k], table.storage, value))
                failed = true;
            else if (k < stored)
                row[k] = value;
        }
        std::fill(row + stored, row + table.width(), EmptyCell(table.storage));
        if (line.find_first_not_of(' ', i) != std::string_view::npos)
            reader.note(DataLineEvent::ExtraValues);
        if (failed) {
            table.recordCount = r - 1;
            if (++rejected > MaxRejectedLines) {
                ui.error("Es sind mehr als 10 Fehler aufgetreten. Daher wird die Aktion "
                         "abgebrochen."_cp);
                reader.note(DataLineEvent::Rejected);
                return TableOutcome::Stopped;
            }
            // A line refused by the conversion is named with its number and why: the
            // export's line is not the one the question would otherwise leave to guess.
            Text where;
            if (reasons)
                if (const auto found = reasons->find(reader.number()); found != reasons->end())
                    where = "Zeile " + std::to_string(reader.number()) + ": " +
                            Utf8ToCp437(found->second) + "\r";
            const Answer answer = ui.ask(MessageKind::Warning,
                                         where + "Fehler in der eingelesenen Zeile. Die Zeile wird "
                                                 "ignoriert!\rAbbrechen ?"_cp);
            reader.note(DataLineEvent::Rejected);
            if (answer == Answer::Yes) return TableOutcome::Stopped;
        }
        if (!anyDataLine || count < table.variableCount) table.variableCount = std::int16_t(count);
        anyDataLine = true;
        if (!failed && table.recordSink) table.recordSink(r, row, reader.number());
        if (automatic && table.variableCount == 1) return TableOutcome::OneValueLine;
    }
    if (reader.failed()) {
        ui.error(InputFileError());
        return TableOutcome::Stopped;
    }
    table.dataValid = table.variableCount >= 2 && table.recordCount >= 2;
    return TableOutcome::Finished;
}

void ReadLineFormat(DataState& data, Ui& ui, const std::string& fileName,
                    const OpenedFile* opened) {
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
    table.Reset(n, n);
    DataLines reader(ui);
    if (!reader.open(fileName, opened)) {
        ui.error(InputFileError());
        return;
    }
    std::string_view line;
    while (!reader.eof()) {
        const int r = table.recordCount + 1;
        if (!BeginRecord(table, ui, r)) return;
        for (int k = 0; k < n; ++k) {
            if (!reader.next(line)) {
                table.recordCount = r - 1;
                break;
            }
            if (k == 0) table.setFileLine(r, reader.number());
            if (!ConvertLineValue(line, table.storage, table.row(r)[k])) {
                ui.error(InputFileError());
                reader.note(DataLineEvent::Rejected);
                return;
            }
        }
        if (table.recordCount == r && table.recordSink)
            table.recordSink(r, table.row(r), table.fileLine(r));
    }
    if (reader.failed()) {
        ui.error(InputFileError());
        return;
    }
    table.dataValid = table.recordCount >= 2;
}

} // namespace

// The star is changed first, so that ClassifyDataLine needs to look only for the letter. A line of
// nothing but blanks ends up empty.
void NormaliseDataLine(Text& line) {
    if (!line.empty() && line[0] == '*') line[0] = 'C';
    for (char& c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) c = ' ';
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
}

namespace {

// A spreadsheet's "Unicode text": read byte by byte, its NULs would become blanks between the
// digits and split every value.
bool StartsWithUtf16Mark(std::string_view start) {
    return start.size() >= 2 && ((start[0] == '\xFF' && start[1] == '\xFE') ||
                                 (start[0] == '\xFE' && start[1] == '\xFF'));
}

bool StartsWithUtf16Mark(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    char mark[2] = {};
    struct stat st {};
    const bool two = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, mark, 2) == 2;
    ::close(fd);
    return two && StartsWithUtf16Mark(std::string_view(mark, 2));
}

bool ToCell(const NumberConversion& number, DataStorage storage, Real& value) {
    return number.ok() && StoreDataValue(storage, number.value, value);
}

} // namespace

bool ConvertTableValue(std::string_view text, DataStorage storage, Real& value) {
    if (text.size() > 255) return false;
    // Nothing to repair where a digit or a sign before one begins the text.
    if (!text.empty() && text[0] != '.' && (text.size() < 2 || text[0] != '-' || text[1] != '.'))
        return ToCell(ConvertNumber(text), storage, value);
    char buffer[258];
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

// Repairs the first point wherever it stands, since blanks may precede the number: "  -.5" becomes
// "  -0.5", and "1.5" stays as it is. Without a point find() gives npos, which no index equals.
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

bool ParseRecordLimit(std::string_view text, int& limit) {
    if (text.empty() || text.size() > 10) return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int>::max()) return false;
    limit = int(value);
    return true;
}

bool RecordLimitFromEnvironment(int& limit) {
    const char* text = std::getenv("ZOR_MAX_RECORDS");
    if (!text || !*text) return true;
    return ParseRecordLimit(text, limit);
}

namespace {

Text Summary(const DataTable& table) {
    // More than 9999 records widen both counts alike, so that they stay one above the other.
    const int width = std::max(4, int(std::to_string(table.recordCount).size()));
    return "       " + RightAligned(table.recordCount, width) + ": Zeilen " + "\r" + "       " +
           RightAligned(table.variableCount, width) + ": Spalten" + "\r" + "           gelesen";
}

} // namespace

bool FileLooksLikeCsv(const std::string& fileName) {
    std::FILE* f = std::fopen(fileName.c_str(), "rbe");
    if (!f) return false;
    char start[8192];
    const std::size_t n = std::fread(start, 1, sizeof start, f);
    std::fclose(f);
    return LooksLikeCsv(std::string_view(start, n));
}

namespace {

// A spreadsheet export, converted into a table and read as one; the summary says what the
// conversion took the file for and the names of its columns.
void ReadCsvFile(DataState& data, Ui& ui, const std::string& fileName) {
    DataTable& table = data.dataTable;
    table.recordCount = 0;
    table.variableCount = 0;
    std::string bytes;
    sys::AnonymousFile converted;
    CsvTable csv;
    bool read = false;
    try {
        read = ReadWholeFile(fileName, bytes, MaxCsvBytes) == ReadResult::Ok;
        if (read) csv = ConvertCsv(std::move(bytes), data.skipEmpty);
    } catch (const std::bad_alloc&) {
        ui.error("Nicht genug Arbeitsspeicher."_cp);
        return;
    }
    if (!read || !converted.create(csv.table)) {
        ui.error(InputFileError());
        return;
    }
    csv.table = std::string();
    ReadTableFormat(table, ui, converted.path(), nullptr, false, &csv.reasons);
    if (!table.dataValid) return;
    table.ReleaseSlotsAbove(table.recordCount);
    for (const std::string& name : csv.names)
        table.columnNames.push_back(Utf8ToCp437(name));
    const std::string separator = csv.separator == '\t' ? std::string("Tabulator")
                                                        : "'" + std::string(1, csv.separator) + "'";
    Text text = Summary(table) + "\rCSV-Datei: Trennzeichen " + separator +
                (csv.decimalComma ? ", Dezimalkomma" : ", Dezimalpunkt");
    if (csv.emptySkipped > 0)
        text += "\r" + std::to_string(csv.emptySkipped) +
                (csv.emptySkipped == 1 ? " Zeile mit leeren Zellen übergangen"_cp
                                       : " Zeilen mit leeren Zellen übergangen"_cp);
    // The names beside X1..Xn, as many lines as they need.
    Text line;
    for (std::size_t i = 0; i < table.columnNames.size() && int(i) < table.variableCount; ++i) {
        const Text item = "X" + std::to_string(i + 1) + " " + table.columnNames[i].substr(0, 30);
        if (!line.empty() && line.size() + item.size() + 2 > 44) {
            text += "\r" + line + ",";
            line.clear();
        }
        line += (line.empty() ? "" : ", ") + item;
    }
    if (!line.empty()) text += "\r" + line;
    ui.info(text);
}

} // namespace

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
        // No further digit is added from 100000 on, so a long digit string cannot overflow:
        // "1000000" yields 100000, which the caller's range check still refuses. The largest
        // possible result is 999999.
        if (value < 100000) value = value * 10 + (text[i] - '0');
    }
    n = int(negative ? -value : value);
    return true;
}

namespace {

// ReadDataFile of a file opened already, where one is given.
void ReadDataFile(DataState& data, bool& formatEntered, Ui& ui, const std::string& fileName,
                  const OpenedFile* opened) {
    DataTable& table = data.dataTable;
    formatEntered = false;
    table.dataValid = false;
    table.columnNames.clear();
    if (data.dataFormat == DataFormat::Csv ||
        (data.dataFormat == DataFormat::Automatic && data.detectCsv &&
         (opened ? LooksLikeCsv(opened->head()) : FileLooksLikeCsv(fileName)))) {
        ReadCsvFile(data, ui, fileName);
        return;
    }
    if (opened ? StartsWithUtf16Mark(opened->head()) : StartsWithUtf16Mark(fileName)) {
        table.recordCount = 0;
        table.variableCount = 0;
        ui.error("Die Datei ist in UTF-16 (Unicode-Text) gespeichert.\rBitte als Text in "
                 "UTF-8 oder als CSV speichern."_cp);
        return;
    }
    switch (data.dataFormat) {
    case DataFormat::Automatic:
        // A file of one value a line is read again from its start, in the line format.
        if (ReadTableFormat(table, ui, fileName, opened, true) == TableOutcome::OneValueLine)
            ReadLineFormat(data, ui, fileName, opened);
        break;
    case DataFormat::Table:
        ReadTableFormat(table, ui, fileName, opened, false);
        break;
    case DataFormat::Lines:
        ReadLineFormat(data, ui, fileName, opened);
        break;
    case DataFormat::Csv:
        break;
    }
    if (!table.dataValid) return;
    table.ReleaseSlotsAbove(table.recordCount);
    ui.info(Summary(table));
}

} // namespace

void ReadDataFile(DataState& data, bool& formatEntered, Ui& ui, const std::string& fileName) {
    ReadDataFile(data, formatEntered, ui, fileName, nullptr);
}

bool ReadNamedDataFile(DataState& data, bool& formatEntered, Ui& ui, const std::string& fileName,
                       const OpenedFile* opened) {
    if (opened) {
        ReadDataFile(data, formatEntered, ui, fileName, opened);
        return true;
    }
    OpenedFile file;
    switch (OpenForReading(fileName, file)) {
    case FileAccess::Readable:
        break;
    case FileAccess::Missing:
        ui.error("   Die Datei existiert nicht!\r\rBitte einen anderen Namen wählen"_cp);
        return false;
    case FileAccess::NotAFile:
        ui.error("   Das ist keine reguläre Datei!\r(ein Verzeichnis, ein Gerät oder eine FIFO)\r"
                 "Bitte einen anderen Namen wählen"_cp);
        return false;
    case FileAccess::NotReadable:
        ui.error("   Die Datei kann nicht gelesen werden!\r\rBitte einen anderen Namen wählen"_cp);
        return false;
    }
    ReadDataFile(data, formatEntered, ui, fileName, &file);
    return true;
}

void ReadDataCommand(DataState& data, bool& formatEntered, Ui& ui, std::string_view pattern) {
    const auto name = ui.askFileName(pattern, "Dateiname");
    if (!name) return;
    ReadNamedDataFile(data, formatEntered, ui, *name);
}

} // namespace zor
