// zorfit as a script sees it: its outputs, its messages on stderr and its exit statuses.
#include "support/command_output.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"
#include "support/zorfit_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor {
namespace {

using test::TempDir;
using namespace std::string_literals;

using Outcome = test::ProgramRun;

using test::ShellQuote;

class ZorfitTest : public ::testing::Test {
  protected:
    // stdoutPath: where stdout goes instead of a file of the test (then out stays empty).
    Outcome Zorfit(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
        return test::RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir, stdoutPath);
    }
    static std::string Sample(const char* name) {
        return std::string(ZOR_SOURCE_DIR) + "/package/" + name;
    }
    TempDir dir;
};

// The result files of the package are what zorfit computes from its data and forms.
TEST_F(ZorfitTest, ReproducesThePackageResults) {
    for (const char* name : {"DEMO1", "DEMO2", "DICHTE", "MURKS"}) {
        SCOPED_TRACE(name);
        // The result goes into the temporary directory, so the expected file in the source tree is
        // left alone.
        const std::string result = dir.file(std::string(name) + ".ERG");
        const Outcome run =
            Zorfit({"-o", result, Sample(name), Sample(name) + std::string(".ZOR")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        const std::string expected = test::ReadFile(Sample(name) + std::string(".ERG"));
        // Without this check an empty expected file would match an empty result and the comparison
        // would prove nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(test::ReadFile(result), expected);
    }
}

TEST_F(ZorfitTest, ResultOnStdoutInUtf8) {
    // The second column is twice the first, so the one coefficient is exactly 2 and the error
    // figures are exactly zero. That makes a comparison of the whole text possible.
    const std::string data = dir.write("d", "1 2\r\n2 4\r\n");
    const std::string form = dir.write("f.zor", "X2\r\nx1\r\n");
    const Outcome run = Zorfit({data, form});
    EXPECT_EQ(run.status, 0);
    // The form says "x1" and the result shows X1. On stdout lines end in a bare LF, although the
    // form file has CR LF.
    EXPECT_EQ(run.out, "             ai               Ausdruck\n"
                       "     2.00000000000000E+0000 * X1\n"
                       " \n"
                       "    f(x) = Σ ai * Ausdruck  ≈ X2\n"
                       " \n"
                       "    Fehlerquadrate     :  Σ Fi^2  =  0.00000000000000E+0000\n"
                       "    Fehler             :  Σ Fi    =  0.00000000000000E+0000\n"
                       "    mittlerer Fehler   :  Fm      =  0.00000000000000E+0000\n"
                       "    Standardabweichung :  Sig     =  0.00000000000000E+0000\n"
                       "    Varianz            :  Va      =  0.00000000000000E+0000\n");
    EXPECT_EQ(run.err, "          2: Zeilen \n          2: Spalten\n           gelesen\n");
}

TEST_F(ZorfitTest, SingleValue) {
    // Three columns make X3 a known variable and X4 an unknown one. The third is not used by the
    // form, so it does not affect the fit.
    const std::string data = dir.write("d", "1 2 7\r\n2 4 7\r\n3 6 7\r\n");
    const std::string form = dir.write("f.zor", "X2\r\nx1\r\n");
    // X2 is left out on purpose: the window then shows 2, its value in the first record. The other
    // inputs appear as typed, so 1e3 stays 1e3. With the coefficient 2 the result is 2 * 1.5 = 3.
    const Outcome run = Zorfit({"--single", "X1=1.5,x3=1e3", data, form});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string window = "\n"
                               "    X 1 =    1.5\n"
                               "    X 2 =    2\n"
                               "    X 3 =    1e3\n"
                               "\n"
                               "    f(xi)  =  3.00000000000000E+0000\n"
                               "\n"
                               "\n";
    // The sizes are unsigned: if the output were shorter than the window, the subtraction below
    // would wrap and substr would throw. ASSERT ends the test before that.
    ASSERT_GE(run.out.size(), window.size());
    EXPECT_EQ(run.out.substr(run.out.size() - window.size()), window);

    EXPECT_EQ(Zorfit({"--single", "X4=1", data, form}).status, 2);
    // The comma separates assignments, as in the call above, so it cannot serve as a decimal point
    // here.
    const Outcome comma = Zorfit({"--single", "X1=1,5", data, form});
    EXPECT_EQ(comma.status, 2);
}

// Hourly readings of an oscillator near 10 MHz drifting by 0.0375 Hz/h: the drift lies in
// digits a float does not keep, so only the classic storage gets it wrong.
TEST_F(ZorfitTest, DataKeepTheirDigitsUnlessStoredAsFloats) {
    std::string lines;
    for (int h = 0; h < 48; ++h) {
        char line[64];
        // Four decimals hold each reading in full, since the step 0.0375 has four itself. The
        // values run from 10000012.3475 to 10000014.1100.
        std::snprintf(line, sizeof line, "%d %.4f\n", h, 10000012.3475 + 0.0375 * h);
        lines += line;
    }
    const std::string data = dir.write("d", lines);
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    // The options come in by value, so the two file names can be appended to them without touching
    // the caller's list.
    const auto drift = [&](std::vector<std::string> args) {
        args.push_back(data);
        args.push_back(form);
        const Outcome run = Zorfit(args);
        EXPECT_EQ(run.status, 0) << run.err;
        const auto end = run.out.find(" * X1\n");
        EXPECT_NE(end, std::string::npos) << run.out;
        // A coefficient takes 23 characters, sign or blank included, right before " * X1".
        // std::stod skips the leading blank of a positive number.
        return std::stod(run.out.substr(end - 23, 23));
    };
    EXPECT_NEAR(drift({}), 0.0375, 1e-12);
    // Near 10000000 neighbouring floats are 1 apart, so the readings collapse to 10000012,
    // 10000013 and 10000014. The line through these steps has a slope of about 0.0403, some 0.0028
    // off, well beyond the limit of 0.001.
    EXPECT_GT(std::fabs(drift({"--float32-data"}) - 0.0375), 0.001);
}

TEST_F(ZorfitTest, ExitStatuses) {
    const std::string data = dir.write("d", "1 2\n2 4\n3 5\n");
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // the end of stderr
    } cases[] = {
        {{}, 2, ""},
        {{data}, 2, ""},
        {{"--format", "rows", data, form}, 2, ""},
        {{"--block", "1.5", data, form}, 2, ""},
        {{"--answer", "maybe", data, form}, 2, ""},
        {{"--bogus", data, form}, 2, ""},
        {{dir.file("none"), form},
         2,
         dir.file("none") + ": Die Datei existiert nicht!\n\nBitte einen anderen Namen wählen\n"},
        {{data, dir.path()},
         2,
         dir.path() + ": Das ist keine reguläre Datei\n(ein Verzeichnis, ein Gerät oder eine "
                      "FIFO)\nBitte einen anderen Namen wählen!\n"},
        {{dir.path(), form},
         2,
         dir.path() + ": Das ist keine reguläre Datei!\n(ein Verzeichnis, ein Gerät oder eine "
                      "FIFO)\nBitte einen anderen Namen wählen\n"},
        {{dir.write("one", "1 2\n"), form},
         1,
         "Es sind noch keine Daten vorhanden\nKein Ergebnis berechnet\n"},
        {{data, dir.write("bad.zor", "X2\r\n1\r\nfoo\r\n")},
         1,
         "FOO ist nicht auswertbar\nSyntax Fehler:   2 te Koeffizient\n"},
        {{data, dir.write("same.zor", "X2\r\nX1\r\nX1\r\n")},
         1,
         "Keine Lösung für das Gleichungssystem (evtl. 0 = 0: triviale Lösung)\n"},
        {{data, dir.write("ln.zor", "X2\r\nLN(X1-1)\r\n")},
         1,
         "ln(x): Argument kleiner Null\nZeile:    1, Koeff.:   1\n" + data + ":1: record 1: 1 2\n"},
        {{data, dir.write("range.zor", "X2\r\n0\r\n")},
         1,
         "Fehler beim Lösen des Gleichungssystems.\nWertebereich überschritten !\n"},
        {{data, form}, 0, "gelesen\n"},
        // The cut of a long form line stays, told with the file's name.
        {{data, dir.write("cut.zor", "X2\r\nx1" + std::string(60, ' ') + "^2\r\n")},
         0,
         dir.file("cut.zor") + ": Zeile 2 der Formdatei ist länger als 50 Zeichen und wurde "
                               "gekürzt.\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const Outcome run = Zorfit(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 2 && c.err.empty()) {
            EXPECT_TRUE(test::IsUsageError(run.err)) << run.err;
        } else {
            ASSERT_GE(run.err.size(), c.err.size()) << run.err;
            EXPECT_EQ(run.err.substr(run.err.size() - c.err.size()), c.err);
        }
        if (c.status != 0) {
            EXPECT_EQ(run.out, "");
        }
    }
}

// Beyond 250 records: refused with the line that names the option, read with --max-records
// or ZOR_MAX_RECORDS, and memory that runs short is said instead of an abort.
TEST_F(ZorfitTest, RecordsBeyondTheLimit) {
    std::string lines;
    for (int i = 1; i <= 309; ++i)
        lines += std::to_string(i) + " " + std::to_string(2 * i + 1) + "\n";
    const std::string data = dir.write("sun", lines);
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    const Outcome refused = Zorfit({data, form});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(data +
                               ": Zuviele Daten! \nDaher wird die Aktion abgebrochen.\n"
                               "Grenze: 250 Datensätze (--max-records N, ZOR_MAX_RECORDS)\n" +
                               data + ":251: record 251: 251 503\n"),
              std::string::npos)
        << refused.err;
    for (const std::string& command :
         {ShellQuote(ZOR_BINARY_DIR "/zorfit") + " --max-records 309",
          "ZOR_MAX_RECORDS=0 " + ShellQuote(ZOR_BINARY_DIR "/zorfit"),
          "ZOR_MAX_RECORDS=10 " + ShellQuote(ZOR_BINARY_DIR "/zorfit") + " --max-records 1000"}) {
        SCOPED_TRACE(command);
        const std::string out =
            test::CommandOutput(command + " --json " + ShellQuote(data) + " " + ShellQuote(form));
        EXPECT_NE(out.find("\"records\": 309"), std::string::npos) << out;
    }
    EXPECT_TRUE(test::IsUsageError(Zorfit({"--max-records", "-5", data, form}).err));
    EXPECT_EQ(test::CommandOutput("ZOR_MAX_RECORDS=x " + ShellQuote(ZOR_BINARY_DIR "/zorfit") +
                                  " " + ShellQuote(data) + " " + ShellQuote(form) +
                                  " 2>&1 >/dev/null"),
              "zorfit: ZOR_MAX_RECORDS is no whole number from 0\n"
              "Try 'zorfit --help' for more information.\n");

    if (test::kAddressSanitizer)
        GTEST_SKIP() << "an address space limit cannot hold a program built with AddressSanitizer";
    // 1.5 million records need 48 MB; in 40 MB of address space the read into memory (a
    // single value needs the records) stops with a message.
    std::string many;
    for (int i = 0; i < 1500000; ++i)
        many += "1 2\n";
    const std::string big = dir.write("big", many);
    const std::string err =
        test::CommandOutput("ulimit -v 40000; " + ShellQuote(ZOR_BINARY_DIR "/zorfit") +
                            " --single X1=1 --max-records 0 " + ShellQuote(big) + " " +
                            ShellQuote(form) + " 2>&1 >/dev/null; echo status $?");
    EXPECT_EQ(err.rfind(big + ": Nicht genug Arbeitsspeicher.\n" + big + ": Zuviele Daten! \n", 0),
              0u)
        << err;
    EXPECT_NE(err.find("\nstatus 1\n"), std::string::npos) << err;
}

// A regular file is read record by record when nothing needs the records after the fit: the
// same digits and the same messages as the fit of the records in memory (which --verify
// needs), also where the streamed read has to read the file again into memory.
TEST_F(ZorfitTest, StreamedFitIsTheInMemoryFit) {
    const std::string line = dir.write("line.zor", "X2\r\n1\r\nX1\r\n");
    std::string many;
    for (int i = 0; i < 240; ++i)
        many += (i % 37 == 0 ? "C comment\n" : "") + std::to_string(0.37 * i) + " " +
                std::to_string(std::sin(0.37 * i) + 0.01 * i) + (i % 50 == 7 ? " x" : "") + "\n";
    struct Case {
        std::string data, form;
    } cases[] = {
        {Sample("DEMO1"), Sample("DEMO1.ZOR")},
        {Sample("DEMO2"), Sample("DEMO2.ZOR")},
        {Sample("DICHTE"), Sample("DICHTE.ZOR")},
        {Sample("MURKS"), Sample("MURKS.ZOR")},
        // Comments, bad lines and a note about the form.
        {dir.write("many", many), dir.write("p.zor", "X2\r\n1\r\nX1\r\n1/2*X1^2\r\nSIN(X1)\r\n")},
        // A record that fails, a column a line lacks, a file read in lines, too few records.
        {dir.write("zero", "1 2\n2 3\n0 4\n3 5\n"), dir.write("ln.zor", "X2\r\nLN(X1)\r\n1\r\n")},
        {dir.write("short", "1 2 3\n2 3 4\n3 4\n4 5 6\n"),
         dir.write("x3.zor", "X3\r\n1\r\nX1\r\n")},
        {dir.write("lines", "1\n2\n2\n4\n3\n7\n"), line},
        {dir.write("two", "1 2\n2 4\n"), dir.write("three.zor", "X2\r\n1\r\nX1\r\nX1^2\r\n")},
    };
    // A small file is read into memory whatever the options: comment lines after the data
    // make one large enough to stream.
    std::string padding;
    for (int i = 0; i < 30000; ++i)
        padding += "C a comment line that makes the file larger than a MiB\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const std::string large = dir.write(c.data.substr(c.data.rfind('/') + 1) + ".large",
                                            test::ReadFile(c.data) + padding);
        for (const std::string& data : {c.data, large}) {
            const Outcome streamed = Zorfit({"--stats", data, c.form});
            const Outcome inMemory = Zorfit({"--stats", "--verify", data, c.form});
            EXPECT_EQ(streamed.status, inMemory.status) << data;
            EXPECT_EQ(inMemory.out.substr(0, streamed.out.size()), streamed.out) << data;
            EXPECT_EQ(streamed.err, inMemory.err) << data;
        }
        const Outcome streamed = Zorfit({"--stats", c.data, c.form});
        // A stream is copied as it comes and read so too.
        EXPECT_EQ(test::CommandOutput("cat " + ShellQuote(c.data) + " | " +
                                      ShellQuote(ZOR_BINARY_DIR "/zorfit") + " --stats - " +
                                      ShellQuote(c.form) + " 2>/dev/null"),
                  streamed.out);
    }
    if (test::kAddressSanitizer)
        GTEST_SKIP() << "an address space limit cannot hold a program built with AddressSanitizer";
    // In 40 MB of address space 1.5 million records stream from a pipe, where in memory they
    // would not fit; the line that fits them all is found.
    std::string big;
    for (int i = 0; i < 1500000; ++i)
        big += std::to_string(i % 1000) + " " + std::to_string(3 + 2 * (i % 1000)) + "\n";
    const std::string file = dir.write("big", big);
    const std::string json = test::CommandOutput(
        "ulimit -v 40000; cat " + ShellQuote(file) + " | " + ShellQuote(ZOR_BINARY_DIR "/zorfit") +
        " --json --max-records 0 - " + ShellQuote(line) + " 2>/dev/null");
    EXPECT_NE(json.find("\"records\": 1500000,"), std::string::npos) << json;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        json, m,
        std::regex(R"("term": "1", "value": ([^}]*)\},\s*\{"term": "X1", "value": ([^}]*)\})")))
        << json;
    EXPECT_NEAR(std::stod(m[1]), 3, 1e-12);
    EXPECT_NEAR(std::stod(m[2]), 2, 1e-12);
}

// A variable of the form that the data lack is named in one line first.
TEST_F(ZorfitTest, FormVariableTheDataLack) {
    const std::string data = dir.write("d", "1 2\n2 4\n3 5\n");
    const Outcome run = Zorfit({data, dir.write("f.zor", "X2\r\n1\r\nX3\r\n")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("X3 kommt in der Form vor, die Daten haben 2 Spalten\n"),
              run.err.find("gelesen\n") + 8)
        << run.err;
}

TEST_F(ZorfitTest, BadLineAnswersAndFormats) {
    // The second line cannot be read as numbers. The three others all satisfy X2 = 2 * X1, so the
    // fit succeeds once the bad line is left out.
    const std::string data = dir.write("d", "1 2\nx 3\n2 4\n3 6\n");
    const std::string form = dir.write("f.zor", "X2\r\nX1\r\n");
    // The question names the file, the line follows it.
    const std::string question = data +
                                 ": Fehler in der eingelesenen Zeile. Die Zeile wird ignoriert!\n"
                                 "Abbrechen ?\n" +
                                 data + ":2: x 3\n";
    // No --answer is given here, and the run goes on without the bad line, as if the question had
    // been answered with no.
    const Outcome no = Zorfit({data, form});
    EXPECT_EQ(no.status, 0);
    // The messages of the successful read follow the question, so only the beginning is compared.
    // After "yes" the whole of stderr is known and is compared in full.
    EXPECT_EQ(no.err.substr(0, question.size()), question);
    const Outcome yes = Zorfit({"--answer", "yes", data, form});
    EXPECT_EQ(yes.status, 1);
    EXPECT_EQ(yes.err, question + "Es sind noch keine Daten vorhanden\nKein Ergebnis berechnet\n");

    // One number per line. Taken in pairs they give the records (1, 2), (2, 4) and (3, 6).
    const std::string lines = dir.write("l", "1\n2\n2\n4\n3\n6\n");
    // The layout is recognised without --format. Forcing "table" makes each line a record of one
    // column, which leaves the form's X2 without data.
    EXPECT_EQ(Zorfit({lines, form}).status, 0);
    EXPECT_EQ(Zorfit({"--format", "table", lines, form}).status, 1);
    // A block length of 3 groups the same six numbers into the two records (1, 2, 2) and (4, 3,
    // 6), hence three columns in the message.
    const Outcome block3 = Zorfit({"--format", "lines", "--block", "3", lines, form});
    EXPECT_EQ(block3.status, 0);
    EXPECT_NE(block3.err.find("    3: Spalten"), std::string::npos);
    const Outcome block1 = Zorfit({"--format", "lines", "--block", "1", lines, form});
    EXPECT_EQ(block1.status, 1);
    EXPECT_EQ(block1.err, lines + ": Fehler: Blocklänge (Datei Format)\nEs sind noch keine Daten "
                                  "vorhanden\nKein Ergebnis berechnet\n");
}

TEST_F(ZorfitTest, ResultFileIsReplacedWithoutAsking) {
    const std::string data = dir.write("d", "1 2\n2 4\n");
    const std::string form = dir.write("f.zor", "X2\r\nX1\r\n");
    // The file exists beforehand with other content, so the run has to overwrite it.
    const std::string result = dir.write("r.erg", "old");
    const Outcome run = Zorfit({"-o", result, data, form});
    EXPECT_EQ(run.status, 0);
    const std::string bytes = test::ReadFile(result);
    // 40 is the length of the heading with its CR LF. The result file differs from stdout in its
    // line ends and in its encoding: the sum sign and the approximation sign are the single bytes
    // E4 and F7 here, not UTF-8 sequences.
    EXPECT_EQ(bytes.substr(0, 40), "             ai               Ausdruck\r\n");
    EXPECT_NE(bytes.find("\xE4 ai * Ausdruck  \xF7 X2\r\n"), std::string::npos);
    // A result that cannot be written.
    const Outcome bad = Zorfit({"-o", dir.path(), data, form});
    // The output path is a directory, which cannot be opened for writing. This counts as a failed
    // run with status 1, not as wrong usage.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Fehler beim Schreiben der Datei\n"), std::string::npos);
}

// What a message quotes of a file reaches the terminal with its control characters escaped
// (an OSC 52 sets the terminal's clipboard, ESC[2J clears it), and a NUL does not cut the
// message off together with its line end.
TEST_F(ZorfitTest, ControlCharactersFromFilesAreShownEscaped) {
    const std::string plain = dir.write("d", "1 2\n2 4\n3 6\n");
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string expected;
    } const cases[] = {
        {"a NUL in a form's term",
         {plain, dir.write("nul.zor", "X2\r\n1\r\nX1\0\r\n"s)},
         "X^@ ist nicht auswertbar\nSyntax Fehler:   2 te Koeffizient\n"},
        {"an escape sequence in a form's term",
         {plain, dir.write("esc.zor", "X2\r\n1\r\nX1\x1B[2J\r\n")},
         "X^[[J ist nicht auswertbar\n"},
        {"a data line with OSC 52",
         {dir.write("osc", "1 2\n2 4\n\x1B]52;c;aGk=\x07 x\n3 6\n"), form},
         ":3: characters other than printable ASCII read as blanks: ^[]52;c;aGk=^G x\n"},
        {"a spreadsheet header with C0 and C1 controls",
         {"--csv",
          dir.write("h.csv", "x\x1B[2J;y\xC2\x9B"
                             "1m\n1;2\n2;4\n"),
          form},
         "header skipped: X1 = x^[[2J, X2 = y\\x9b1m\n"},
        {"a refused spreadsheet line",
         {"--csv", dir.write("r.csv", "1;2\n2;\x1B[2J\n3;6\n4;8\n"), form},
         ":2: 2;^[[2J\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = Zorfit(c.args);
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << "\n" << run.err;
        for (char ch : run.err)
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20)
                << c.name << " " << int(ch);
    }
}

// An output through a link to nothing is refused, as cp refuses it: the link stays, and
// nothing is made where it points. Root's outputs leave a file without write bits alone, as
// everyone else's do.
TEST_F(ZorfitTest, OutputsLeaveLinksToNothingAndWriteProtectedFilesAlone) {
    const std::string data = dir.write("d", "1 2\n2 4\n3 7\n");
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    const std::string link = dir.file("verweis.erg");
    ASSERT_EQ(::symlink("fehlt.erg", link.c_str()), 0);
    const Outcome dangling = Zorfit({"-o", link, data, form});
    EXPECT_EQ(dangling.status, 1);
    struct stat st {};
    EXPECT_TRUE(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_NE(::access(dir.file("fehlt.erg").c_str(), F_OK), 0);

    if (::geteuid() != 0) GTEST_SKIP() << "the write bits are what stops root only";
    const std::string png = dir.file("bild.png");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", "OLD"},
          {"--plot", "OLD"},
          {"--plot", png, "--printer", "hp", "--printer-out", "OLD"}}) {
        // A name --plot takes: its extension says the format.
        const std::string old = dir.write("alt.png", "alt");
        ::chmod(old.c_str(), 0444);
        std::vector<std::string> full = {data, form};
        for (const std::string& arg : args)
            full.push_back(arg == "OLD" ? old : arg);
        const Outcome run = Zorfit(full);
        EXPECT_EQ(run.status, 1) << args[0] << run.err;
        EXPECT_EQ(test::ReadFile(old), "alt") << args[0];
        ::chmod(old.c_str(), 0644);
    }
}

// A result that cannot be written to stdout (a full disk) is no success.
TEST_F(ZorfitTest, StdoutThatCannotBeWrittenFails) {
    // Writes to /dev/full fail with "no space left on device". Systems without this device skip
    // the test.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string data = dir.write("d", "1 2\n2 4\n3 6\n");
    const std::string form = dir.write("f.zor", "X2\r\nX1\r\n");
    const std::string result = dir.file("r.erg");
    // Three kinds of output that end on stdout: the result, the single value while the result
    // itself goes to a file, and the graph template.
    const std::vector<std::string> cases[] = {
        {data, form},
        {"--single", "X1=2", "-o", result, data, form},
        {"--graph-template", data, form},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const Outcome run = Zorfit(args, "/dev/full");
        EXPECT_EQ(run.status, 1);
        const std::string tail = "Fehler beim Schreiben der Datei\n";
        ASSERT_GE(run.err.size(), tail.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail);
    }
    // The help and the value of --eval as well.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--eval", "1"}}) {
        SCOPED_TRACE(args[0]);
        const Outcome run = Zorfit(args, "/dev/full");
        EXPECT_EQ(run.status, 1);
        // Here the message is an English one, so the test looks for the name of the stream and not
        // for the German text above.
        EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
    }
}

// No reader is kept busy by a file that reports more than it holds (a sparse file: 20 GB of
// hole, then two records) or holds more than it reports (/proc). timeout only guards the
// test against a hang; the reads take milliseconds.
TEST_F(ZorfitTest, FilesThatClaimMoreThanTheyHoldEndTheReadAtOnce) {
    const std::string sparse = dir.file("sparse");
    // The leading newline ends the hole, which reads as one huge line of zero bytes. The two
    // records then stand on lines of their own.
    const std::string tail = "\n1 2\n3 4\n";
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The cast comes before the shift because 20 << 30 does not fit in an int. Writing at that
    // offset gives the file its size while only the tail takes up data.
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), off_t(20) << 30), ssize_t(tail.size()));
    ::close(fd);
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    // A runner of its own, since timeout has to stand before the program and stdout is not of
    // interest. On expiry timeout exits with 124, a status that none of the checks below accepts.
    const auto run = [&](const std::vector<std::string>& args) {
        std::string command = "timeout 60 " + ShellQuote(ZOR_BINARY_DIR "/zorfit");
        for (const std::string& a : args)
            command += " " + ShellQuote(a);
        command += " >/dev/null 2>" + ShellQuote(dir.file("stderr")) + " </dev/null";
        const int raw = std::system(command.c_str());
        return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "",
                       test::ReadFile(dir.file("stderr"))};
    };
    const Outcome data = run({sparse, form});
    EXPECT_EQ(data.status, 0) << data.err;
    EXPECT_NE(data.err.find("   2: Zeilen"), std::string::npos) << data.err;
    const Outcome asForm = run({dir.write("d", "1 2\n2 4\n"), sparse});
    EXPECT_EQ(asForm.status, 1) << asForm.err;
    // The path is resolved by the process that opens it, so the program reads its own page map,
    // whose reported size is 0.
    EXPECT_EQ(run({"/proc/self/pagemap", form}).status, 1);
    // The same sparse file given as the graph file ends with 2, while as a form file it ended with
    // 1.
    EXPECT_EQ(run({"--plot", dir.file("p.png"), "--graph", sparse, sparse, form}).status, 2);
}

} // namespace
} // namespace zor

namespace zor {
namespace {

// The condition warning goes to stderr after the result; the result and the exit status stay.
TEST_F(ZorfitTest, IllConditionedFitWarnsAndSucceeds) {
    // The third term of the form, 2*X1+1, is twice the second plus the first. The three columns
    // are therefore linearly dependent and no unique set of coefficients exists.
    const std::string data = dir.write("d", "1 2\n2 4\n3 5\n4 9\n");
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n2*X1+1\r\n");
    const Outcome run = Zorfit({data, form});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("* 2*X1+1\n"), std::string::npos);
    // The condition number between the two fixed parts is not compared, since it depends on
    // rounding.
    const std::string start =
        "Warnung: Das Gleichungssystem ist schlecht konditioniert (Konditionszahl ";
    const std::string end = "); die Koeffizienten sind unsicher.\n";
    const auto at = run.err.find(start);
    ASSERT_NE(at, std::string::npos) << run.err;
    // The end of stderr is checked too, which shows that nothing follows the warning.
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end);
    // QR of the same design meets the exact dependence and says there is no solution.
    const Outcome qr = Zorfit({"--solver", "qr", data, form});
    EXPECT_EQ(qr.status, 1);
    EXPECT_NE(qr.err.find("Keine Lösung"), std::string::npos);
    // A sound fit does not warn.
    const Outcome sound = Zorfit({data, dir.write("g.zor", "X2\r\n1\r\nX1\r\n")});
    EXPECT_EQ(sound.err.find("Warnung"), std::string::npos);
    EXPECT_EQ(Zorfit({"--solver", "lu", data, form}).status, 2);
}

TEST_F(ZorfitTest, StatisticsAndIntervalsAfterTheResult) {
    const std::string data = dir.write("d", "1 2.1\n2 3.9\n3 6.2\n4 7.8\n5 10.1\n6 12.2\n");
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    const Outcome plain = Zorfit({data, form});
    const Outcome run = Zorfit({"--stats", "--single", "X1=10", "--interval", data, form});
    ASSERT_EQ(run.status, 0) << run.err;
    // The result text comes first and unchanged.
    EXPECT_EQ(run.out.substr(0, plain.out.size()), plain.out);
    for (const char* line :
         {"    Statistik der Koeffizienten (t-Verteilung mit m - n = 4 Freiheitsgraden)\n",
          "    Hinweis: Standardabweichung und Varianz oben teilen durch m - 1,\n",
          "    Freiheitsgrade     :  m - n   =  4\n",
          "    R² zentriert: R² = 1 - Σ Fi^2 / Σ (y - ym)^2, ym der Mittelwert der "
          "Funktionswerte\n",
          "   (1 und 4 Freiheitsgrade)\n", "    f(xi)  =  2.01800000000000E+0001\n",
          "    Konfidenzintervall (95 %) von f(xi):\n",
          "    Prognoseintervall (95 %) einer neuen Messung:\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    // The single value's window text stays as without the statistics.
    const Outcome single = Zorfit({"--single", "X1=10", data, form});
    EXPECT_NE(run.out.find(single.out.substr(plain.out.size())), std::string::npos);
    // Intervals belong to a single value.
    EXPECT_EQ(Zorfit({"--interval", data, form}).status, 2);
}

// The JSON object has exactly the documented members, the statistics ones only with --stats,
// and reads as JSON.
TEST_F(ZorfitTest, JsonInsteadOfTheText) {
    const std::string data = dir.write("d", "1 2.1\n2 3.9\n3 6.2\n4 7.8\n5 10.1\n6 12.2\n");
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    const std::vector<std::string> always = {
        "\"records\": 6",           "\"terms\": 2",        "\"value_expression\": \"X2\"",
        "\"solver\": \"normal\"",   "\"coefficients\": [", "{\"term\": \"1\", \"value\": ",
        "\"sum_squared_errors\": ", "\"sum_errors\": ",    "\"mean_error\": ",
        "\"standard_deviation\": ", "\"variance\": ",      "\"warnings\": []"};
    const std::vector<std::string> withStats = {
        "\"se\": ",          "\"t\": ",    "\"p\": ",         "\"ci95\": [",
        "\"residual_se\": ", "\"dof\": 4", "\"r_squared\": ", "\"adjusted_r_squared\": ",
        "\"f\": ",           "\"f_p\": ",  "\"condition\": ", "\"covariance\": ["};
    const Outcome plain = Zorfit({"--json", data, form});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.front(), '{');
    for (const std::string& key : always)
        EXPECT_NE(plain.out.find(key), std::string::npos) << key << plain.out;
    for (const std::string& key : withStats)
        EXPECT_EQ(plain.out.find(key), std::string::npos) << key;
    EXPECT_EQ(plain.out.find("single"), std::string::npos);

    for (const char* member : {"\"residuals\"", "\"verify\"", "\"weights\""})
        EXPECT_EQ(plain.out.find(member), std::string::npos) << member;

    const Outcome full = Zorfit({"--json", "--stats", "--residuals", "--verify", "--solver", "qr",
                                 "--single", "X1=10", "--interval", data, form});
    for (const char* key :
         {"\"residuals\": [\n    {\"record\": 1, \"line\": 1, \"weight\": 1, \"measured\": ",
          "\"standardised\": ", "\"leverage\": ", "\"cook\": ", "\"largest_standardised_record\": ",
          "\"verify\": {\"bits\": 256, \"solved\": true, \"lowest_digits\": ", "\"exact\": [\""})
        EXPECT_NE(full.out.find(key), std::string::npos) << key << full.out;
    ASSERT_EQ(full.status, 0) << full.err;
    for (const std::string& key : always) {
        if (key.find("normal") == std::string::npos) {
            EXPECT_NE(full.out.find(key), std::string::npos) << key;
        }
    }
    EXPECT_NE(full.out.find("\"solver\": \"qr\""), std::string::npos);
    for (const std::string& key : withStats)
        EXPECT_NE(full.out.find(key), std::string::npos) << key;
    EXPECT_NE(full.out.find("\"single\": {\"inputs\": {\"X1\": 10}, \"value\": "),
              std::string::npos)
        << full.out;
    EXPECT_NE(full.out.find("\"pi95\": ["), std::string::npos);
    // At least 17 significant digits: the slope 2.0 is not exact here.
    const auto slope = full.out.find("{\"term\": \"X1\", \"value\": ");
    ASSERT_NE(slope, std::string::npos);
    const std::string digits =
        full.out.substr(slope + 25, full.out.find(',', slope + 25) - slope - 25);
    EXPECT_GE(digits.size(), 18u) << digits;

    // A perfect fit has no finite t: null, not a word JSON does not know.
    const Outcome exact = Zorfit({"--json", "--stats", dir.write("e", "1 2\n2 4\n3 6\n"),
                                  dir.write("g.zor", "X2\r\nX1\r\n")});
    EXPECT_NE(exact.out.find("\"t\": null"), std::string::npos) << exact.out;

    // The warnings are listed, escaped as JSON strings.
    const Outcome warned = Zorfit({"--json", dir.write("w", "1 2\n2 4\n3 5\n4 9\n"),
                                   dir.write("w.zor", "X2\r\n1\r\nX1\r\n2*X1+1\r\n")});
    EXPECT_NE(warned.out.find("\"warnings\": [\"Warnung: Das Gleichungssystem"), std::string::npos);

    for (const Outcome* o : {&plain, &full, &exact, &warned}) {
        const std::string file = dir.write("out.json", o->out);
        for (const char* checker : {"python3 -m json.tool", "jq ."}) {
            const std::string tool = std::string(checker).substr(0, std::string(checker).find(' '));
            if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) continue;
            EXPECT_EQ(std::system(
                          (std::string(checker) + " <" + ShellQuote(file) + " >/dev/null").c_str()),
                      0)
                << checker << "\n"
                << o->out;
        }
    }
}

// With --json a failed run leaves an error object on stdout for the script's parser, the
// exit status as without; a number beyond a double's range is a string, which no parser
// mistakes for infinity or 0.
TEST_F(ZorfitTest, JsonTellsWhyThereIsNoResultAndKeepsHugeNumbersExact) {
    const std::string data = dir.write("d", "C with a comment\n1 2\n2 4\n0 7\n");
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
    } const cases[] = {
        {"an evaluation error",
         {data, dir.write("ln.zor", "X2\r\n1\r\nLN(X1)\r\n")},
         1,
         "{\n  \"error\": {\"message\": \"ln(x): Argument kleiner Null\\nZeile:    3, Koeff.:   "
         "2\", "
         "\"file\": \"" +
             data + "\", \"code\": 5, \"record\": 3, \"line\": 4},\n  \"status\": 1\n}\n"},
        {"no such data file",
         {dir.file("fehlt"), form},
         2,
         "{\n  \"error\": {\"message\": \"Die Datei existiert nicht!\\nBitte einen anderen Namen "
         "wählen\", \"file\": \"" +
             dir.file("fehlt") +
             "\", \"code\": null, \"record\": null, \"line\": null},\n  \"status\": 2\n}\n"},
        {"no data",
         {dir.write("one", "1 2\n"), form},
         1,
         "{\n  \"error\": {\"message\": \"Es sind noch keine Daten vorhanden\\nKein Ergebnis "
         "berechnet\", \"file\": null, \"code\": null, \"record\": null, \"line\": null},\n  "
         "\"status\": 1\n}\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Zorfit(args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.out, c.out) << c.name;
    }

    // X2 = 1E400 X1 and the squared errors beyond 1.8E308: strings of their 21 digits; the
    // sum of the errors, within range, stays a number.
    const Outcome huge =
        Zorfit({"--json", dir.write("h", "1e-200 1e200\n2e-200 2e200\n3e-200 3.0000001e200\n"),
                dir.write("h.zor", "X2\r\nX1\r\n")});
    EXPECT_EQ(huge.status, 0) << huge.err;
    for (const char* member : {"\"value\": \"1.00000002142857142853e+400\"",
                               "\"sum_squared_errors\": \"3.57142857142", "\"sum_errors\": -2.857"})
        EXPECT_NE(huge.out.find(member), std::string::npos) << member << huge.out;
}

// The form file's weight line weighs the fit; --weights overrides it, "" with it unweighted;
// a bad weight fails the fit with the record and its line named.
TEST_F(ZorfitTest, WeightsFromTheFormOrTheOption) {
    const std::string data = dir.write("d", "1 2.1 0.5\n2 3.9 1\n3 6.2 2\n4 7.8 0\n5 10.1 1\n");
    std::string form = "X2\r\n1\r\nX1\r\n";
    for (int i = 0; i < 18; ++i)
        form += "\r\n";
    const std::string plain = dir.write("p.zor", form);
    const std::string weighted = dir.write("w.zor", form + "W=X3\r\n");
    const Outcome unweighted = Zorfit({data, plain});
    const Outcome fromForm = Zorfit({data, weighted});
    const Outcome fromOption = Zorfit({"--weights", "x3", data, plain});
    ASSERT_EQ(fromForm.status, 0) << fromForm.err;
    EXPECT_NE(fromForm.out.find("    Gewichte           :  w       =  X3  (1 mit w = 0 "
                                "ausgelassen)\n"),
              std::string::npos)
        << fromForm.out;
    EXPECT_EQ(fromOption.out, fromForm.out);
    EXPECT_EQ(Zorfit({"--weights", "", data, weighted}).out, unweighted.out);
    const Outcome json = Zorfit({"--json", data, weighted});
    EXPECT_NE(json.out.find("\"weights\": {\"expression\": \"X3\", \"zero_weights\": 1, "
                            "\"records_used\": 4}"),
              std::string::npos)
        << json.out;
    for (const char* bad : {"X3-1", "1/(X1-3)", "X3+#"}) {
        SCOPED_TRACE(bad);
        const Outcome refused = Zorfit({"--weights", bad, data, plain});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("Gewicht"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_EQ(Zorfit({"--weights", std::string(51, '1'), data, plain}).status, 2);
    // A new measurement of a weighted fit is one of weight 1.
    const Outcome single = Zorfit({"--single", "X1=2", "--interval", data, weighted});
    EXPECT_NE(single.out.find("Prognoseintervall (95 %) einer neuen Messung mit Gewicht 1:\n"),
              std::string::npos)
        << single.out;
}

// --single names what it took from the first record for the terms, on stderr and in the
// warnings; the inputs are the terms' variables, not the function value's.
TEST_F(ZorfitTest, SingleTellsTheValuesTakenFromTheFirstRecord) {
    const std::string data = dir.write("d", "1 2 0.5 9\n2 4 1.5 9\n3 6 2 9\n4 9 3 9\n");
    const std::string form = dir.write("f.zor", "X2+X4\r\n1\r\nX1\r\nX3\r\n");
    const Outcome given = Zorfit({"--json", "--single", "X1=5,X3=1", data, form});
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(given.err.find("--single nimmt"), std::string::npos) << given.err;
    EXPECT_NE(given.out.find("\"inputs\": {\"X1\": 5, \"X3\": 1}, \"value\""), std::string::npos)
        << given.out;
    const Outcome taken = Zorfit({"--json", "--single", "X1=5", data, form});
    ASSERT_EQ(taken.status, 0) << taken.err;
    const std::string note = "Hinweis: --single nimmt aus dem ersten Datensatz X3 = 0.5";
    EXPECT_NE(taken.err.find(note + "\n"), std::string::npos) << taken.err;
    EXPECT_NE(taken.out.find("\"warnings\": [\"" + note + "\"]"), std::string::npos) << taken.out;
    EXPECT_NE(taken.out.find("\"inputs\": {\"X1\": 5, \"X3\": 0.5}"), std::string::npos)
        << taken.out;
    // A variable only the function value names is given as any other.
    const Outcome value = Zorfit({"--json", "--single", "X1=5,X3=1,X4=2", data, form});
    EXPECT_NE(value.out.find("\"inputs\": {\"X1\": 5, \"X3\": 1, \"X4\": 2}"), std::string::npos)
        << value.out;
}

// As many terms as records: what needs degrees of freedom says it cannot be determined, in
// the statistics and in the residuals, and the coefficients' values still stand.
TEST_F(ZorfitTest, NoDegreesOfFreedomLeft) {
    const Outcome run = Zorfit({"--stats", "--residuals", dir.write("d", "1 2\n2 3.9\n3 6.5\n"),
                                dir.write("f.zor", "X2\r\n1\r\nX1\r\nX1^2\r\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line :
         {"    a 1:   8.00000000E-0001\n",
          "    Standardfehler, t, p und Intervalle: nicht bestimmbar (m <= n)\n",
          "    Reststandardfehler :  s       =  nicht bestimmbar (m <= n)",
          "    korrigiertes R²    :  R² korr =  nicht bestimmbar (m <= n)\n",
          "    F-Statistik        :  nicht bestimmbar (m <= n)\n",
          "    Kovarianz- und Korrelationsmatrix: nicht bestimmbar (m <= n)\n",
          "  n. best.     1.000E+0000  n. best.", "    n. best.: nicht bestimmbar"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    EXPECT_EQ(run.out.find("NAN"), std::string::npos) << run.out;
}

} // namespace
} // namespace zor
