#include "batch/csv_input.h"

#include "common/cp437.h"
#include "data/reader.h"

#include <algorithm>
#include <array>

namespace zor::batch {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has none.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        char32_t cp = u;
        if (u >= 0x80 && u < 0xA0) cp = kWindows1252[u - 0x80] ? kWindows1252[u - 0x80] : U'?';
        AppendUtf8(out, cp);
    }
    return out;
}

// One record of the export: its cells, and the lines it spans.
struct Record {
    std::vector<std::string> cells; // raw bytes, unquoted, blanks around them removed
    int firstLine = 0;
    int lines = 1;
    bool blank = true; // no cell holds anything
};

std::string Trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(" \t") - a + 1));
}

// Where a line, read from `at`, ends outside quotes: the physical lines of one record.
struct Splitter {
    std::string_view bytes;
    std::size_t at = 0;
    int line = 0;

    bool done() const { return at >= bytes.size(); }

    // The text of the next record (quotes kept) and the number of lines it spans.
    std::string next(int& lines) {
        std::string text;
        lines = 0;
        bool quoted = false;
        while (at < bytes.size()) {
            const char c = bytes[at++];
            if (c == '"') quoted = !quoted;
            if (c == '\r' || c == '\n') {
                if (c == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
                ++lines;
                if (!quoted) return text;
                text += '\n';
                continue;
            }
            text += c;
        }
        ++lines;
        return text;
    }
};

// The separator of a line: the first of ";", tab and "," that it holds outside quotes.
char SeparatorOf(const std::string& text) {
    for (char candidate : {';', '\t', ','}) {
        bool quoted = false;
        for (char c : text) {
            if (c == '"') quoted = !quoted;
            if (!quoted && c == candidate) return candidate;
        }
    }
    return ';';
}

Record Split(const std::string& text, char separator) {
    Record record;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : separator;
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            record.cells.push_back(Trim(cell));
            if (!record.cells.back().empty()) record.blank = false;
            cell.clear();
        } else {
            cell += c;
        }
    }
    return record;
}

// True for digits grouped in threes by points: "1.234" or "12.345.678".
bool GroupedByPoints(std::string_view digits) {
    std::size_t group = 0, groups = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] == '.') {
            if (group == 0 || group > 3 || (groups > 0 && group != 3)) return false;
            group = 0;
            ++groups;
        } else if (digits[i] >= '0' && digits[i] <= '9') {
            ++group;
        } else {
            return false;
        }
    }
    return groups > 0 && group == 3;
}

// The cell as a value text of the table format: a decimal comma as the point, grouping
// points dropped. Blanks inside would split the value in two: they become "?", so that the
// reader refuses the line as it refuses any value it cannot read.
std::string ValueText(std::string cell, bool decimalComma) {
    const auto comma = cell.find(',');
    if (decimalComma && comma != std::string::npos &&
        cell.find(',', comma + 1) == std::string::npos) {
        const std::size_t sign = cell[0] == '-' || cell[0] == '+' ? 1 : 0;
        std::string whole = cell.substr(sign, comma - sign);
        if (GroupedByPoints(whole)) std::erase(whole, '.');
        cell = cell.substr(0, sign) + whole + "." + cell.substr(comma + 1);
    }
    for (char& c : cell)
        if (c == ' ' || c == '\t' || c == '\n') c = '?';
    return cell;
}

bool IsNumber(const std::string& cell, bool decimalComma) {
    Real value;
    return !cell.empty() &&
           ConvertTableValue(ValueText(cell, decimalComma), DataStorage::Extended, value);
}

} // namespace

CsvTable ConvertCsv(std::string_view bytes, bool skipEmpty) {
    CsvTable out;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const bool utf8 = IsValidUtf8(bytes);
    const auto toUtf8 = [utf8](std::string_view s) {
        return utf8 ? std::string(s) : Windows1252ToUtf8(s);
    };

    // The records with their raw texts, before the separator is known.
    struct Raw {
        std::string text;
        int firstLine, lines;
    };
    std::vector<Raw> raws;
    Splitter splitter{bytes};
    int line = 1;
    while (!splitter.done()) {
        int lines = 0;
        std::string text = splitter.next(lines);
        raws.push_back({std::move(text), line, lines});
        line += lines;
    }
    for (const Raw& raw : raws) {
        std::size_t from = 0;
        for (int k = 0; k < raw.lines; ++k) {
            const std::size_t to = std::min(raw.text.find('\n', from), raw.text.size());
            out.original.text.push_back(toUtf8(std::string_view(raw.text).substr(from, to - from)));
            from = to + 1;
        }
    }

    // The first line that holds anything: the header when a cell is no number; the
    // separator is that of the first data line.
    std::size_t first = 0;
    while (first < raws.size() && Split(raws[first].text, SeparatorOf(raws[first].text)).blank)
        ++first;
    std::size_t data = first;
    if (first < raws.size()) {
        const char guess = SeparatorOf(raws[first].text);
        const Record r = Split(raws[first].text, guess);
        for (const std::string& cell : r.cells)
            if (!cell.empty() && !IsNumber(cell, guess != ',')) {
                out.headerLine = raws[first].firstLine;
                ++data;
                break;
            }
        while (data < raws.size() && Split(raws[data].text, SeparatorOf(raws[data].text)).blank)
            ++data;
        out.separator = SeparatorOf(raws[data < raws.size() ? data : first].text);
        out.decimalComma = out.separator != ',';
        if (out.headerLine)
            for (std::string name : Split(raws[first].text, out.separator).cells) {
                // A name over two lines is reported on one.
                std::replace(name.begin(), name.end(), '\n', ' ');
                out.names.push_back(toUtf8(name));
            }
    }

    for (const Raw& raw : raws) {
        const Record r = Split(raw.text, out.separator);
        std::string row;
        if (raw.firstLine == out.headerLine) {
            row = "C";
        } else if (!r.blank && skipEmpty &&
                   std::any_of(r.cells.begin(), r.cells.end(),
                               [](const std::string& cell) { return cell.empty(); })) {
            ++out.emptySkipped;
        } else if (!r.blank) {
            for (std::size_t c = 0; c < r.cells.size(); ++c) {
                std::string value = ValueText(r.cells[c], out.decimalComma);
                if (r.cells[c].empty()) {
                    value = "?";
                    if (!out.original.refused.count(raw.firstLine))
                        out.original.refused[raw.firstLine] = "empty cell " + std::to_string(c + 1);
                }
                row.append(c ? "  " : "").append(value);
            }
        }
        out.table += row + "\n";
        for (int k = 1; k < raw.lines; ++k)
            out.table += "\n";
    }
    return out;
}

} // namespace zor::batch
