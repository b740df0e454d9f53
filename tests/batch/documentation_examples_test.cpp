// Every example of ZOR.DOK and BSP.DOK (and the number examples of ZOR.HLP) run through zorfit:
// numbers, expressions, tables of expressions, forms, data files, the worked example and the
// statements about limits. The examples are found in the documents by their layout, so a new
// one is checked too; each kind must be found at least once, so a layout the parsers no
// longer see fails instead of passing quietly.
#include "support/temp_dir.h"
#include "support/zorfit_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zor {
namespace {

using test::TempDir;
using Values = std::map<int, std::string>; // Xn = text

// A document that can't be opened leaves the stream failed and gives an empty list, so the
// callers' counts and searches fail, not this function. The binary mode keeps the bytes as they
// are; the carriage return of a CRLF line end is cut off by hand, because patterns ending in `$`
// or used with regex_match would otherwise miss the line.
std::vector<std::string> DocLines(const std::string& name) {
    std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/package/" + name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The text with every run of blanks and line ends made one blank, for sentences that wrap.
std::string Prose(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        // Reading word by word drops the indent and the column gaps, so patterns on this text need
        // only single blanks. Tables must be read from the raw lines, where the gaps still tell
        // the columns apart.
        std::istringstream words(l);
        for (std::string w; words >> w;)
            text.append(text.empty() ? "" : " ").append(w);
    }
    return text;
}

// Only blanks are cut, not tabs. A line of blanks gives the empty text, which the callers use as
// the end of a table or data block.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Columns of a table row: separated by two or more blanks.
std::vector<std::string> Columns(const std::string& row) {
    std::vector<std::string> out;
    static const std::regex gap(" {2,}");
    // Trimming comes first, since an indent of two blanks would count as a gap and put an empty
    // column in front. A single blank does not split, so a heading such as "So rechnet ZOR" stays
    // one column. The iterator refers to this string, so it must be a named variable that outlives
    // the loop.
    const std::string t = Trim(row);
    // The -1 selects the text between the gaps instead of the gaps themselves.
    for (std::sregex_token_iterator it(t.begin(), t.end(), gap, -1), end; it != end; ++it)
        out.push_back(*it);
    return out;
}

// strtold stops at the first character that is no part of a number and gives 0 where there is
// none, without an error. A caller therefore has to make sure by its pattern or by the exit status
// that there is a number.
long double Number(const std::string& text) {
    return std::strtold(text.c_str(), nullptr);
}

// The readers' summary on stderr.
std::string Summary(int records, int columns) {
    char text[128];
    // Several tests compare this with the whole of stderr, so one extra message or note there
    // fails them. Where a message is expected first, only the tail of stderr is compared.
    std::snprintf(text, sizeof text,
                  "       %4d: Zeilen \n       %4d: Spalten\n           gelesen\n", records,
                  columns);
    return text;
}

using Outcome = test::ZorfitRun;

// Each test gets its own fixture object and so its own temporary directory. The helpers write
// their input files there and return what is passed to zorfit as an argument. Form and
// SyntheticData use a fixed file name each, so a run has to be finished before the next form or
// table is made.
class DocumentationExamples : public ::testing::Test {
  protected:
    Outcome Zorfit(const std::vector<std::string>& args) { return test::RunZorfit(args, dir); }
    // The value zorfit --eval gives, nothing when it reports an error.
    std::optional<long double> Eval(const std::string& expression, const Values& values) {
        std::vector<std::string> args = {"--eval", expression, "--check"};
        // The variables follow as X1=2, X2=3 in rising order, as the map sorts them.
        for (const auto& [n, v] : values)
            args.push_back("X" + std::to_string(n) + "=" + v);
        const Outcome run = Zorfit(args);
        // A refused expression shows in the exit status alone; its message is not looked at. The
        // tests use the empty result to assert that a spelling is not accepted.
        if (run.status != 0) return std::nullopt;
        return Number(run.out);
    }
    std::string Form(const std::string& value, const std::vector<std::string>& terms) {
        // The first line is the left side f(xi), then comes one term per line. Only the given
        // terms are written, without blank lines for unused ones.
        std::string text = value + "\r\n";
        for (const std::string& t : terms)
            text += t + "\r\n";
        return dir.write("form.zor", text);
    }
    // The coefficients and statistics of a result text, by the expression or statistic name.
    static std::map<std::string, long double> Result(const std::string& out) {
        // Coefficients are keyed by their expression ("1", "X1"), statistics by the name before
        // the colon, without the blanks around it. Lines of another shape are passed over. Looking
        // up a missing name with [] gives 0, so check with count() where 0 could pass for a
        // result.
        std::map<std::string, long double> r;
        static const std::regex coefficient(R"(^\s*(-?\d\.\d+E[+-]\d+) \* (.*)$)");
        static const std::regex statistic(R"(^\s*(\S.*\S)\s+:.*=\s+(-?\d\.\d+E[+-]\d+)$)");
        std::istringstream in(out);
        std::smatch m;
        for (std::string l; std::getline(in, l);) {
            if (std::regex_match(l, m, coefficient))
                r[m[2]] = Number(m[1]);
            else if (std::regex_match(l, m, statistic))
                r[m[1]] = Number(m[2]);
        }
        return r;
    }
    // Records of several variables, well apart and positive, as a table file.
    std::string SyntheticData(int variables, int records) {
        std::string text;
        // A fixed start value makes the table the same on each run, so a failing form can be
        // repeated. The unsigned arithmetic wraps by definition.
        unsigned state = 12345;
        for (int r = 0; r < records; ++r) {
            for (int v = 0; v < variables; ++v) {
                state = state * 1103515245u + 12345u;
                char value[32];
                // The 15 bits taken from the state run from 0 to 32767, so values lie between 0.5
                // and about 5.18 and suit logarithms and divisions. The first state gives 21468,
                // and 0.5 + 21468 / 7000 is written as 3.5669.
                std::snprintf(value, sizeof value, " %.4f",
                              0.5 + double(state >> 16 & 0x7FFF) / 7000);
                text += value;
            }
            text += "\n";
        }
        return dir.write("synthetic", text);
    }
    TempDir dir;
};

// Half the unit of the last digit written: what "gerundet" allows.
long double RoundingOf(const std::string& number) {
    // "2.35" has two decimals and gives 0.005; "12" has no point and gives 0.5. The number must be
    // written without an exponent, because all characters after the point are counted as decimals.
    const auto point = number.find('.');
    const int decimals = point == std::string::npos ? 0 : int(number.size() - point - 1);
    return 0.5L * std::pow(10.0L, -decimals);
}

// "Geschrieben / So rechnet ZOR / Wert" and "Gemeint / Schreiben Sie / Wert": every written
// expression has the value the table gives, for the values named in the text before it.
TEST_F(DocumentationExamples, ExpressionTablesHaveTheValuesTheyShow) {
    const std::vector<std::string> lines = DocLines("ZOR.DOK");
    Values values;
    int rows = 0, tables = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        static const std::regex assignment(R"(X(\d+) = (-?[0-9.]+))");
        // The iterator below keeps pointing into this string, so it can't be a temporary. The
        // values found stay in force for later tables until the text assigns the same variable
        // again.
        const std::string prose = Prose({lines[i]});
        for (std::sregex_iterator it(prose.begin(), prose.end(), assignment), end; it != end; ++it)
            values[std::stoi((*it)[1])] = (*it)[2];
        const std::vector<std::string> header = Columns(lines[i]);
        // A table is recognised by three columns with "Wert" as the last heading; all other lines
        // only contribute assignments.
        if (header.size() != 3 || header[2] != "Wert") continue;
        ++tables;
        ASSERT_FALSE(values.empty()) << "the values of the table " << lines[i];
        // With "Geschrieben" both left columns are expressions to evaluate: the one written and
        // the way ZOR reads it. In the other table the first column is what is meant, not input,
        // so only the second is tried.
        const bool bothWritten = header[0] == "Geschrieben";
        // Starts on the row below the heading and ends at a blank line. It moves the outer index
        // along, so the rows are not searched for headings again.
        for (++i; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
            const std::vector<std::string> row = Columns(lines[i]);
            ASSERT_EQ(row.size(), 3u) << lines[i];
            ++rows;
            for (std::size_t c = bothWritten ? 0 : 1; c < 2; ++c) {
                const std::optional<long double> v = Eval(row[c], values);
                ASSERT_TRUE(v) << row[c];
                // Compared exactly: the printed value and the one in the table both go through the
                // same conversion, so the table has to show numbers without rounding.
                EXPECT_EQ(*v, Number(row[2])) << row[c];
            }
        }
    }
    EXPECT_EQ(tables, 2);
    EXPECT_GE(rows, 10);
}

// Numbers and expressions named in the text: "etwa 2.5, 0.5 oder 1.5E3", "zum Beispiel X1^2,
// SIN(X1), ...", and each "schreiben Sie A, nicht B": A has a value, B is refused.
TEST_F(DocumentationExamples, NumbersAndExpressionsOfTheText) {
    const std::string text = Prose(DocLines("ZOR.DOK"));
    const Values values = {{1, "2"}, {2, "3"}};
    std::smatch m;

    // The capture runs from "etwa" up to the next opening parenthesis, and the excluded full stop
    // keeps the match from starting in an earlier sentence.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Zahlen mit [^.]*, etwa ([^(]*) \()")))
        << "the numbers of an expression";
    const std::string numbers = m[1];
    int count = 0;
    static const std::regex separator(", | oder ");
    for (std::sregex_token_iterator it(numbers.begin(), numbers.end(), separator, -1), end;
         it != end; ++it, ++count) {
        const std::optional<long double> v = Eval(*it, values);
        ASSERT_TRUE(v) << *it;
        EXPECT_EQ(*v, Number(*it)) << *it;
    }
    EXPECT_GE(count, 3);

    const auto start = text.find("(zum Beispiel ");
    ASSERT_NE(start, std::string::npos) << "the expressions of section 1";
    // Expressions such as SIN(X1) hold parentheses themselves, so the closing one is found by
    // counting depth. Afterwards end is one past it. The opening text is 14 characters long, which
    // is why 14 is added and the closing parenthesis is left out of the length.
    std::size_t end = start + 1;
    for (int depth = 1; depth > 0 && end < text.size(); ++end)
        depth += text[end] == '(' ? 1 : text[end] == ')' ? -1 : 0;
    const std::string expressions = text.substr(start + 14, end - 1 - (start + 14));
    count = 0;
    for (std::sregex_token_iterator it(expressions.begin(), expressions.end(), separator, -1), e;
         it != e; ++it, ++count)
        EXPECT_TRUE(Eval(*it, values)) << *it;
    EXPECT_GE(count, 4);

    count = 0;
    // The second expression is matched as short as possible, so a full stop or comma that belongs
    // to the sentence stays outside the capture.
    static const std::regex instead(R"(schreiben Sie (\S+), nicht (\S+?)[.,]?(?: |$))");
    for (std::sregex_iterator it(text.begin(), text.end(), instead), e; it != e; ++it, ++count) {
        EXPECT_TRUE(Eval((*it)[1], values)) << (*it)[1];
        EXPECT_FALSE(Eval((*it)[2], values)) << (*it)[2];
        // For plain numbers the two spellings must also mean the same value. strtold can read the
        // spelling that zorfit has just refused, which makes the comparison possible.
        if (std::regex_match((*it)[1].str(), std::regex(R"([0-9.]+)"))) {
            EXPECT_EQ(Number((*it)[1]), Number((*it)[2])) << "the same number, written so";
        }
    }
    EXPECT_GE(count, 2);
}

// "f(xi) = X2    a1 * 1   a2 * X1": each form is accepted and fitted without a message.
TEST_F(DocumentationExamples, FormsOfTheTextFit) {
    int forms = 0;
    // Works on the raw line, since it needs the gap of two or more blanks before each a1, a2 and
    // so on. Expressions must be written without blanks to be caught whole.
    static const std::regex form(R"(f\(xi\) = (\S+)((?: {2,}a\d+ \* \S+)+))");
    static const std::regex term(R"(a(\d+) \* (\S+))");
    static const std::regex variable(R"(X(\d+))");
    for (const std::string& line : DocLines("ZOR.DOK")) {
        std::smatch m;
        if (!std::regex_search(line, m, form)) continue;
        ++forms;
        std::vector<std::string> terms;
        int variables = 0;
        const std::string all = m[1].str() + " " + m[2].str();
        // The highest variable number on either side decides how many columns the made-up table
        // needs: a form with X3 gets three, even if X2 is not used.
        for (std::sregex_iterator it(all.begin(), all.end(), variable), e; it != e; ++it)
            variables = std::max(variables, std::stoi((*it)[1]));
        const std::string list = m[2];
        for (std::sregex_iterator it(list.begin(), list.end(), term), e; it != e; ++it) {
            // The terms must be numbered 1, 2, 3 without a gap, because the form file knows them
            // only by their order.
            EXPECT_EQ(std::stoi((*it)[1]), int(terms.size()) + 1) << line;
            terms.push_back((*it)[2]);
        }
        const Outcome run = Zorfit({SyntheticData(variables, 12), Form(m[1], terms)});
        EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
        EXPECT_EQ(run.err, Summary(12, variables)) << line;
    }
    EXPECT_GE(forms, 4);
}

// Indented blocks that begin with a comment line and hold numbers are data files: each
// reads with as many records and columns as it shows, and fits a line through X1 and X2.
TEST_F(DocumentationExamples, DataFilesOfTheTextRead) {
    int blocks = 0;
    // A data row is indented and holds nothing but plain numbers; the first other line ends the
    // block.
    static const std::regex numbers(R"(^ +-?[0-9.]+(?: +-?[0-9.]+)*$)");
    for (const char* name : {"ZOR.DOK", "BSP.DOK"}) {
        const std::vector<std::string> lines = DocLines(name);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("     C  ", 0) != 0) continue;
            std::string file = Trim(lines[i]) + "\n";
            // The column count starts above what a row is expected to hold and shrinks to the
            // shortest row, the same rule the reader follows. Columns splits only at two or more
            // blanks, so the documents must set the values of a row that far apart to be counted
            // singly.
            int records = 0, columns = 100, values = 0;
            std::size_t j = i + 1;
            for (; j < lines.size() && std::regex_match(lines[j], numbers); ++j) {
                file += lines[j] + "\n";
                const int n = int(Columns(lines[j]).size());
                columns = std::min(columns, n);
                values += n;
                ++records;
            }
            // A comment line with fewer than two rows of numbers below it is not taken as a data
            // file, and the search goes on with the next line.
            if (records < 2) continue;
            ++blocks;
            std::vector<std::string> args;
            std::smatch block;
            if (std::regex_search(lines[i], block, std::regex(R"(Blocklänge (\d+))"))) {
                // Here each line holds one value and the block length says how many make a record:
                // 12 values with block length 3 are 4 records of 3 columns. The counts taken from
                // the layout are replaced before they are compared with the summary.
                ASSERT_EQ(columns, 1) << lines[i];
                columns = std::stoi(block[1]);
                records = values / columns;
                args = {"--block", block[1]}; // found by the automatic detection
            }
            args.push_back(dir.write("data", file));
            args.push_back(Form("X2", {"1", "X1"}));
            const Outcome run = Zorfit(args);
            EXPECT_EQ(run.status, 0) << name << ": " << lines[i] << "\n" << run.err;
            EXPECT_EQ(run.err, Summary(records, columns)) << name << ": " << lines[i];
            // The outer loop then also steps over the line that ended this block, so two blocks
            // need a line between them.
            i = j;
        }
    }
    EXPECT_GE(blocks, 3);
}

// "Zahlen werden mit Dezimalpunkt geschrieben (1.5, -.5, 2E-4)": each reads as its value;
// a decimal comma does not.
TEST_F(DocumentationExamples, NumbersOfDataFilesRead) {
    int lists = 0;
    for (const char* name : {"ZOR.DOK", "ZOR.HLP"}) {
        const std::string text = Prose(DocLines(name));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            text, m, std::regex(R"(Zahlen werden mit Dezimalpunkt geschrieben \(([^)]*)\))")))
            << name;
        ++lists;
        const std::string list = m[1];
        std::string file;
        long double sum = 0;
        int n = 0;
        static const std::regex comma(", ");
        for (std::sregex_token_iterator it(list.begin(), list.end(), comma, -1), e; it != e;
             ++it, ++n) {
            // Each listed number becomes X2 of its own record, with a running number as X1.
            // Fitting the constant alone gives the mean, so one misread number shifts it: 1.5, -.5
            // and 2E-4 must give 0.3334.
            file += std::to_string(n + 1) + " " + it->str() + "\n";
            sum += Number(*it);
        }
        const Outcome run = Zorfit({dir.write("numbers", file), Form("X2", {"1"})});
        ASSERT_EQ(run.status, 0) << name << "\n" << run.err;
        EXPECT_EQ(run.err, Summary(n, 2)) << name;
        EXPECT_NEAR(double(Result(run.out)["1"]), double(sum / n), 1e-6) << name;
        EXPECT_NE(text.find("ein Komma"), std::string::npos) << name;
    }
    EXPECT_EQ(lists, 2);
    // The row with the comma is reported and skipped while the other two are kept, hence two
    // records in the summary. The message stands before the summary, so only the end of stderr is
    // compared.
    const Outcome comma = Zorfit({dir.write("comma", "1 1,5\n2 2.5\n3 3.5\n"), Form("X2", {"1"})});
    EXPECT_NE(comma.err.find("Fehler in der eingelesenen Zeile"), std::string::npos);
    EXPECT_EQ(comma.err.substr(comma.err.size() - Summary(2, 2).size()), Summary(2, 2));
}

// BSP.DOK: its form is BSP.ZOR; its data read as it says, and the result, the single value
// and the variants are those it shows.
TEST_F(DocumentationExamples, TheWorkedExampleOfBspDok) {
    const std::vector<std::string> lines = DocLines("BSP.DOK");
    const std::string text = Prose(lines);
    std::vector<std::string> form;
    std::string data;
    std::vector<std::pair<std::string, std::string>> shown; // name, number
    std::smatch m;
    // One pass collects the form, the data block and the results shown. The inner loops move the
    // same index and stop on the first line that is not theirs, which is then still tried against
    // the patterns below.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (std::regex_match(lines[i], m, std::regex(R"( +f\(xi\) = (\S+))"))) {
            form.push_back(m[1]);
            for (++i; i < lines.size() &&
                      std::regex_match(lines[i], m, std::regex(R"( +a(\d+) \* (\S+))"));
                 ++i)
                form.push_back(m[2]);
        }
        if (lines[i].rfind("     C  ", 0) == 0)
            for (; i < lines.size() && !Trim(lines[i]).empty(); ++i)
                data += Trim(lines[i]) + "\n";
        // The inner loops may have run to the end of the document, and the checks below would then
        // read past the last line.
        if (i >= lines.size()) break;
        // Stored as expression and number, in the reverse of the printed order, so that the name
        // can serve as the key into Result.
        if (std::regex_match(lines[i], m, std::regex(R"( +a\d+ = +(-?[0-9.]+) +\* (\S+))")))
            shown.emplace_back(m[2], m[1]);
        if (std::regex_match(lines[i], m,
                             std::regex(R"( +(Fehlerquadrate|Fehler) +Σ Fi(?:\^2)? += +(\S+).*)")))
            shown.emplace_back(m[1], m[2]);
    }
    // The left side and three terms. The five results are meant to be their coefficients and the
    // two error sums, so a changed layout fails here and not further down with a misleading
    // message.
    ASSERT_EQ(form.size(), 4u);
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(shown.size(), 5u);

    std::string zor;
    for (const std::string& l : form)
        zor += l + "\r\n";
    const std::string file = zor::test::ReadFile(ZOR_SOURCE_DIR "/package/BSP.ZOR");
    // The file must begin with exactly these lines, and what follows may only be line ends, that
    // is, unused terms.
    EXPECT_EQ(file.substr(0, zor.size()), zor);
    EXPECT_EQ(file.find_first_not_of("\r\n", zor.size()), std::string::npos);

    const std::string dat = dir.write("BSP.DAT", data);
    ASSERT_TRUE(
        std::regex_search(text, m, std::regex(R"(ZOR meldet (\d+) Zeilen und (\d+) Spalten)")));
    const Outcome run = Zorfit({dat, ZOR_SOURCE_DIR "/package/BSP.ZOR"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, Summary(std::stoi(m[1]), std::stoi(m[2])));
    std::map<std::string, long double> result = Result(run.out);
    for (const auto& [name, number] : shown) {
        // Checked first because [] would otherwise insert the missing name with the value 0.
        ASSERT_TRUE(result.count(name)) << name << "\n" << run.out;
        EXPECT_NEAR(double(result[name]), double(Number(number)), double(RoundingOf(number)))
            << name;
    }

    ASSERT_TRUE(std::regex_search(
        text, m,
        std::regex(R"(Für X1 = ([0-9.]+) ergibt sich f\(xi\) = .*? = ([0-9.]+) \(gerundet\))")));
    const Outcome single =
        Zorfit({"--single", "X1=" + m[1].str(), dat, ZOR_SOURCE_DIR "/package/BSP.ZOR"});
    ASSERT_EQ(single.status, 0);
    std::smatch v;
    ASSERT_TRUE(std::regex_search(single.out, v, std::regex(R"(f\(xi\)  =\s+(\S+))")));
    EXPECT_NEAR(double(Number(v[1])), double(Number(m[2])), double(RoundingOf(m[2])));

    // "Entfernen Sie ... X1^2: ... eine Gerade ..., die Fehlerquadrate werden deutlich größer.
    // Mit einem zusätzlichen Ausdruck X1^3 ändern sie sich kaum noch".
    ASSERT_NE(text.find("den Ausdruck X1^2: ZOR passt dann eine Gerade an, und die "
                        "Fehlerquadrate werden deutlich größer. Mit einem zusätzlichen "
                        "Ausdruck X1^3 ändern sie sich kaum noch"),
              std::string::npos);
    // Fits the same data with other terms. A result without the sum of squares would come back as
    // 0 and fail both comparisons below.
    const auto squares = [&](std::vector<std::string> terms) {
        const Outcome r = Zorfit({dat, Form("X2", terms)});
        EXPECT_EQ(r.status, 0);
        return Result(r.out)["Fehlerquadrate"];
    };
    const long double parabola = result["Fehlerquadrate"];
    // "Deutlich größer" is taken as more than a hundredfold and "kaum noch" as a change of at most
    // one percent. These bounds belong to the test, not to the document.
    EXPECT_GT(squares({"1", "X1"}), 100 * parabola);
    EXPECT_NEAR(double(squares({"1", "X1", "X1^2", "X1^3"})), double(parabola),
                double(parabola) / 100);

    // "Abszisse von 0 bis 6 mit Schrittweite 1, Ordinate von 0 bis 35 mit Schrittweite 5"
    ASSERT_TRUE(std::regex_search(
        text, m,
        std::regex(
            R"(Abszisse von (\S+) bis (\S+) mit Schrittweite (\S+), Ordinate von (\S+) bis (\S+) mit Schrittweite (\S+?)\.)")));
    // The graph file goes by line position: "v", then 34 lines of "%", then the six axis numbers
    // in the order of the captures (from, to, step for X, then for Y), then the title and axis
    // names. Adding or dropping a line moves all that follow. Only the exit status is checked, not
    // the picture.
    std::string graph = "v\n%\n";
    for (int k = 3; k <= 20; ++k)
        graph += "%\n";
    for (int k = 1; k <= 15; ++k)
        graph += "%\n";
    for (int k = 1; k <= 6; ++k)
        graph += m[k].str() + "\n";
    graph += "Grafik\nX1\nX2\n";
    const Outcome plot = Zorfit({dat, ZOR_SOURCE_DIR "/package/BSP.ZOR", "--plot",
                                 dir.file("bsp.png"), "--graph", dir.write("graph", graph)});
    EXPECT_EQ(plot.status, 0) << plot.err;
}

// Statements about the reader, each quoted as the documents make it and then tried.
TEST_F(DocumentationExamples, StatementsAboutDataFilesHold) {
    const std::string dok = Prose(DocLines("ZOR.DOK"));
    const std::string hlp = Prose(DocLines("ZOR.HLP"));
    const std::string form = Form("X2", {"1", "X1"});
    // Each record is its running number followed by the given text, so X1 differs from record to
    // record and a line can be fitted.
    const auto records = [&](int n, const std::string& line) {
        std::string text;
        for (int r = 1; r <= n; ++r)
            text += std::to_string(r) + " " + line + "\n";
        return dir.write("records", text);
    };

    for (const std::string* text : {&dok, &hlp})
        ASSERT_NE(text->find("höchstens 250 Datensätze enthalten: bei mehr bricht ZOR"),
                  std::string::npos);
    // Both sides of the limit are tried: 250 records fit, 251 are refused, and no data are left
    // for the fit.
    EXPECT_EQ(Zorfit({records(250, "2"), form}).status, 0);
    const Outcome tooMany = Zorfit({records(251, "2"), form});
    EXPECT_EQ(tooMany.status, 1);
    EXPECT_NE(tooMany.err.find("Zuviele Daten!"), std::string::npos);
    EXPECT_NE(tooMany.err.find("Es sind noch keine Daten vorhanden"), std::string::npos);

    ASSERT_NE(dok.find("Von jeder Zeile zählen höchstens 20 Werte."), std::string::npos);
    std::string wide;
    // These are 21 values, and the running number in front makes 22, two more than count.
    for (int v = 2; v <= 22; ++v)
        wide += std::to_string(v) + " ";
    const Outcome twenty = Zorfit({records(3, wide), form});
    EXPECT_EQ(twenty.err.substr(twenty.err.size() - Summary(3, 20).size()), Summary(3, 20));

    ASSERT_NE(dok.find("Es zählen so viele Spalten, wie die kürzeste Zeile Werte hat."),
              std::string::npos);
    EXPECT_EQ(Zorfit({dir.write("short", "1 2 3\n2 3\n3 4 5\n"), form}).err, Summary(3, 2));

    ASSERT_NE(dok.find("nach mehr als 10 fehlerhaften Zeilen bricht ZOR ab"), std::string::npos);
    // All 11 rows are faulty, the smallest number that exceeds the 10 allowed.
    const Outcome errors = Zorfit({records(11, "x"), form});
    EXPECT_NE(errors.err.find("Es sind mehr als 10 Fehler aufgetreten"), std::string::npos);
    EXPECT_EQ(errors.status, 1);

    ASSERT_NE(dok.find("Im Zeilenformat bricht ein Fehler das Lesen sofort ab."),
              std::string::npos);
    // One value per line; the third is faulty. Unlike in the table format, where a bad row is
    // skipped, the run ends here with status 1.
    const Outcome lines =
        Zorfit({"--format", "lines", dir.write("lines", "1\n2\nx\n4\n5\n6\n"), form});
    EXPECT_NE(lines.err.find("Fehler in der Eingabedatei"), std::string::npos);
    EXPECT_EQ(lines.status, 1);
}

// Statements about fitting: the exponential of section 3 and the operator order note.
TEST_F(DocumentationExamples, StatementsAboutFittingHold) {
    const std::string dok = Prose(DocLines("ZOR.DOK"));
    ASSERT_NE(
        dok.find("Exponent f(xi) = LN(X2) a1 * 1 a2 * X1 (passt y = exp(a1) * exp(a2 * x) an)"),
        std::string::npos);
    std::string text;
    for (int r = 0; r < 8; ++r) {
        char line[64];
        // The logarithm of each value is exactly 0.5 + 0.3 * r, so the fit must return these two
        // numbers. Nine significant digits keep the rounding of the file well below the tolerance
        // of 1e-6.
        std::snprintf(line, sizeof line, "%d %.9g\n", r, std::exp(0.5) * std::exp(0.3 * r));
        text += line;
    }
    const Outcome fit = Zorfit({dir.write("exp", text), Form("LN(X2)", {"1", "X1"})});
    ASSERT_EQ(fit.status, 0);
    std::map<std::string, long double> result = Result(fit.out);
    EXPECT_NEAR(double(result["1"]), 0.5, 1e-6);
    EXPECT_NEAR(double(result["X1"]), 0.3, 1e-6);

    std::smatch m;
    // The pattern itself contains a parenthesis followed by a quote, which would end a plain raw
    // string; hence the delimiter "re".
    ASSERT_TRUE(std::regex_search(dok, m, std::regex(R"re(den Hinweis "(Hinweis: [^"]*)")re")));
    const Outcome noted = Zorfit({SyntheticData(2, 6), Form("X2", {"1", "1/2*X1^2"})});
    EXPECT_EQ(noted.status, 0);
    std::smatch example;
    ASSERT_TRUE(std::regex_search(dok, example, std::regex(R"re(etwa "(Ausdruck von [^"]*)")re")));
    const std::string reading = std::regex_replace(example[1].str(), std::regex("\n"), " ");
    // The division takes in the whole product to its right: for X1 = 2 the term is 1/8, where
    // reckoning from left to right would give 2. zorfit still fits such a form and adds the note
    // and this reading to stderr, one line after the other.
    EXPECT_EQ(reading, "Ausdruck von a2: 1/2*X1^2 bedeutet 1/(2*X1^2)");
    EXPECT_NE(noted.err.find(m[1].str() + "\n" + reading + "\n"), std::string::npos) << noted.err;
}

// ZOR.DOK's weighted example: its data block fitted without and with the weights it names,
// the coefficients and standard errors it shows, and the residual standard error it quotes.
TEST_F(DocumentationExamples, TheWeightedExampleOfZorDok) {
    const std::vector<std::string> lines = DocLines("ZOR.DOK");
    std::string data;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("C  Federweg") != std::string::npos)
            for (; i < lines.size() && !Trim(lines[i]).empty(); ++i)
                data += Trim(lines[i]) + "\n";
    ASSERT_FALSE(data.empty());
    const std::string file = dir.write("FEDER", data);
    const std::string form = Form("X2", {"1", "X1"});
    // The second capture exists only in the row with weights. The others are a1, a2 and the
    // standard error of a2.
    static const std::regex row(
        R"( +(ohne Gewichte|mit w = (\S+)) +a1 = +(\S+) +a2 = (\S+) ± (\S+))");
    int rows = 0;
    std::smatch m;
    for (const std::string& line : lines) {
        if (!std::regex_match(line, m, row)) continue;
        ++rows;
        std::vector<std::string> args = {"--stats"};
        if (m[2].matched) args.insert(args.end(), {"--weights", m[2].str()});
        args.insert(args.end(), {file, form});
        const Outcome run = Zorfit(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, long double> result = Result(run.out);
        EXPECT_NEAR(double(result["1"]), double(Number(m[3])), double(RoundingOf(m[3]))) << line;
        EXPECT_NEAR(double(result["X1"]), double(Number(m[4])), double(RoundingOf(m[4]))) << line;
        std::smatch se;
        // The statistics line of a2 holds the coefficient first and its standard error second, so
        // the first number is skipped.
        ASSERT_TRUE(std::regex_search(run.out, se, std::regex(R"(a 2: +\S+ +(\S+))")));
        EXPECT_NEAR(double(Number(se[1])), double(Number(m[5])), double(RoundingOf(m[5]))) << line;
        // The text quotes the residual standard error for the weighted fit only, so the row
        // without weights has nothing to compare.
        if (m[2].matched) {
            std::smatch quoted;
            const std::string prose = Prose(lines);
            ASSERT_TRUE(std::regex_search(prose, quoted, std::regex(R"(hier ist er ([0-9.]+):)")));
            std::smatch s;
            ASSERT_TRUE(
                std::regex_search(run.out, s, std::regex(R"(Reststandardfehler +: +s += +(\S+))")));
            EXPECT_NEAR(double(Number(s[1])), double(Number(quoted[1])),
                        double(RoundingOf(quoted[1])));
        }
    }
    EXPECT_EQ(rows, 2);
}

// BSP.DOK's intervals below the single value are those zorfit --interval computes.
TEST_F(DocumentationExamples, TheSingleValueIntervalsOfBspDok) {
    const std::string text = Prose(DocLines("BSP.DOK"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        text, m,
        std::regex(R"(Für X1 = ([0-9.]+) ergibt sich .*Konfidenzintervall \(95 %\) von f\(xi\), )"
                   R"(([0-9.]+) bis ([0-9.]+), und das Prognoseintervall \(95 %\) einer neuen )"
                   R"(Messung, ([0-9.]+) bis ([0-9.]+)\.)")));
    std::string data;
    // The data rows are picked by their shape alone, a one-digit X1 and a plain number, and the
    // comment line above them is left out.
    for (const std::string& line : DocLines("BSP.DOK"))
        if (std::regex_match(line, std::regex(R"( +\d +[0-9.]+)"))) data += line + "\n";
    const Outcome run = Zorfit({"--single", "X1=" + m[1].str(), "--interval",
                                dir.write("BSP.DAT", data), ZOR_SOURCE_DIR "/package/BSP.ZOR"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch bounds;
    // The captures point into this string, so it must stay alive until the loop below is done.
    const std::string out = run.out;
    // A dot does not match a line end, so exactly one line, the heading of the second interval,
    // may stand between the two pairs of bounds.
    ASSERT_TRUE(std::regex_search(
        out, bounds, std::regex(R"(von f\(xi\):\n +(\S+) +bis +(\S+)\n.*\n +(\S+) +bis +(\S+))")));
    // The document's captures are shifted by one, since its first is the value of X1: bound 1
    // belongs to m[2] and bound 4 to m[5].
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(double(Number(bounds[k])), double(Number(m[k + 1])),
                    double(RoundingOf(m[k + 1])))
            << k;
}

} // namespace
} // namespace zor
