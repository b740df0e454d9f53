#include "common/cp437.h"
#include "data/reader.h"
#include "expr/evaluator.h"
#include "support/german_locale.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {
namespace {

using namespace zor::literals;
using test::RecordingUi;
using test::TempDir;

const std::string Question =
    "Fehler in der eingelesenen Zeile. Die Zeile wird ignoriert!\rAbbrechen ?";
const std::string TooMany = "Zuviele Daten! \rDaher wird die Aktion abgebrochen.";
// The message at the record limit, with the line that names the option.
std::string TooManyAt(int limit) {
    return TooMany + "\rGrenze: " + std::to_string(limit) +
           " Datensätze (--max-records N, ZOR_MAX_RECORDS)";
}
const std::string TenErrors =
    "Es sind mehr als 10 Fehler aufgetreten. Daher wird die Aktion abgebrochen.";
const std::string InputError = "Fehler in der Eingabedatei\r--> Aktion abgebrochen.";
const std::string BlockError = "Fehler: Blocklänge (Datei Format)";

std::string Summary(int records, int variables) {
    const std::size_t width = std::max<std::size_t>(4, std::to_string(records).size());
    const auto count = [width](int n) {
        const std::string digits = std::to_string(n);
        return "       " + std::string(width - digits.size(), ' ') + digits;
    };
    return count(records) + ": Zeilen \r" + count(variables) + ": Spalten\r           gelesen";
}

// GoogleTest builds a new fixture for each test, so nothing leaks between tests. Within one test
// data and ui carry over from one Read to the next, and several tests depend on that.
class ReaderTest : public ::testing::Test {
  protected:
    // Reads the bytes as a data file with the given format.
    void Read(std::string_view bytes, DataFormat format = DataFormat::Automatic) {
        data.dataFormat = format;
        const std::string path = dir.write("data", bytes);
        // Raised before each read, so that the check below shows ReadDataFile lowering it, on
        // failed reads as well as good ones.
        formatEntered = true;
        ReadDataFile(data, formatEntered, ui, path);
        EXPECT_FALSE(formatEntered);
    }
    const DataTable& table() const { return data.dataTable; }
    // Records and variables both count from 1. A float cell arrives here widened to Real, so it
    // compares equal only to the rounded value.
    Real Value(int r, int v) const { return table().value(r, v); }

    TempDir dir;
    DataState data;
    RecordingUi ui;
    bool formatEntered = true;
};

std::string Repeat(std::string_view line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += line;
    return out;
}

// Every kind of line end reads the same table; an LF-only file is not one long line.
TEST_F(ReaderTest, LineEndsCrLfCrAndLfAlone) {
    for (const char* end : {"\r\n", "\r", "\n"}) {
        // PrintToString writes the line end as an escape; the raw characters would garble the
        // failure message.
        SCOPED_TRACE(::testing::PrintToString(std::string(end)));
        ui.messages.clear();
        const std::string e = end;
        // Comment and empty line give no record, so three data lines remain. A leading tab or
        // several blanks in a row separate values just as one blank does.
        Read("C comment" + e + "1 2" + e + "\t3\t4" + e + e + "  5    6.5" + e);
        ASSERT_TRUE(table().dataValid);
        EXPECT_EQ(table().recordCount, 3);
        EXPECT_EQ(table().variableCount, 2);
        EXPECT_EQ(Value(3, 2), 6.5f);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{Summary(3, 2)});
    }
}

TEST_F(ReaderTest, SummaryIsAnInformationBox) {
    Read("1 2\n3 4\n");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MessageKind::Information);
    // Built without Summary, so this pins the padding and line breaks that the other tests take
    // from that helper.
    EXPECT_EQ(ui.messages[0].text, "       " + std::string("   2") + ": Zeilen \r" + "       " +
                                       "   2" + ": Spalten\r" + "           gelesen");
}

TEST_F(ReaderTest, CtrlZEndsTheFile) {
    // The literal is split because the 5 would otherwise be read as a further digit of the hex
    // escape.
    Read("1 2\r\n3 4\r\n\x1a"
         "5 6\r\n7 8\r\n");
    EXPECT_EQ(table().recordCount, 2);
    // Here the mark stands inside a line: "3 4" before it still becomes a record, while "5 6" on
    // the next line does not.
    Read("1 2\r\n3 4\x1a 9\r\n5 6\r\n");
    EXPECT_EQ(table().recordCount, 2);
    EXPECT_EQ(table().variableCount, 2);
}

// A spreadsheet's "Unicode text" would be read with a blank between every two bytes, the
// digits of each value apart: it is refused in every format, before any question.
TEST_F(ReaderTest, Utf16FilesAreRefused) {
    using namespace std::string_literals;
    const std::string refusal =
        "Die Datei ist in UTF-16 (Unicode-Text) gespeichert.\rBitte als Text in UTF-8 oder als "
        "CSV speichern.";
    for (const std::string& bytes : {"\xFF\xFE"
                                     "1\0 \0"
                                     "2\0\n\0"
                                     "2\0 \0"
                                     "4\0\n\0"s,
                                     "\xFE\xFF"
                                     "\0"
                                     "1\0 \0"
                                     "2\0\n\0"
                                     "2\0 \0"
                                     "4\0\n"s})
        for (auto format : {DataFormat::Automatic, DataFormat::Table, DataFormat::Lines}) {
            ui.messages.clear();
            Read(bytes, format);
            EXPECT_FALSE(table().dataValid);
            EXPECT_EQ(ui.texts(), std::vector<std::string>{refusal});
        }
}

// A spreadsheet export is told from a table by its first data line and read as the
// converter makes it a table, in the automatic format as in CSV; the summary says what it was
// taken for and names the columns, which the table keeps. A table line with a mistake stays
// one; lines with gaps are dropped and counted only when asked.
TEST_F(ReaderTest, SpreadsheetExports) {
    struct Case {
        const char* bytes;
        DataFormat format;
        bool skipEmpty;
        int records;
        std::vector<std::string> messages;
        std::vector<std::string> names;
    } cases[] = {
        {"Zeit;Temperatur;Druck\n1;20,5;1013\n2;21,0;1012\n3;22,5;1010\n",
         DataFormat::Automatic,
         false,
         3,
         {Summary(3, 3) + "\rCSV-Datei: Trennzeichen ';', Dezimalkomma\rX1 Zeit, X2 Temperatur, "
                          "X3 Druck"},
         {"Zeit", "Temperatur", "Druck"}},
        {"Zeit\tWert\n1\t2,5\n2\t3,5\n",
         DataFormat::Automatic,
         false,
         2,
         {Summary(2, 2) + "\rCSV-Datei: Trennzeichen Tabulator, Dezimalkomma\rX1 Zeit, X2 Wert"},
         {"Zeit", "Wert"}},
        {"1,5,2\n2.5,3,4\n",
         DataFormat::Automatic,
         false,
         2,
         {Summary(2, 3) + "\rCSV-Datei: Trennzeichen ',', Dezimalpunkt"},
         {}},
        // Tables: one with a decimal comma by mistake, one separated by tabs.
        {"1 1,5\n2 2.5\n3 3.5\n", DataFormat::Automatic, false, 2, {Question, Summary(2, 2)}, {}},
        {"C Zeit, Wert\n1\t2\n2\t4\n", DataFormat::Automatic, false, 2, {Summary(2, 2)}, {}},
        // A line the conversion refuses is named with its number and why.
        {"a;b\n1;2\n2;\n3;4\n",
         DataFormat::Csv,
         false,
         2,
         {"Zeile 3: Zelle 2 ist leer\r" + Question,
          Summary(2, 2) + "\rCSV-Datei: Trennzeichen ';', Dezimalkomma\rX1 a, X2 b"},
         {"a", "b"}},
        {"a;b\n1;2\n\n2;3;4\n3;4\n\"5;6\n",
         DataFormat::Automatic,
         false,
         2,
         {"Zeile 4: 3 Zellen, Zeile 2 hat 2\r" + Question,
          "Zeile 6: Anführungszeichen nicht geschlossen\r" + Question,
          Summary(2, 2) + "\rCSV-Datei: Trennzeichen ';', Dezimalkomma\rX1 a, X2 b"},
         {"a", "b"}},
        {"a;b\n1;2\n2;\n3;4\n",
         DataFormat::Csv,
         true,
         2,
         {Summary(2, 2) + "\rCSV-Datei: Trennzeichen ';', Dezimalkomma\r1 Zeile mit leeren Zellen "
                          "übergangen\rX1 a, X2 b"},
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ui = RecordingUi();
        data.skipEmpty = c.skipEmpty;
        Read(c.bytes, c.format);
        EXPECT_TRUE(table().dataValid);
        EXPECT_EQ(table().recordCount, c.records);
        EXPECT_EQ(ui.texts(), c.messages);
        std::vector<std::string> names;
        for (const Text& name : table().columnNames)
            names.push_back(Cp437ToUtf8(name));
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(Value(1, 2), 2);
    // A table read afterwards has no names.
    Read("1 2\n3 4\n");
    EXPECT_TRUE(table().columnNames.empty());
}

TEST_F(ReaderTest, CommentsBlankLinesAndControlCharacters) {
    // "*" and "c" begin comments; umlauts and tabs become blanks; a blank before C makes a data
    // line whose first value does not convert.
    Read("* star\nc small\n\n   \n1\t2\x84\n3 4\n C 5\n");
    EXPECT_EQ(table().recordCount, 2);
    // No answer is queued for the question, and the default lets the read go on, so the summary
    // follows.
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{Question, Summary(2, 2)}));
}

// One text with the result expected in either storage. The value is compared only where the
// conversion succeeds, and the two flags can differ: 1e39 fits an extended cell but lies beyond
// the float range.
struct TableValue {
    const char* text;
    bool ok;      // as an extended cell
    Real value;   // the extended cell
    bool okFloat; // as a float cell
};

class TableValueTest : public ::testing::TestWithParam<TableValue> {};

TEST_P(TableValueTest, ConvertsForEitherStorage) {
    const TableValue& c = GetParam();
    // No case expects 99, so a conversion that reports success without storing a value is caught.
    Real v = 99;
    EXPECT_EQ(ConvertTableValue(c.text, DataStorage::Extended, v), c.ok);
    if (c.ok) {
        EXPECT_EQ(v, c.value);
    }
    // A float cell holds the extended value rounded once.
    v = 99;
    EXPECT_EQ(ConvertTableValue(c.text, DataStorage::Single, v), c.okFloat);
    if (c.okFloat) {
        // Rounding may lose the whole value: 1e-50 becomes 0 in a float cell and still counts as
        // converted.
        EXPECT_EQ(v, Real(static_cast<float>(c.value)));
    }
}

// The cases bracket the limits of both storages. The largest float is about 3.40282347e38, and
// values up to about 3.40282357e38 still round to it, so 3.4028236e38 is just too large. Long
// double ends near 1.19e4932, which lets 1e4900 pass and stops 1e4999. "inf", "nan" and "0x10" are
// texts that strtold itself would take, so the grammar has to refuse them beforehand.
INSTANTIATE_TEST_SUITE_P(
    Values, TableValueTest,
    ::testing::Values(TableValue{".5", true, 0.5L, true}, TableValue{"-.5", true, -0.5L, true},
                      TableValue{"+.5", true, 0.5L, true}, TableValue{"1.5E3", true, 1500.0L, true},
                      TableValue{"2e-4", true, 2e-4L, true}, TableValue{"0.1", true, 0.1L, true},
                      // A value with more digits than a float holds keeps them in an extended cell.
                      TableValue{"10000012.3475", true, 10000012.3475L, true},
                      TableValue{"3.4028234e38", true, 3.4028234e38L, true},
                      TableValue{"1e39", true, 1e39L, false},
                      TableValue{"-1e39", true, -1e39L, false},
                      TableValue{"3.4028236e38", true, 3.4028236e38L, false},
                      TableValue{"1e-50", true, 1e-50L, true},
                      TableValue{"1e4900", true, 1e4900L, false},
                      TableValue{"1,5", false, 0, false}, TableValue{"inf", false, 0, false},
                      TableValue{"nan", false, 0, false}, TableValue{"0x10", false, 0, false},
                      TableValue{"1e5000", false, 0, false}, TableValue{"1e4999", false, 0, false},
                      TableValue{"--1", false, 0, false}));

TEST(LineValue, RepairsAndErrors) {
    constexpr DataStorage Extended = DataStorage::Extended;
    Real v = 0;
    // The whole line must be a single value: leading blanks are passed over, but "1 2" further
    // down fails.
    EXPECT_TRUE(ConvertLineValue("  .5", Extended, v));
    EXPECT_EQ(v, 0.5L);
    EXPECT_TRUE(ConvertLineValue(" -.5", Extended, v));
    EXPECT_EQ(v, -0.5L);
    EXPECT_TRUE(ConvertLineValue(".25", Extended, v));
    EXPECT_EQ(v, 0.25L);
    EXPECT_TRUE(ConvertLineValue("   7", Extended, v));
    EXPECT_EQ(v, 7.0L);
    EXPECT_TRUE(ConvertLineValue(" .1", Extended, v));
    EXPECT_EQ(v, 0.1L);
    EXPECT_TRUE(ConvertLineValue(" .1", DataStorage::Single, v));
    // Single storage rounds before the value reaches the caller, so the result is 0.1f widened and
    // differs from the 0.1L above.
    EXPECT_EQ(v, Real(0.1f));
    EXPECT_FALSE(ConvertLineValue("1 2", Extended, v));
    EXPECT_TRUE(ConvertLineValue("1e39", Extended, v));
    EXPECT_FALSE(ConvertLineValue("1e39", DataStorage::Single, v));
    EXPECT_FALSE(ConvertLineValue("1e5000", Extended, v));
}

// Only the form of the text is judged here: a leading blank is accepted, a trailing one is not,
// and -3 converts although it is no usable length. The range is refused later, in the read itself,
// as the BlockLengths test shows.
TEST(BlockLength, Conversion) {
    struct Case {
        const char* text;
        bool ok;
        int n;
    } cases[] = {{"2", true, 2},   {" 3", true, 3},   {"+3", true, 3}, {"-3", true, -3},
                 {"20", true, 20}, {"", false, 0},    {"+", false, 0}, {"3 ", false, 0},
                 {"3.", false, 0}, {"1e1", false, 0}, {"x", false, 0}};
    for (const Case& c : cases) {
        int n = 0;
        EXPECT_EQ(ConvertBlockLength(c.text, n), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(n, c.n) << c.text;
        }
    }
}

// The values come from a hand-written grammar and strtold in the C locale, whatever the
// program's locale says about the decimal point.
TEST_F(ReaderTest, DecimalPointUnderGermanLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The next setlocale call may overwrite the string behind the returned pointer, hence the
    // copy.
    const std::string saved = previous ? previous : "C";
    test::SetGermanLocale(ZOR_BINARY_DIR "/test-locales");
    // Asks the active locale what it really uses, because the German one may be absent. The test
    // then skips rather than passing without having proved anything.
    const bool german = std::string(std::localeconv()->decimal_point) == ",";
    Read("1.5 2.25\n3 4\n");
    // The locale belongs to the whole process. It is put back before a skip or a failed assertion
    // can leave the test, or later tests would run with the comma.
    std::setlocale(LC_ALL, saved.c_str());
    if (!german) GTEST_SKIP() << "no German locale available";
    ASSERT_TRUE(table().dataValid);
    EXPECT_EQ(Value(1, 1), 1.5f);
    EXPECT_EQ(Value(1, 2), 2.25f);
}

TEST_F(ReaderTest, MoreThanTwentyValuesAreIgnored) {
    // The 21st value would not convert; it is not looked at.
    const std::string line = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 x\n";
    Read(line + line);
    ASSERT_TRUE(table().dataValid);
    EXPECT_EQ(table().variableCount, 20);
    EXPECT_EQ(Value(2, 20), 20.0f);
    // An attempt to convert the x would have put a question before the summary.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{Summary(2, 20)});
}

TEST_F(ReaderTest, ShortestLineRejectedOrNotSetsVariableCount) {
    Read("1 2 3\n4 x\n5 6 7\n8 9 1\n");
    ASSERT_TRUE(table().dataValid);
    EXPECT_EQ(table().recordCount, 3);
    // The three records kept have three values each; the 2 comes from the rejected "4 x", whose
    // two fields still count towards the minimum.
    EXPECT_EQ(table().variableCount, 2);
    EXPECT_EQ(Value(2, 1), 5.0f); // the rejected line's record was reused
    Read("1 2 3\n4 5\n6 7 8\n");
    EXPECT_EQ(table().variableCount, 2);
    EXPECT_EQ(table().recordCount, 3);
}

TEST_F(ReaderTest, RejectedLineAnswers) {
    const std::string file = "1 2\nbad 3\n4 5\n6 7\n";
    // No, Cancel and Escape (which answers Cancel) go on; Yes stops without data.
    for (Answer answer : {Answer::No, Answer::Cancel}) {
        ui.messages.clear();
        ui.answers = {answer};
        Read(file);
        EXPECT_TRUE(table().dataValid);
        EXPECT_EQ(table().recordCount, 3);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{Question, Summary(3, 2)}));
        EXPECT_EQ(ui.messages[0].kind, MessageKind::Warning);
        EXPECT_TRUE(ui.messages[0].question);
    }
    ui.messages.clear();
    ui.answers = {Answer::Yes};
    Read(file);
    EXPECT_FALSE(table().dataValid);
    // Yes ends the read without a further box, so neither a summary nor an error follows the
    // question.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{Question});
}

TEST_F(ReaderTest, TenRejectedLinesAskEleventhStops) {
    const std::string ten = "1 2\n" + Repeat("1 x\n", 10) + "3 4\n";
    Read(ten);
    EXPECT_TRUE(table().dataValid);
    // Ten questions and the summary make 11.
    EXPECT_EQ(ui.messages.size(), 11u);
    ui.messages.clear();
    Read("1 2\n" + Repeat("1 x\n", 11) + "3 4\n");
    EXPECT_FALSE(table().dataValid);
    // The same number as above, but made up differently: ten questions and then the error box,
    // which replaces the eleventh question and leaves the user no choice.
    ASSERT_EQ(ui.messages.size(), 11u);
    EXPECT_EQ(Cp437ToUtf8(ui.messages[10].text), TenErrors);
    EXPECT_EQ(ui.messages[10].kind, MessageKind::Error);
    EXPECT_FALSE(ui.messages[10].question);
}

// The lines the reader rejects or repairs are named with their line numbers, a rejected one
// right after its message; every record knows the line it began on.
TEST_F(ReaderTest, NamesRejectedAndRepairedLinesAndKeepsEachRecordsLine) {
    using E = DataLineEvent;
    using Named = RecordingUi::NamedLine;
    std::string wide;
    for (int v = 1; v <= 22; ++v)
        wide += std::to_string(v) + " ";
    const std::string longLine = "5 6" + std::string(300, ' ') + "7";
    Read("C comment\n1 2\n2 x\n\n3 4 \xE6\n" + wide + "\n" + longLine + "\n", DataFormat::Table);
    ASSERT_TRUE(table().dataValid);
    EXPECT_EQ(ui.namedLines, (std::vector<Named>{{E::Rejected, 3, 0, "2 x", 1},
                                                 {E::Replaced, 5, 0, "3 4 \xE6", 1},
                                                 {E::ExtraValues, 6, 0, wide, 1},
                                                 {E::Cut, 7, 0, longLine.substr(0, 255), 1}}));
    EXPECT_EQ(ui.messages[0].text, Question);
    EXPECT_EQ(table().recordCount, 4);
    for (auto [record, line] : {std::pair{1, 2}, {2, 5}, {3, 6}, {4, 7}})
        EXPECT_EQ(table().fileLine(record), line) << record;

    // In the line format a record begins on its first value's line; the line that stops the
    // read follows its message.
    ui = RecordingUi();
    ui.blockLengths = {"2"};
    Read("C\n1\n\n2\n3\n4\nx\n", DataFormat::Lines);
    EXPECT_EQ(table().fileLine(1), 2);
    EXPECT_EQ(table().fileLine(2), 5);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{InputError});
    EXPECT_EQ(ui.namedLines, (std::vector<Named>{{E::Rejected, 7, 0, "x", 1}}));
}

// The record limit in both formats: the default 250, a higher one, none (0); the message
// names the option, and the line of the record that hit the limit is named.
TEST_F(ReaderTest, RecordLimit) {
    using E = DataLineEvent;
    using Named = RecordingUi::NamedLine;
    struct Case {
        int limit;
        int records;
        DataFormat format;
        bool valid;
    } cases[] = {{250, 250, DataFormat::Table, true},   {250, 251, DataFormat::Table, false},
                 {1000, 1000, DataFormat::Table, true}, {1000, 1001, DataFormat::Lines, false},
                 {0, 100000, DataFormat::Table, true},  {0, 30000, DataFormat::Lines, true}};
    for (const Case& c : cases) {
        ui = RecordingUi();
        ui.blockLengths = {"2"};
        data.dataTable.maxRecords = c.limit;
        const bool lines = c.format == DataFormat::Lines;
        Read("C head\n" + Repeat(lines ? "1\r\n2\r\n" : "1 2\r\n", c.records), c.format);
        EXPECT_EQ(table().dataValid, c.valid) << c.limit << " " << c.records;
        if (c.valid) {
            EXPECT_EQ(table().recordCount, c.records);
            EXPECT_EQ(table().slotsAllocated(), c.records);
            EXPECT_EQ(table().value(c.records, 2), 2);
            EXPECT_EQ(table().fileLine(c.records), 2 + (c.records - 1) * (lines ? 2 : 1));
            EXPECT_TRUE(ui.texts().empty() || ui.messages.back().kind == MessageKind::Information);
            ASSERT_FALSE(ui.messages.empty());
            // The counts stay one above the other however many records there are.
            EXPECT_EQ(ui.messages.back().text, Summary(c.records, 2));
        } else {
            EXPECT_EQ(ui.texts(), std::vector<std::string>{TooManyAt(c.limit)});
            if (!lines) {
                EXPECT_EQ(ui.namedLines,
                          (std::vector<Named>{{E::Record, c.limit + 2, c.limit + 1, "1 2", 1}}));
            }
        }
    }
}

TEST_F(ReaderTest, LowMemoryStopsTheRead) {
    data.dataTable.lowMemory = [](std::size_t) { return true; };
    Read("1 2\n3 4\n5 6\n7 8\n");
    EXPECT_FALSE(table().dataValid);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Nicht genug Arbeitsspeicher.", TooMany}));
    ui.messages.clear();
    data.dataTable.lowMemory = nullptr;
    Read("1 2\n3 4\n5 6\n7 8\n");
    EXPECT_TRUE(table().dataValid);
}

TEST_F(ReaderTest, ReadErrorLeavesNoData) {
    // A regular file whose reading fails: the memory of this process at address 0.
    for (DataFormat format : {DataFormat::Table, DataFormat::Lines}) {
        ui.messages.clear();
        // Assigning replaces the queue, so the length that the table format does not ask for
        // cannot pile up.
        ui.blockLengths = {"2"};
        data.dataFormat = format;
        // Called directly, because Read would write a file of its own and read that one.
        ReadDataFile(data, formatEntered, ui, "/proc/self/mem");
        EXPECT_FALSE(table().dataValid);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{InputError});
    }
}

TEST_F(ReaderTest, NoDataLines) {
    for (DataFormat format : {DataFormat::Automatic, DataFormat::Table}) {
        Read("C only\n\n* comments\n", format);
        EXPECT_FALSE(table().dataValid);
        EXPECT_EQ(table().variableCount, 0); // never the running minimum's start
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.blockLengthDialogs, 0);
    }
    Read("C only\n", DataFormat::Lines);
    // The line format asks for the block length even when the file holds only comments; automatic
    // detection, finding no data line, did not ask.
    EXPECT_EQ(ui.blockLengthDialogs, 1);
    EXPECT_FALSE(table().dataValid);
}

TEST_F(ReaderTest, OneRecordOrOneValueIsNoData) {
    Read("1 2\n");
    EXPECT_FALSE(table().dataValid);
    // With the table format a one-value line yields no data and no message.
    Read("1 2\n3\n4 5\n", DataFormat::Table);
    EXPECT_FALSE(table().dataValid);
    // The line with the single 3 sets the minimum to 1, below the two variables that valid data
    // need.
    EXPECT_EQ(table().variableCount, 1);
    // The messages are not cleared between the two reads, so this shows that both ended silently.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ReaderTest, AutomaticDetectionReadsLines) {
    ui.blockLengths = {"3"};
    // The first data line has one value, which leads to the line format. Six lines at three to a
    // record make two records, and the 6 is value 3 of record 2.
    Read("C x y z\n1\n2\n3\n4\n5\n6\n");
    EXPECT_EQ(ui.blockLengthDialogs, 1);
    ASSERT_TRUE(table().dataValid);
    EXPECT_EQ(table().recordCount, 2);
    EXPECT_EQ(table().variableCount, 3);
    EXPECT_EQ(Value(2, 3), 6.0f);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{Summary(2, 3)});
}

TEST_F(ReaderTest, AutomaticDetectionRereadsFromTheStart) {
    // The fifth data line holds one value: the whole file is read again in lines, where the
    // first two-value line fails.
    ui.blockLengths = {"2"};
    Read("1 2\n3 4\n5 6\n7 8\n9\n");
    EXPECT_EQ(ui.blockLengthDialogs, 1);
    EXPECT_FALSE(table().dataValid);
    // On the second pass "1 2" has to be one value and fails. The line format asks no question
    // about a bad line: the first one ends the read.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{InputError});
}

TEST_F(ReaderTest, LineFormatRecordCounts) {
    // At three lines to a record, 7 lines give two records and the odd line is dropped. 5 lines
    // give one full record, which is still counted but is too few for valid data.
    struct Case {
        int lines;
        bool valid;
        int records;
    } cases[] = {{7, true, 2}, {6, true, 2}, {5, false, 1}};
    for (const Case& c : cases) {
        ui.blockLengths = {"3"};
        std::string file;
        for (int i = 1; i <= c.lines; ++i)
            file += std::to_string(i) + "\r\n";
        Read(file, DataFormat::Lines);
        EXPECT_EQ(table().dataValid, c.valid) << c.lines;
        EXPECT_EQ(table().recordCount, c.records) << c.lines;
    }
}

TEST_F(ReaderTest, LineFormatTwoHundredFiftyRecords) {
    // CR LF at the end and Ctrl-Z after it end the file; a blank line after the last record
    // begins a 251st.
    const std::string records = Repeat("1.5\r\n-.5\r\n", 250);
    for (const std::string& file : {records, records + "\x1a", records + "\x1a\r\n"}) {
        ui.blockLengths = {"2"};
        ui.messages.clear();
        Read(file, DataFormat::Lines);
        EXPECT_TRUE(table().dataValid);
        EXPECT_EQ(table().recordCount, 250);
        EXPECT_EQ(Value(250, 2), -0.5f);
    }
    ui.blockLengths = {"2"};
    ui.messages.clear();
    Read(records + "\r\n", DataFormat::Lines);
    EXPECT_FALSE(table().dataValid);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{TooManyAt(250)});
}

TEST_F(ReaderTest, LineFormatConversionErrorStops) {
    ui.blockLengths = {"2"};
    Read("1\n2\n3 4\n5\n6\n", DataFormat::Lines);
    EXPECT_FALSE(table().dataValid);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{InputError});
}

TEST_F(ReaderTest, BlockLengths) {
    const std::string file = Repeat("1\n", 40);
    // The valid range is 2 to 20, tried here at its outer neighbours 1 and 21. All four texts are
    // well-formed numbers, so it is the range that refuses them and not the conversion.
    for (const char* bad : {"1", "21", "-3", "0"}) {
        ui.messages.clear();
        ui.blockLengths = {bad};
        Read(file, DataFormat::Lines);
        EXPECT_FALSE(table().dataValid) << bad;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{BlockError}) << bad;
        EXPECT_EQ(data.blockLength, bad); // the dialog's text is kept for the next read
    }
    // 40 lines divide evenly: 20 gives two records, the fewest that are valid, and 4 gives ten.
    // For the expected count atoi also accepts the leading blank and the plus sign.
    for (const char* good : {"20", " 4", "+4"}) {
        ui.blockLengths = {good};
        Read(file, DataFormat::Lines);
        EXPECT_TRUE(table().dataValid) << good;
        EXPECT_EQ(table().recordCount, 40 / std::atoi(good)) << good;
    }
    // Cancelled: no message, no data.
    ui.messages.clear();
    ui.blockLengths = {""};
    Read(file, DataFormat::Lines);
    EXPECT_FALSE(table().dataValid);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ReaderTest, LongLinesAreCut) {
    // 255 characters are kept: "1", 253 blanks and "2"; the rest of the line is skipped.
    const std::string line = "1" + std::string(253, ' ') + "2345 x";
    Read(line + "\n" + line + "\r\n3 4\n");
    ASSERT_TRUE(table().dataValid);
    EXPECT_EQ(table().recordCount, 3);
    // The value shows exactly where the cut falls: one more character kept would make it 23, and
    // the whole line would make it 2345.
    EXPECT_EQ(Value(1, 2), 2.0f);
}

TEST_F(ReaderTest, StorageHoldsTheRecordsRead) {
    Read(Repeat("1 2\n", 5));
    EXPECT_EQ(table().slotsAllocated(), 5);
    // A successful read keeps the records it read and no more.
    Read(Repeat("1 2\n", 7) + "3\n", DataFormat::Table);
    EXPECT_FALSE(table().dataValid);
    Read("9 8\n7 6\n5 4\n");
    EXPECT_EQ(table().slotsAllocated(), 3);
    EXPECT_EQ(Value(3, 2), 4.0f);
    // The first line decides the width; a shorter line's cell and what lies beyond the width
    // hold NoValue, which a float cell keeps as -0; a rejected line leaves nothing behind.
    Read("1 2 3\n4 5\n6 7 x\n6 7\n8 9 1 2\n");
    EXPECT_EQ(table().slotsAllocated(), 4);
    EXPECT_EQ(table().width(), 3);
    EXPECT_EQ(Value(2, 3), NoValue());
    EXPECT_EQ(Value(3, 3), NoValue());
    EXPECT_EQ(Value(4, 3), 1.0f);
    EXPECT_EQ(Value(4, 4), NoValue());
    data.dataTable.storage = DataStorage::Single;
    Read("1 2 3\n4 5\n6 7\n8 9\n1 2\n");
    EXPECT_EQ(table().slotsAllocated(), 5);
    EXPECT_EQ(Value(5, 3), 0.0L);
    EXPECT_TRUE(std::signbit(Value(5, 3)));
}

TEST_F(ReaderTest, ValuesKeepTheirDigitsUnlessStoredAsFloats) {
    // An oscillator near 10 MHz: the digits that carry the drift lie beyond a float's seven.
    Read("0 10000012.3475\n1 10000012.3850\n");
    ASSERT_TRUE(table().dataValid);
    EXPECT_EQ(Value(1, 2), 10000012.3475L);
    EXPECT_EQ(Value(2, 2), 10000012.385L);
    data.dataTable.storage = DataStorage::Single;
    Read("0 10000012.3475\n1 10000012.3850\n");
    // Between 2^23 = 8388608 and 2^24 neighbouring floats are 1 apart. Both readings round to
    // 10000012, and their difference of 0.0375 is gone.
    EXPECT_EQ(Value(1, 2), 10000012.0L);
    EXPECT_EQ(Value(2, 2), 10000012.0L);
    // A value a float cannot hold is a conversion error there, not in an extended cell.
    Read("1 2\n1e39 4\n5 6\n");
    EXPECT_EQ(table().recordCount, 2);
    // Earlier messages are still recorded, and this read adds a question about the 1e39 line
    // before its summary, so only the last text is compared.
    EXPECT_EQ(ui.texts().back(), Summary(2, 2));
    data.dataTable.storage = DataStorage::Extended;
    Read("1 2\n1e39 4\n5 6\n");
    EXPECT_EQ(table().recordCount, 3);
    EXPECT_EQ(Value(2, 1), 1e39L);
}

TEST_F(ReaderTest, OnlyRegularFilesAreRead) {
    Read("1 2\n3 4\n");
    ASSERT_TRUE(table().dataValid);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("none", dir.file("link").c_str()), 0);
    const std::string missing = "   Die Datei existiert nicht!\r\rBitte einen anderen Namen wählen";
    const std::string noFile = "   Das ist keine reguläre Datei!\r(ein Verzeichnis, ein Gerät "
                               "oder eine FIFO)\rBitte einen anderen Namen wählen";
    for (const auto& [path, text] :
         {std::pair{dir.path(), noFile}, std::pair{fifo, noFile},
          std::pair{std::string("/dev/zero"), noFile}, std::pair{dir.file("none"), missing},
          std::pair{dir.file("none/x"), missing}, std::pair{dir.file("link"), missing}}) {
        ui.messages.clear();
        EXPECT_FALSE(ReadNamedDataFile(data, formatEntered, ui, path)) << path;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{text}) << path;
        // The earlier data stay usable.
        EXPECT_TRUE(table().dataValid);
    }
}

TEST_F(ReaderTest, ReadDataCommandUsesThePrompt) {
    const std::string path = dir.write("d", "1 2\n3 4\n");
    // Each command takes one name from the queue. The empty one acts as a cancelled prompt:
    // nothing is read and no message appears.
    ui.fileNames = {"", path};
    ReadDataCommand(data, formatEntered, ui, "*.*");
    EXPECT_FALSE(table().dataValid);
    EXPECT_TRUE(ui.messages.empty());
    ReadDataCommand(data, formatEntered, ui, "*.*");
    EXPECT_TRUE(table().dataValid);
    ASSERT_EQ(ui.filePrompts.size(), 2u);
    EXPECT_EQ(ui.filePrompts[0].pattern, "*.*");
    EXPECT_EQ(ui.filePrompts[0].title, "Dateiname");
}

// Counts every directory entry, including "." and ".." and the descriptor that opendir itself
// holds. These are the same in each call and cancel out when two results are compared. Without a
// readable /proc the result is 0.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

TEST_F(ReaderTest, RepeatedReadsHoldNoFileHandles) {
    const std::string path = dir.write("lines", "1\n2\n3\n4\n");
    const int before = OpenDescriptors();
    for (int i = 0; i < 1000; ++i) {
        // Queued again in each round, because a read in the line format asks for the length every
        // time.
        ui.blockLengths = {"2"};
        ReadDataFile(data, formatEntered, ui, path);
    }
    // Shows that the last read got as far as its data; reads that failed to open the file would
    // leave the descriptor count unchanged as well.
    EXPECT_TRUE(table().dataValid);
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
} // namespace zor
