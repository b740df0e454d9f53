#include "data/csv_input.h"

#include "common/cp437.h"
#include "common/types.h"
#include "data/reader.h"

#include <algorithm>

namespace zor {

namespace {

constexpr std::string_view kSeparators = ";\t,";

// UTF-16 behind its byte order mark as UTF-8; false without the mark. What is no character
// (a lone surrogate, an odd last byte) becomes U+FFFD.
bool DecodeUtf16(std::string_view bytes, std::string& utf8) {
    if (bytes.size() < 2) return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    const bool little = b0 == 0xFF && b1 == 0xFE, big = b0 == 0xFE && b1 == 0xFF;
    if (!little && !big) return false;
    const auto unit = [&](std::size_t i) {
        const auto lo = static_cast<unsigned char>(bytes[i + (big ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(bytes[i + (big ? 0 : 1)]);
        return char32_t(hi << 8 | lo);
    };
    utf8.clear();
    utf8.reserve(bytes.size());
    std::size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(utf8, cp);
    }
    if (i < bytes.size()) AppendUtf8(utf8, 0xFFFD);
    return true;
}

std::string Trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(" \t") - a + 1));
}

// One record of the export: its text (quotes kept, inner line ends too) as it stands in the
// bytes.
struct RecordText {
    std::string_view text;
    int firstLine = 1;
    int lines = 1;         // the lines it spans
    bool unclosed = false; // a quote opened and the export ended: the record is its first line
};

// Goes through the records of the bytes. A quote opens where a cell begins: at the start of
// the record or after one of the separators given, blanks before it allowed.
class Splitter {
  public:
    Splitter(std::string_view bytes, std::string_view separators)
        : bytes_(bytes), separators_(separators) {}
    bool done() const { return at_ >= bytes_.size(); }

    RecordText next() {
        RecordText record;
        record.firstLine = line_;
        const std::size_t start = at_, n = bytes_.size();
        bool quoted = false, cellStart = true;
        std::size_t firstEnd = std::string_view::npos, afterFirst = 0;
        for (std::size_t i = start; i < n;) {
            const char c = bytes_[i];
            if (c == '\r' || c == '\n') {
                const std::size_t after = i + 1 + (c == '\r' && i + 1 < n && bytes_[i + 1] == '\n');
                if (!quoted) {
                    record.text = bytes_.substr(start, i - start);
                    at_ = after;
                    line_ += record.lines;
                    return record;
                }
                if (firstEnd == std::string_view::npos) {
                    firstEnd = i;
                    afterFirst = after;
                }
                ++record.lines;
                i = after;
                continue;
            }
            if (quoted) {
                if (c == '"') {
                    if (i + 1 < n && bytes_[i + 1] == '"')
                        ++i;
                    else
                        quoted = false;
                }
            } else if (c == '"' && cellStart) {
                quoted = true;
                cellStart = false;
            } else if (separators_.find(c) != std::string_view::npos) {
                cellStart = true;
            } else if (c != ' ' && c != '\t') {
                cellStart = false;
            }
            ++i;
        }
        record.unclosed = quoted;
        if (quoted && firstEnd != std::string_view::npos) {
            // The rest of the export is read again without the quote that never closed.
            record.text = bytes_.substr(start, firstEnd - start);
            record.lines = 1;
            at_ = afterFirst;
        } else {
            record.text = bytes_.substr(start);
            at_ = n;
        }
        line_ += record.lines;
        return record;
    }

  private:
    std::string_view bytes_;
    std::string_view separators_;
    std::size_t at_ = 0;
    int line_ = 1;
};

struct Cells {
    std::vector<std::string> cells; // raw bytes, unquoted, blanks around them removed
    bool blank = true;              // no cell holds anything
};

// The cells of a record, with the quote rule of the Splitter. Reuses the vector's storage.
void Split(std::string_view text, char separator, Cells& out) {
    out.cells.clear();
    out.blank = true;
    std::string cell;
    bool quoted = false, cellStart = true;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char c = end ? separator : text[i];
        if (quoted && !end) {
            if (c != '"')
                cell += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                cell += text[++i];
            else
                quoted = false;
            continue;
        }
        quoted = false;
        if (c == separator) {
            out.cells.push_back(Trim(cell));
            if (!out.cells.back().empty()) out.blank = false;
            cell.clear();
            cellStart = true;
        } else if (c == '"' && cellStart) {
            quoted = true;
            cellStart = false;
        } else {
            if (c != ' ' && c != '\t') cellStart = false;
            cell += c;
        }
    }
}

// The separator of a line: the first of ";", tab and "," that it holds outside quotes.
char SeparatorOf(std::string_view text) {
    for (char candidate : kSeparators) {
        bool quoted = false, cellStart = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                    ++i;
                else if (c == '"')
                    quoted = false;
            } else if (c == candidate) {
                return candidate;
            } else if (c == '"' && cellStart) {
                quoted = true;
                cellStart = false;
            } else if (c != ' ' && c != '\t') {
                cellStart = false;
            }
        }
    }
    return ';';
}

bool IsBlankRecord(std::string_view text, Cells& cells) {
    Split(text, SeparatorOf(text), cells);
    return cells.blank;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits grouped in threes by points as a whole number shows them: "1.234", "-12.345.678";
// never with a leading zero ("0.125" is a fraction).
bool GroupedByPoints(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    std::size_t lead = 0;
    while (lead < s.size() && IsDigit(s[lead]))
        ++lead;
    if (lead == 0 || lead > 3 || s[0] == '0' || lead == s.size()) return false;
    for (std::size_t i = lead; i < s.size(); i += 4)
        if (s.size() - i < 4 || s[i] != '.' || !IsDigit(s[i + 1]) || !IsDigit(s[i + 2]) ||
            !IsDigit(s[i + 3]))
            return false;
    return true;
}

// How the cells of a file with decimal commas are read.
struct Reading {
    bool decimalComma = true;
    bool groupedWhole = false; // "2.469" is 2469
};

// The cell as a value text of the table format: a decimal comma as the point, grouping
// points dropped. Anything that is not printable ASCII becomes "?": a blank would split the
// value in two and the reader would read other bytes as blanks; "?" makes it refuse the line
// as it refuses any value it cannot read.
std::string ValueText(std::string cell, const Reading& reading) {
    const auto comma = cell.find(',');
    if (reading.decimalComma && comma != std::string::npos &&
        cell.find(',', comma + 1) == std::string::npos) {
        std::string whole = cell.substr(0, comma);
        if (GroupedByPoints(whole)) std::erase(whole, '.');
        cell = whole + "." + cell.substr(comma + 1);
    } else if (reading.decimalComma && reading.groupedWhole && GroupedByPoints(cell)) {
        std::erase(cell, '.');
    }
    for (char& c : cell) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F) c = '?';
    }
    return cell;
}

bool Converts(const std::string& valueText) {
    Real value;
    return !valueText.empty() && ConvertTableValue(valueText, DataStorage::Extended, value);
}

bool IsNumber(const std::string& cell, bool decimalComma) {
    return Converts(ValueText(cell, {decimalComma, true}));
}

// What the numbers of a file with decimal commas show of their decimal mark.
struct Marks {
    bool comma = false; // a number with a decimal comma
    bool point = false; // a number whose point cannot be a thousands point ("1.5", "0.125")
};

void NoteMarks(const Cells& cells, Marks& marks) {
    for (const std::string& cell : cells.cells) {
        if (cell.find(',') != std::string::npos) {
            marks.comma = marks.comma || IsNumber(cell, true);
        } else if (cell.find('.') != std::string::npos && !GroupedByPoints(cell)) {
            marks.point = marks.point || Converts(ValueText(cell, {false, false}));
        }
    }
}

// Why the reader must not take the record, for zorfit's lines and in German for zor's
// question; empty when it may.
struct Why {
    std::string english, german;
};
Why Refusal(const RecordText& record, const Cells& cells, bool ambiguousGroups) {
    if (record.unclosed) return {"quote not closed", "Anführungszeichen nicht geschlossen"};
    if (record.lines > 1) {
        const std::string last = std::to_string(record.firstLine + record.lines - 1);
        return {"quoted cell closed only on line " + last,
                "Zelle in Anführungszeichen erst in Zeile " + last + " geschlossen"};
    }
    for (std::size_t c = 0; c < cells.cells.size(); ++c) {
        const std::string& cell = cells.cells[c];
        const std::string number = std::to_string(c + 1);
        if (cell.empty()) return {"empty cell " + number, "Zelle " + number + " ist leer"};
        if (ambiguousGroups && GroupedByPoints(cell))
            return {"cell " + number +
                        " is ambiguous: thousands or a decimal point, the file has both decimal "
                        "commas and points",
                    "Zelle " + number + " ist mehrdeutig: Tausender- oder Dezimalpunkt"};
    }
    return {};
}

} // namespace

bool LooksLikeCsv(std::string_view start) {
    std::string decoded;
    if (DecodeUtf16(start, decoded)) start = decoded;
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    while (!start.empty()) {
        const std::size_t end = std::min(start.find_first_of("\r\n"), start.size());
        const std::string_view line = start.substr(0, end);
        start.remove_prefix(std::min(end + 1, start.size()));
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        // A comment of ZOR: its first character decides, as the reader's.
        if (line[0] == 'C' || line[0] == 'c' || line[0] == '*') continue;
        // A line the table reader reads as it stands stays a table.
        bool table = true;
        for (std::size_t i = first; i < line.size() && table;) {
            const std::size_t end = std::min(line.find_first_of(" \t", i), line.size());
            Real value;
            table = ConvertTableValue(line.substr(i, end - i), DataStorage::Extended, value);
            i = line.find_first_not_of(" \t", end);
            if (i == std::string_view::npos) break;
        }
        if (table) return false;
        const char separator = SeparatorOf(line);
        if (line.find(separator) == std::string_view::npos) return false;
        Cells cells;
        Split(line, separator, cells);
        int numbers = 0, names = 0;
        for (const std::string& cell : cells.cells)
            if (!cell.empty()) ++(IsNumber(cell, separator != ',') ? numbers : names);
        // Cells of numbers, or a header of names only; a mix is a table line with a mistake.
        return numbers + names >= 2 && (numbers == 0 || names == 0);
    }
    return false;
}

CsvTable ConvertCsv(std::string bytes, bool skipEmpty) {
    CsvTable out;
    if (std::string decoded; DecodeUtf16(bytes, decoded)) bytes = std::move(decoded);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const SourceEncoding encoding =
        IsValidUtf8(bytes) ? SourceEncoding::Utf8 : SourceEncoding::Windows1252;
    // The messages quote the export as it is; the passes below go through the same bytes.
    out.original = OriginalLines(std::move(bytes), encoding);
    const std::string_view text = out.original.bytes();
    Cells cells;

    // The first line that holds anything: the header when a cell is no number; the
    // separator is that of the first data line.
    {
        Splitter splitter(text, kSeparators);
        RecordText record;
        const auto nextFilled = [&] {
            while (!splitter.done())
                if (!IsBlankRecord((record = splitter.next()).text, cells)) return true;
            return false;
        };
        if (nextFilled()) {
            const RecordText first = record;
            const char guess = SeparatorOf(first.text);
            const bool header = std::any_of(cells.cells.begin(), cells.cells.end(), [&](auto& c) {
                return !c.empty() && !IsNumber(c, guess != ',');
            });
            if (header) out.headerLine = first.firstLine;
            out.separator = SeparatorOf(header && nextFilled() ? record.text : first.text);
        }
    }
    out.decimalComma = out.separator != ',';
    const std::string_view separators(&out.separator, 1);
    // Split by its separator alone, the export may join the header's line to others.
    const auto holdsHeader = [&out](const RecordText& r) {
        return out.headerLine >= r.firstLine && out.headerLine < r.firstLine + r.lines;
    };

    Reading reading{out.decimalComma, false};
    bool ambiguousGroups = false;
    if (out.decimalComma) {
        Marks marks;
        for (Splitter splitter(text, separators); !splitter.done();) {
            const RecordText record = splitter.next();
            if (holdsHeader(record)) continue;
            Split(record.text, out.separator, cells);
            NoteMarks(cells, marks);
            if (marks.comma && marks.point) break;
        }
        reading.groupedWhole = marks.comma && !marks.point;
        ambiguousGroups = marks.comma && marks.point;
    }

    // Room for refused lines, which may grow to twice their length: no copy while it grows.
    // Pages never written take no memory.
    out.table.reserve(2 * text.size());
    // The cells of the first data line, which every data line must have.
    std::size_t firstCells = 0;
    int firstLine = 0;
    for (Splitter splitter(text, separators); !splitter.done();) {
        const RecordText record = splitter.next();
        Split(record.text, out.separator, cells);
        if (holdsHeader(record)) out.headerLine = cells.blank ? 0 : record.firstLine;
        if (out.headerLine == record.firstLine) {
            out.table += 'C';
            for (std::string name : cells.cells) {
                // A name over two lines is reported on one.
                for (std::size_t at; (at = name.find("\r\n")) != std::string::npos;)
                    name.replace(at, 2, " ");
                std::replace(name.begin(), name.end(), '\r', ' ');
                std::replace(name.begin(), name.end(), '\n', ' ');
                out.names.push_back(ToUtf8(name, encoding));
            }
        } else if (!cells.blank && skipEmpty &&
                   std::any_of(cells.cells.begin(), cells.cells.end(),
                               [](const std::string& cell) { return cell.empty(); })) {
            ++out.emptySkipped;
        } else if (!cells.blank) {
            if (firstCells == 0) {
                firstCells = cells.cells.size();
                firstLine = record.firstLine;
            }
            Why why = Refusal(record, cells, ambiguousGroups);
            // Read as it stands, a line short of cells would cut every record to its width.
            const bool misfit = why.english.empty() && cells.cells.size() != firstCells;
            if (misfit) {
                const std::string counts[] = {std::to_string(cells.cells.size()),
                                              std::to_string(firstLine),
                                              std::to_string(firstCells)};
                why = {counts[0] + " cells where line " + counts[1] + " has " + counts[2],
                       counts[0] + " Zellen, Zeile " + counts[1] + " hat " + counts[2]};
            }
            if (!why.english.empty()) {
                out.original.refuse(record.firstLine, std::move(why.english));
                if (out.reasons.size() <= std::size_t(MaxRejectedLines))
                    out.reasons.emplace(record.firstLine, std::move(why.german));
                // The line gets the count of values of the first data line, which the reader
                // compares, so that it changes no width: an unclosed quote's one cell would
                // cut every record to one value.
                const std::size_t count = std::min(firstCells, std::size_t(MaxValues));
                for (std::size_t c = 0; c < count; ++c)
                    out.table.append(c ? " ?" : "?");
            } else {
                for (std::size_t c = 0; c < cells.cells.size(); ++c) {
                    const std::string& cell = cells.cells[c];
                    if (reading.groupedWhole && out.wholeGroupedLine == 0 &&
                        cell.find(',') == std::string::npos && GroupedByPoints(cell)) {
                        out.wholeGroupedLine = record.firstLine;
                        out.wholeGroupedCell = ToUtf8(cell, encoding);
                    }
                    out.table.append(c ? " " : "").append(ValueText(cell, reading));
                }
            }
        }
        out.table.append(std::size_t(record.lines), '\n');
    }
    return out;
}

} // namespace zor
