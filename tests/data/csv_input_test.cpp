// The spreadsheet converter: what the table reader gets, and what the messages quote.
#include "data/csv_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zor {
namespace {

using namespace std::string_literals;

// The number counts lines of the export as written, from 1, and the text must match refusal()
// exactly.
struct Refused {
    int line;
    std::string why;
};

struct Case {
    const char* name;
    std::string csv;
    std::string table;
    std::vector<Refused> refused = {};
    std::vector<std::string> names = {};
};

// Puts a byte order mark before the text and widens each character with a zero byte, so it holds
// for ASCII only: "1" becomes 00 31 when big, else 31 00.
std::string Utf16(const std::string& ascii, bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    // The s suffix matters: a plain "\0" would make an empty string and lose the zero byte.
    for (char c : ascii)
        out += big ? "\0"s + c : std::string(1, c) + '\0';
    return out;
}

// Twenty cells of nine decimals each: a line of 239 characters.
std::string WideLine(int row) {
    std::string line;
    // With a one-digit row a cell has 11 characters, so 20 cells and 19 separators make 239.
    for (int c = 1; c <= 20; ++c)
        line += (c > 1 ? ";" : "") + std::to_string(row) + "," + std::to_string(100000000 + c);
    return line;
}

// The cells of WideLine as the table must show them, with points and blanks. The length stays 239,
// below the 255 characters at which the reader cuts a line.
std::string WideTable(int row) {
    std::string line;
    for (int c = 1; c <= 20; ++c)
        line += (c > 1 ? " " : "") + std::to_string(row) + "." + std::to_string(100000000 + c);
    return line;
}

// Named because the loop below picks out this case by its text to expect another wholeGroupedLine.
constexpr const char* kThousands = "thousands in a file of decimal commas are whole numbers";

TEST(ConvertCsv, TablesAsTheReaderReadsThem) {
    const Case cases[] = {
        {"a line of 20 cells is no longer as a table", WideLine(1) + "\r\n" + WideLine(2) + "\n",
         WideTable(1) + "\n" + WideTable(2) + "\n"},
        {kThousands,
         "x;y\n1;1.234,5\n2;2.469\n3;-12.345.678\n",
         "C\n1 1234.5\n2 2469\n3 -12345678\n",
         {},
         {"x", "y"}},
        {"without a decimal comma the point is a decimal point", "1;2.469\n2;0.125\n",
         "1 2.469\n2 0.125\n"},
        {"commas and points in one file: a grouped cell is ambiguous",
         "1;1,5\n2;2.469\n3;3.5\n",
         "1 1.5\n? ?\n3 3.5\n",
         {{2, "cell 2 is ambiguous: thousands or a decimal point, the file has both decimal "
              "commas and points"}}},
        {"no thousands with a leading zero or uneven groups", "0;0;0\n0.125,5;1.23,4;1.2345,6\n",
         "0 0 0\n0.125.5 1.23.4 1.2345.6\n"},
        {"UTF-16LE with its mark, as spreadsheets save Unicode text",
         Utf16("x\ty\r\n1\t2,5\r\n", false),
         "C\n1 2.5\n",
         {},
         {"x", "y"}},
        {"UTF-16BE with its mark", Utf16("1;2\n3;4\n", true), "1 2\n3 4\n"},
        {"a quote inside a cell is the cell's", "0;0;0\n1;2\"3;4\n5;6;7\n",
         "0 0 0\n1 2\"3 4\n5 6 7\n"},
        {"a line of fewer or more cells than the first data line is refused at that width",
         "x;y;z\n\n1;2;3\n4;5\n6;7;8;9\n1;2;3\n",
         "C\n\n1 2 3\n? ? ?\n? ? ?\n1 2 3\n",
         {{4, "2 cells where line 3 has 3"}, {5, "4 cells where line 3 has 3"}},
         {"x", "y", "z"}},
        {"a quote never closed refuses its line only",
         "1;2\n3;\"4\n5;6\n7;8\n",
         "1 2\n? ?\n5 6\n7 8\n",
         {{2, "quote not closed"}}},
        {"a quoted cell over lines keeps the line count",
         "0;0\n1;\"2\n3\";4\n5;6\n",
         "0 0\n? ?\n\n5 6\n",
         {{2, "quoted cell closed only on line 3"}}},
        {"an empty cell refuses the line and keeps its count of cells",
         "1;2;3\n4;;6\n;\n",
         "1 2 3\n? ? ?\n\n",
         {{2, "empty cell 2"}}},
        {"control characters and other bytes stay inside their cell",
         "0;0;0;0\n1\x1B[2J;2\0003;4\x1A;5\xC3\xA4\n"s, "0 0 0 0\n1?[2J 2?3 4? 5??\n"},
        {"a header cell over two lines, CR LF inside",
         "\"Zeit\r\n[s]\";Weg\r\n1;2\r\n",
         "C\n\n1 2\n",
         {},
         {"Zeit [s]", "Weg"}},
        {"an export without a line end after its last line", "1;2\n3;4", "1 2\n3 4\n"},
    };
    for (const Case& c : cases) {
        CsvTable table = ConvertCsv(c.csv);
        EXPECT_EQ(table.table, c.table) << c.name;
        EXPECT_EQ(table.names, c.names) << c.name;
        EXPECT_EQ(table.wholeGroupedLine, c.name == std::string_view(kThousands) ? 3 : 0) << c.name;
        for (const Refused& r : c.refused)
            EXPECT_EQ(table.original.refusal(r.line), r.why) << c.name << " line " << r.line;
        // Without expected refusals the first four lines must answer with an empty text, which is
        // how refusal() reports a line that was accepted.
        if (c.refused.empty()) {
            for (int line = 1; line <= 4; ++line)
                EXPECT_EQ(table.original.refusal(line), "") << c.name << " line " << line;
        }
    }
}

// The messages quote the lines as written, also of a UTF-16 or Windows-1252 export.
TEST(ConvertCsv, OriginalLinesAsWritten) {
    const CsvTable utf16 = ConvertCsv(Utf16("x\ty\r\n1\t2\r\n", false));
    EXPECT_EQ(utf16.original.line(2), "1\t2");
    // The bytes B0 and 80 are not valid UTF-8 here, so the text is taken as Windows-1252, where 80
    // is the euro sign. The literal is split because C is a hex digit.
    const CsvTable latin = ConvertCsv("Temperatur [\xB0"
                                      "C];\x80\r1;2\r");
    EXPECT_EQ(latin.names, (std::vector<std::string>{"Temperatur [°C]", "€"}));
    EXPECT_EQ(latin.original.line(2), "1;2");
    EXPECT_EQ(latin.original.line(1), "Temperatur [°C];€");
    EXPECT_EQ(latin.original.line(3), std::nullopt);
}

// However many lines an export refuses, only as many are kept as the reader can name.
TEST(ConvertCsv, RefusalsKeptUpToTheReadersLimit) {
    std::string csv;
    // The second cell is empty, so every one of the 1000 lines is refused.
    for (int i = 0; i < 1000; ++i)
        csv += "1;\n";
    const CsvTable table = ConvertCsv(csv);
    // Eleven are enough, since the reader asks about ten rejected lines and stops at the eleventh.
    EXPECT_EQ(table.original.refusal(11), "empty cell 2");
    EXPECT_EQ(table.original.refusal(12), "");
}

TEST(OriginalLines, ByNumberInAnyOrder) {
    const OriginalLines lines = OriginalLines::AsRead("eins\r\nzwei\rdrei\n\nf\x81nf\x1Asechs\n");
    // The numbers go back as well as forward, so a lookup that only moves on through the text
    // would fail here.
    EXPECT_EQ(lines.line(3), "drei");
    EXPECT_EQ(lines.line(1), "eins");
    EXPECT_EQ(lines.line(4), "");
    EXPECT_EQ(lines.line(5), "fünf"); // not UTF-8: CP437
    EXPECT_EQ(lines.line(2), "zwei");
    EXPECT_EQ(lines.line(6), std::nullopt); // after the Ctrl-Z
    EXPECT_EQ(lines.line(0), std::nullopt);
    EXPECT_EQ(OriginalLines::AsRead("a\nb\n").line(3), std::nullopt);
}

} // namespace
} // namespace zor
