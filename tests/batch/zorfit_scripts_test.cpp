// zorfit inside shell scripts: pipes, the notes and messages it leaves on stderr.
#include "support/command_output.h"
#include "support/temp_dir.h"
#include "support/zorfit_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zor {
namespace {

using test::ShellQuote;
using test::TempDir;

struct ShellRun {
    int status;
    std::string out, err;
};

class ZorfitScripts : public ::testing::Test {
  protected:
    // Runs a shell command line in which "zorfit" stands for the built program.
    ShellRun Shell(const std::string& line) {
        const std::string out = dir.file("stdout"), err = dir.file("stderr");
        const std::string command = "zorfit() { " + ShellQuote(ZOR_BINARY_DIR "/zorfit") +
                                    " \"$@\"; }; " + line + " >" + ShellQuote(out) + " 2>" +
                                    ShellQuote(err);
        const int raw = std::system(("sh -c " + ShellQuote(command) + " </dev/null").c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, zor::test::ReadFile(out),
                zor::test::ReadFile(err)};
    }
    std::string q(const std::string& path) { return ShellQuote(path); }
    TempDir dir;
};

// The note on the operator order goes to stderr before the fit, which runs unchanged.
TEST_F(ZorfitScripts, OperatorOrderNoteOnStderrAndTheSameResult) {
    const std::string data = dir.write("d", "1 1\n2 3\n3 2\n4 5\n");
    const std::string noted = dir.write("n.zor", "X2\r\n1\r\n1/2*X1^2\r\n");
    const std::string plain = dir.write("p.zor", "X2\r\n1\r\n1/(2*X1^2)\r\n");
    const ShellRun a = Shell("zorfit " + q(data) + " " + q(noted));
    const ShellRun b = Shell("zorfit " + q(data) + " " + q(plain));
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    const std::string read = "          4: Zeilen \n          2: Spalten\n           gelesen\n";
    EXPECT_EQ(a.err, read + "Hinweis: ZOR rechnet * vor / und + vor -.\nAusdruck von a2: "
                            "1/2*X1^2 bedeutet 1/(2*X1^2)\n");
    // The same in the JSON warnings, in one line.
    const ShellRun json = Shell("zorfit --json " + q(data) + " " + q(noted));
    EXPECT_NE(json.out.find("\"warnings\": [\"Hinweis: ZOR rechnet * vor / und + vor -. Ausdruck "
                            "von a2: 1/2*X1^2 bedeutet 1/(2*X1^2)\"]"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(b.err, read);
    const std::string term = "* 1/(2*X1^2)\n";
    ASSERT_NE(b.out.find(term), std::string::npos) << b.out;
    std::string expected = b.out;
    expected.replace(expected.find(term), term.size(), "* 1/2*X1^2\n");
    EXPECT_EQ(a.out, expected);
}

// DATA from standard input, /dev/stdin, a named pipe (read once, also when the automatic
// detection reads it again as lines); FORM from a pipe too.
TEST_F(ZorfitScripts, StandardInputAndPipesAreData) {
    const std::string data = dir.write("d", "1 2\n2 4.5\n3 5\n4 8\n");
    const std::string lines = dir.write("l", "1\n2\n2\n4.5\n3\n5\n4\n8\n");
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    const ShellRun file = Shell("zorfit " + q(data) + " " + q(form));
    ASSERT_EQ(file.status, 0) << file.err;
    const std::string fifo = dir.file("fifo"), formFifo = dir.file("form-fifo");
    ASSERT_EQ(std::system(("mkfifo " + q(fifo) + " " + q(formFifo)).c_str()), 0);
    for (const std::string& line :
         {"cat " + q(data) + " | zorfit - " + q(form),
          "cat " + q(data) + " | zorfit /dev/stdin " + q(form),
          "cat " + q(lines) + " | zorfit - " + q(form),
          "cat " + q(data) + " >" + q(fifo) + " & zorfit " + q(fifo) + " " + q(form),
          "cat " + q(form) + " >" + q(formFifo) + " & zorfit " + q(data) + " " + q(formFifo)}) {
        const ShellRun run = Shell(line);
        EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
        EXPECT_EQ(run.out, file.out) << line;
        EXPECT_EQ(run.err, file.err) << line;
    }
    const ShellRun both = Shell("zorfit - -");
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(test::IsUsageError(both.err)) << both.err;
}

// "--" ends the options: what follows are DATA and FORM, whatever they look like.
TEST_F(ZorfitScripts, DoubleDashEndsTheOptions) {
    const std::string data = dir.write("-d", "1 2\n2 4.5\n3 5\n4 8\n");
    const std::string form = dir.write("--stats", "X2\r\n1\r\nX1\r\n");
    const ShellRun plain = Shell("cd " + q(dir.path()) + " && zorfit ./-d ./--stats");
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const std::string& line : {"cd " + q(dir.path()) + " && zorfit -- -d --stats",
                                    "cd " + q(dir.path()) + " && zorfit --plot p.png -- -d --stats",
                                    "cd " + q(dir.path()) + " && zorfit -- - --stats <-d"}) {
        const ShellRun run = Shell(line);
        EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
        EXPECT_EQ(run.out, plain.out) << line;
    }
    const ShellRun stats = Shell("cd " + q(dir.path()) + " && zorfit --stats -- -d --stats");
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_GT(stats.out.size(), plain.out.size());
    const ShellRun three = Shell("cd " + q(dir.path()) + " && zorfit -- -d --stats --json");
    EXPECT_EQ(three.status, 2);
    EXPECT_TRUE(test::IsUsageError(three.err)) << three.err;
    const ShellRun eval = Shell("zorfit --eval -- -X1 X1=3");
    EXPECT_EQ(eval.status, 0) << eval.err;
    EXPECT_EQ(eval.out, "-3.00000000000000E+0000\n");
}

// The copy of a stream the readers read has no name: nothing of it stays behind, also when
// zorfit is killed by a signal no program can catch. While FORM, a FIFO, waits for its
// writer, DATA from standard input has been copied.
TEST_F(ZorfitScripts, CopiesOfStreamsLeaveNothingBehind) {
    const std::string tmp = dir.file("tmp");
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    const std::string fifo = dir.file("form-fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const std::string program = ZOR_BINARY_DIR "/zorfit";
    const std::string tmpdir = "TMPDIR=" + tmp;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-"),
                              const_cast<char*>(fifo.c_str()), nullptr};
        char* const env[] = {const_cast<char*>(tmpdir.c_str()), nullptr};
        ::execve(argv[0], argv, env);
        ::_exit(127);
    }
    ::close(input[0]);
    ASSERT_EQ(::write(input[1], "1 2\n2 4\n3 5\n", 12), 12);
    ::close(input[1]);
    // The FIFO takes a writer once zorfit has opened it for reading.
    int writer = -1;
    for (int i = 0; i < 1000 && writer < 0; ++i) {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) ::usleep(10000);
    }
    ASSERT_GE(writer, 0) << "zorfit never opened FORM";
    EXPECT_EQ(test::Names(tmp), std::vector<std::string>{});
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(writer);
    EXPECT_EQ(test::Names(tmp), std::vector<std::string>{});
}

// Every message about a file begins with its name; a line the reader rejects follows its
// message with the file's line number, an evaluation error with its record's line.
TEST_F(ZorfitScripts, MessagesNameTheFileAndTheLine) {
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    const std::string missing = dir.file("fehlt");
    EXPECT_EQ(Shell("zorfit " + q(missing) + " " + q(form)).err,
              missing + ": Die Datei existiert nicht!\n\nBitte einen anderen Namen wählen\n");
    const std::string table = dir.write("t", "1 2\n2 4\n");
    const std::string noForm = Shell("zorfit - " + q(missing) + " <" + q(table)).err;
    EXPECT_EQ(noForm.substr(noForm.find(missing)),
              missing + ": Die Datei existiert nicht\nBitte einen anderen Namen wählen!\n");
    const ShellRun stdin =
        Shell("printf 'C Messung\\n1 2\\n2 x\\n3 5\\n4 8\\n' | zorfit - " + q(form));
    EXPECT_EQ(stdin.status, 0);
    EXPECT_EQ(stdin.err.substr(0, stdin.err.find("          3: Zeilen")),
              "(standard input): Fehler in der eingelesenen Zeile. Die Zeile wird ignoriert!\n"
              "Abbrechen ?\n(standard input):3: 2 x\n");
    const std::string data = dir.write("d", "C\n\n3 2\n1 5\n4 7\n");
    const ShellRun record =
        Shell("zorfit " + q(data) + " " + q(dir.write("ln.zor", "X2\r\nLN(X1-2)\r\n")));
    EXPECT_EQ(record.status, 1);
    EXPECT_NE(record.err.find("Zeile:    2, Koeff.:   1\n" + data + ":4: record 2: 1 5\n"),
              std::string::npos)
        << record.err;
    const std::string result = dir.file("kein/Verzeichnis.erg");
    const ShellRun write = Shell("zorfit -o " + q(result) + " " + q(data) + " " + q(form));
    EXPECT_EQ(write.status, 1);
    EXPECT_NE(write.err.find(result + ": Fehler beim Schreiben der Datei\n"), std::string::npos)
        << write.err;
}

// --single may be given for several points: one block each, in order; JSON gives them as an
// array. A bad argument says why first, in one line.
TEST_F(ZorfitScripts, SeveralSingleValuesAndShortReasons) {
    const std::string data = dir.write("d", "1 2\n2 4\n3 6\n");
    const std::string form = dir.write("f.zor", "X2\r\nX1\r\n");
    const std::string files = q(data) + " " + q(form);
    const ShellRun one = Shell("zorfit --single X1=5 " + files);
    const ShellRun two = Shell("zorfit --single X1=7 " + files);
    const ShellRun both = Shell("zorfit --single X1=5 --single X1=7 " + files);
    ASSERT_EQ(both.status, 0) << both.err;
    // The result once, then the window text of each point, as each alone prints it.
    const std::size_t block = two.out.find("\n    X 1 =");
    EXPECT_EQ(both.out, one.out + two.out.substr(block));
    EXPECT_NE(both.out.find("f(xi)  =  1.00000000000000E+0001"), std::string::npos);
    EXPECT_LT(both.out.find("1.00000000000000E+0001"), both.out.find("1.40000000000000E+0001"));
    const ShellRun json = Shell("zorfit --json --single X1=5 --single X1=7 " + files);
    EXPECT_NE(json.out.find("\"single\": [\n    {\"inputs\": {\"X1\": 5}, \"value\": 10},\n"
                            "    {\"inputs\": {\"X1\": 7}, \"value\": 14}\n  ]"),
              std::string::npos)
        << json.out;

    struct Case {
        std::string args, reason;
    } const cases[] = {
        {"--single X1=1,5 " + files,
         "zorfit: --single X1=1,5: a comma separates the variables; write a decimal point"},
        {"--single X1=1,X1=2 " + files, "zorfit: --single X1=1,X1=2: X1 twice"},
        {"--single X1=1e " + files, "zorfit: --single X1=1e: \"1e\" is no number"},
        {"--csv --format lines " + files,
         "zorfit: --csv reads a table: no --format or --block with it"},
        {"--eval X1 X1=1,5", "zorfit --eval: X1=1,5: write a decimal point, not a comma"},
        {"", "zorfit: DATA and FORM needed (or --eval EXPR)"},
    };
    for (const Case& c : cases) {
        const ShellRun run = Shell("zorfit " + c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_TRUE(test::IsUsageError(run.err)) << run.err;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.reason);
    }
}

// Spreadsheet exports read as the table they hold: the separator from the first data line,
// the decimal comma unless commas separate, one header line reported with the columns it
// names, a line with an empty cell refused with its line number.
TEST_F(ZorfitScripts, CsvExportsReadAsTheirTables) {
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    const std::string table = dir.write("t", "0 1.1\n1 3.4\n2 7.1\n3 11.4\n1234.5 2\n");
    const ShellRun plain = Shell("zorfit " + q(table) + " " + q(form));
    ASSERT_EQ(plain.status, 0);
    const std::string summary = "          5: Zeilen \n          2: Spalten\n           gelesen\n";
    const std::string refused =
        "(standard input): Fehler in der eingelesenen Zeile. Die Zeile wird ignoriert!\n"
        "Abbrechen ?\n";
    struct Case {
        const char* name;
        std::string bytes, err;
    } const cases[] = {
        {"German, Windows-1252, CR LF, an empty cell and an empty row",
         "Zeit [s];Temperatur [\xB0"
         "C]\r\n0;1,1\r\n1;3,4\r\n4;\r\n2;7,1\r\n3;11,4\r\n"
         "1.234,5;2\r\n;\r\n",
         "(standard input):1: header skipped: X1 = Zeit [s], X2 = Temperatur [°C]\n" + refused +
             "(standard input):4: empty cell 2: 4;\n" + summary},
        {"commas and points, a byte order mark, no header",
         "\xEF\xBB\xBF"
         "0,1.1\n1,3.4\n2,7.1\n3,11.4\n1234.5,2\n",
         summary},
        {"tabs, quoted names, the separator guessed from the data line, not the header",
         "\"Zeit; s\"\t\"Weg \"\"m\"\"\"\n0\t1,1\n1\t3,4\n2\t7,1\n3\t11,4\n1234,5\t2\n",
         "(standard input):1: header skipped: X1 = Zeit; s, X2 = Weg \"m\"\n" + summary},
        {"a header cell over two lines keeps the line numbers",
         "\"Zeit\n[s]\";Weg\n0;1,1\n1;3,4\n1 000;5\n2;7,1\n3;11,4\n1234,5;2\n",
         "(standard input):1: header skipped: X1 = Zeit [s], X2 = Weg\n" + refused +
             "(standard input):5: 1 000;5\n" + summary},
    };
    for (const Case& c : cases) {
        const std::string csv = dir.write("export.csv", c.bytes);
        const ShellRun run = Shell("cat " + q(csv) + " | zorfit --csv - " + q(form));
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, plain.out) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
    // A file by its name reads the same, and its messages name it.
    const std::string csv = dir.write("export.csv", "x;y\n1;2\n2;\n3;5\n");
    const ShellRun named = Shell("zorfit --csv " + q(csv) + " " + q(form));
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.err.find(csv + ":3: empty cell 2: 2;\n"), std::string::npos) << named.err;
}

// Exports that used to give a wrong fit with exit status 0: each now fits as the table it
// holds, written by hand, without a word about a cut line.
TEST_F(ZorfitScripts, CsvExportsFitAsTheSpreadsheetMeantThem) {
    std::string wideCsv, wideTable, german, germanTable;
    for (int r = 1; r <= 4; ++r) {
        // 20 cells of 9 decimals: 239 characters, X20 = X1 + 1.9E-8.
        for (int c = 1; c <= 20; ++c) {
            const std::string digits = std::to_string(100000000 + c);
            wideCsv += (c > 1 ? ";" : "") + std::to_string(r) + "," + digits;
            wideTable += (c > 1 ? " " : "") + std::to_string(r) + "." + digits;
        }
        wideCsv += "\r\n";
        wideTable += "\n";
    }
    // y = 1234.5 x as a German spreadsheet shows it.
    german = "x;y\n1;1.234,5\n2;2.469\n3;3.703,5\n4;4.938\n";
    germanTable = "1 1234.5\n2 2469\n3 3703.5\n4 4938\n";
    const auto utf16 = [](const std::string& ascii, bool big) {
        std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii)
            out += big ? std::string(1, '\0') + c : std::string(1, c) + '\0';
        return out;
    };
    const std::string unicode = "Zeit\tWeg\r\n0\t1,1\r\n1\t3,4\r\n2\t7,1\r\n3\t11,4\r\n";
    const std::string unicodeTable = "0 1.1\n1 3.4\n2 7.1\n3 11.4\n";
    struct Case {
        const char* name;
        std::string csv, table, form;
    } const cases[] = {
        {"a line of 20 cells", wideCsv, wideTable, "X20\r\n1\r\nX1\r\n"},
        {"thousands points", german, germanTable, "X2\r\nX1\r\n"},
        {"UTF-16LE", utf16(unicode, false), unicodeTable, "X2\r\n1\r\nX1\r\n"},
        {"UTF-16BE", utf16(unicode, true), unicodeTable, "X2\r\n1\r\nX1\r\n"},
    };
    for (const Case& c : cases) {
        const std::string form = dir.write("f.zor", c.form);
        const ShellRun expected = Shell("zorfit " + q(dir.write("t", c.table)) + " " + q(form));
        ASSERT_EQ(expected.status, 0) << c.name << expected.err;
        const ShellRun run = Shell("zorfit --csv " + q(dir.write("e.csv", c.csv)) + " " + q(form));
        EXPECT_EQ(run.status, 0) << c.name << run.err;
        EXPECT_EQ(run.out, expected.out) << c.name;
        EXPECT_EQ(run.err.find("cut after"), std::string::npos) << c.name << run.err;
    }
    const ShellRun thousands = Shell("zorfit --csv " + q(dir.write("e.csv", german)) + " " +
                                     q(dir.write("f.zor", "X2\r\nX1\r\n")));
    EXPECT_NE(thousands.err.find(
                  ":3: 2.469 read as 2469: points group thousands beside decimal commas\n"),
              std::string::npos)
        << thousands.err;
    // Without --csv a UTF-16 file is refused, not read with a blank between its bytes.
    const ShellRun refused = Shell("zorfit " + q(dir.write("u", utf16("1 2\n2 4\n3 5\n", false))) +
                                   " " + q(dir.write("f.zor", "X2\r\n1\r\nX1\r\n")));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("UTF-16"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
}

// A stray quote in an unquoted cell refuses that cell's line only; an opening quote that is
// never closed is named on the line where it opened, and the lines after it are read.
TEST_F(ZorfitScripts, StrayQuotesRefuseOneLine) {
    const std::string form = dir.write("f.zor", "X2\r\n1\r\nX1\r\n");
    const std::string csv = dir.write("q.csv", "x;y\n1;2\n2;4\"\n3;\"6\n4;8\n5;10\n");
    const ShellRun run = Shell("zorfit --csv " + q(csv) + " " + q(form));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(csv + ":3: 2;4\"\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(csv + ":4: quote not closed: 3;\"6\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("          3: Zeilen"), std::string::npos) << run.err;
}

} // namespace
} // namespace zor
