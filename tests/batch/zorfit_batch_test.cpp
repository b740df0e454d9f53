// zorfit --batch: many fits in one run, as a filter of file names into JSON Lines or a table.
#include "support/command_output.h"
#include "support/temp_dir.h"
#include "support/zorfit_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace zor {
namespace {

using test::CommandOutput;
using test::ShellQuote;
using test::TempDir;

const std::string Zorfit = ShellQuote(ZOR_BINARY_DIR "/zorfit");

// The single fit's --json object of data and form, on one line and without its opening brace.
std::string SingleFitLine(const std::string& data, const std::string& form,
                          const std::string& options) {
    const std::string single =
        CommandOutput(Zorfit + " --json " + options + " " + ShellQuote(data) + " " +
                      ShellQuote(form) + " 2>/dev/null");
    std::string flat;
    for (std::size_t k = 0; k < single.size(); ++k) {
        if (single[k] != '\n') {
            flat += single[k];
            continue;
        }
        while (k + 1 < single.size() && single[k + 1] == ' ')
            ++k;
        if (k + 1 < single.size() && flat.back() != '[' && flat.back() != '{' &&
            single[k + 1] != ']' && single[k + 1] != '}')
            flat += ' ';
    }
    return flat.substr(1);
}

class BatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = dir.write("q.zor", "X2\r\n1\r\nX1\r\nX1^2\r\n");
        // Small files that differ, so that a result in the wrong place shows.
        for (int k = 0; k < 24; ++k) {
            std::string lines;
            for (int i = 0; i < 50; ++i) {
                const double x = 0.1 * i + 0.01 * k;
                lines += std::to_string(x) + " " +
                         std::to_string(1 + k + 2 * x + 0.5 * x * x + std::sin(7.0 * i + k) * 0.1) +
                         "\n";
            }
            files.push_back(dir.write("d" + std::to_string(k) + ".dat", lines));
        }
    }
    std::string Names(const std::vector<std::string>& names) const {
        std::string list;
        for (const std::string& name : names)
            list += name + "\n";
        return dir.write("list", list);
    }
    TempDir dir;
    std::string form;
    std::vector<std::string> files;
};

// Each line is the single fit's --json object with the file first, in the order of the list,
// bit for bit the same for every number of threads; failures are objects with their error,
// the others go on, and the exit status tells.
TEST_F(BatchTest, JsonLinesInOrderForEveryThreadCount) {
    std::vector<std::string> names = files;
    names.insert(names.begin() + 3, dir.file("missing.dat"));
    names.insert(names.begin() + 7, dir.path());
    names.insert(names.begin() + 11, dir.write("one.dat", "1 2\n"));
    const std::string list = Names(names);
    const std::string expected = CommandOutput(Zorfit + " --batch -j 1 --stats " +
                                               ShellQuote(form) + " <" + ShellQuote(list));
    for (const char* threads : {"2", "4", "7"}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(CommandOutput(Zorfit + " --batch -j " + threads + " --stats " + ShellQuote(form) +
                                " <" + ShellQuote(list)),
                  expected);
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < expected.size();) {
        const std::size_t end = expected.find('\n', start);
        lines.push_back(expected.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string head = "{\"file\": \"" + names[i] + "\", ";
        ASSERT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
        if (i == 3 || i == 7 || i == 11) {
            EXPECT_NE(lines[i].find("\"error\": \""), std::string::npos) << lines[i];
            continue;
        }
        EXPECT_EQ(lines[i], head + SingleFitLine(names[i], form, "--stats"));
    }
    EXPECT_EQ(lines[3], "{\"file\": \"" + names[3] +
                            "\", \"error\": \"Die Datei existiert nicht!\\nBitte einen anderen "
                            "Namen wählen\"}");
    // Every line is JSON a peer reads.
    const std::string parsed =
        CommandOutput(Zorfit + " --batch " + ShellQuote(form) + " <" + ShellQuote(list) +
                      " 2>/dev/null | /usr/bin/python3 -c 'import json,sys; "
                      "print(sum(1 for l in sys.stdin if json.loads(l)))'");
    EXPECT_EQ(parsed, std::to_string(names.size()) + "\n");
    // The failed files' messages on stderr, in order; the status says one failed.
    const test::ProgramRun run = test::RunProgram(
        ZOR_BINARY_DIR "/zorfit", {"--batch", form, files[0], names[3], files[1]}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, names[3] + ": Die Datei existiert nicht!\n\nBitte einen anderen Namen "
                                  "wählen\n");
    EXPECT_EQ(test::RunProgram(ZOR_BINARY_DIR "/zorfit", {"--batch", form, files[0], files[1]}, dir)
                  .status,
              0);
}

// The batch normalises and checks its form once: each file still gets what its single fit
// gives, a form to close up and normalise and a weight included, and a file with fewer records
// than terms is refused as the single fit refuses it.
TEST_F(BatchTest, FormCheckedOnceForEveryFile) {
    const std::string spaced = dir.write("spaced.zor", "x2\r\n1\r\n\r\nx1\r\n\r\nx1 ^ 2\r\n");
    const std::string two = dir.write("two.dat", "1 2\n2 3\n");
    const std::string refused = "Zu viele Koeffizienten angegeben\n";
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--weights", "X1+1", "--stats"}}) {
        std::string joined;
        for (const std::string& option : options)
            joined += " " + ShellQuote(option);
        SCOPED_TRACE(joined);
        std::vector<std::string> args = {"--batch", "-j", "2"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {spaced, files[0], two, files[5]});
        const test::ProgramRun batch = test::RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir);
        EXPECT_EQ(batch.status, 1);
        EXPECT_EQ(batch.out,
                  "{\"file\": \"" + files[0] + "\", " + SingleFitLine(files[0], spaced, joined) +
                      "\n{\"file\": \"" + two +
                      "\", \"error\": \"Zu viele Koeffizienten angegeben\"}\n{\"file\": \"" +
                      files[5] + "\", " + SingleFitLine(files[5], spaced, joined) + "\n");
        EXPECT_EQ(batch.err, refused);
        args = options;
        args.insert(args.end(), {two, spaced});
        const test::ProgramRun single = test::RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir);
        EXPECT_EQ(single.status, 1);
        EXPECT_TRUE(single.err.ends_with(refused)) << single.err;
    }
}

// A long list is fitted in runs of several files a thread: every file's result and messages
// still come in the list's order, the same for every number of threads.
TEST_F(BatchTest, LongListsInRunsOfFiles) {
    std::vector<std::string> names;
    const std::string bad = dir.write("bad.dat", "1 2\n2 x\n3 4\n");
    for (int round = 0; round < 12; ++round)
        for (std::size_t k = 0; k < files.size(); ++k)
            names.push_back((k + std::size_t(round)) % 9 == 0 ? bad : files[k]);
    std::vector<std::string> args = {"--batch", form};
    args.insert(args.end(), names.begin(), names.end());
    args.insert(args.begin() + 1, {"-j", "1"});
    const test::ProgramRun one = test::RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), std::ptrdiff_t(names.size()));
    // bad.dat's line 2 named in every failed file's messages, the right count of them.
    std::size_t named = 0;
    for (std::size_t at = 0; (at = one.err.find(bad + ":2: ", at)) != std::string::npos; ++at)
        ++named;
    EXPECT_EQ(named, std::size_t(std::count(names.begin(), names.end(), bad)));
    for (const char* threads : {"2", "3", "5"}) {
        SCOPED_TRACE(threads);
        args[2] = threads;
        const test::ProgramRun run = test::RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, one.out);
        EXPECT_EQ(run.err, one.err);
    }
}

// The table: a header, a row a file with the same numbers as the JSON, a failed file's row
// with empty numbers and its error.
TEST_F(BatchTest, CsvTable) {
    const test::ProgramRun run = test::RunProgram(
        ZOR_BINARY_DIR "/zorfit",
        {"--batch", "--csv-out", "--stats", form, files[0], dir.file("none,x")}, dir);
    EXPECT_EQ(run.status, 1);
    const std::string json =
        CommandOutput(Zorfit + " --batch --stats " + ShellQuote(form) + " " + ShellQuote(files[0]));
    const auto member = [&](const std::string& key) {
        const std::size_t at = json.find("\"" + key + "\": ") + key.size() + 4;
        return json.substr(at, json.find_first_of(",}", at) - at);
    };
    std::string row = files[0];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        at = json.find("\"value\": ", at) + 9;
        row += "," + json.substr(at, json.find_first_of(",}", at) - at);
    }
    at = 0;
    for (int i = 0; i < 3; ++i) {
        at = json.find("\"se\": ", at) + 6;
        row += "," + json.substr(at, json.find_first_of(",}", at) - at);
    }
    for (const char* key :
         {"sum_squared_errors", "sum_errors", "mean_error", "standard_deviation", "variance"})
        row += "," + member(key);
    EXPECT_EQ(run.out, "file,a1,a2,a3,se1,se2,se3,sum_squared_errors,sum_errors,mean_error,"
                       "standard_deviation,variance,error\n" +
                           row + ",\n\"" + dir.file("none,x") +
                           "\",,,,,,,,,,,,\"Die Datei existiert nicht!\nBitte einen anderen "
                           "Namen wählen\"\n");
}

// What a batch refuses: its usage, one standard input, a FIFO (which could wait for ever), a
// form that does not load.
TEST_F(BatchTest, BadArgumentsAndFiles) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--batch"},
                                               {"--batch", "-j", "0", form},
                                               {"--batch", "-o", "x", form, files[0]},
                                               {"--batch", "--single", "X1=1", form, files[0]},
                                               {"--batch", "-"},
                                               {"--batch", form, "-", "-"},
                                               {"-j", "2", files[0], form},
                                               {"--csv-out", files[0], form},
                                               {"--skip-empty", files[0], form}}) {
        const test::ProgramRun run = test::RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_TRUE(test::IsUsageError(run.err)) << run.err;
    }
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const test::ProgramRun run =
        test::RunProgram(ZOR_BINARY_DIR "/zorfit", {"--batch", form, fifo, files[2]}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "{\"file\": \"" + fifo +
                  "\", \"error\": \"not a regular file (a batch reads regular files only)\"}");
    EXPECT_NE(run.out.find("{\"file\": \"" + files[2] + "\", \"records\": 50"), std::string::npos);
    const test::ProgramRun noForm = test::RunProgram(
        ZOR_BINARY_DIR "/zorfit", {"--batch", dir.file("none.zor"), files[0]}, dir);
    EXPECT_EQ(noForm.status, 2);
    EXPECT_EQ(noForm.out, "");
}

// The batch is a filter: the recipe of ZOR.DOK spreads a list over several zorfit processes
// with GNU parallel (here on this machine) and, keeping the order, gives what one batch gives.
TEST_F(BatchTest, GnuParallelRecipeOfTheDocumentation) {
    if (CommandOutput("command -v parallel").empty())
        GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    const std::string text = test::ReadFile(ZOR_SOURCE_DIR "/package/ZOR.DOK");
    const std::size_t at = text.find("$ ls archiv/*.dat | parallel --pipe");
    ASSERT_NE(at, std::string::npos) << "the recipe of ZOR.DOK";
    std::string recipe = text.substr(at + 2, text.find('\n', at) - at - 2);
    const auto replace = [&recipe](const std::string& what, const std::string& with) {
        const std::size_t at = recipe.find(what);
        ASSERT_NE(at, std::string::npos) << what << " in " << recipe;
        recipe.replace(at, what.size(), with);
    };
    replace("archiv/*.dat", ShellQuote(dir.path()) + "/d*.dat");
    replace("-N 500", "-N 5");
    replace("parallel", "parallel --will-cite");
    replace("zorfit", Zorfit);
    replace("form.zor", ShellQuote(form));
    replace("fits.jsonl", ShellQuote(dir.file("fits.jsonl")));
    CommandOutput(recipe);
    const std::string spread = test::ReadFile(dir.file("fits.jsonl"));
    const std::string one = CommandOutput("ls " + ShellQuote(dir.path()) + "/d*.dat | " + Zorfit +
                                          " --batch " + ShellQuote(form));
    EXPECT_EQ(spread, one);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), long(files.size()));
}

// A spreadsheet with gaps: --skip-empty drops the lines with an empty cell before the reader's
// error rule, and says how many once; without it the rule holds.
TEST_F(BatchTest, SkipEmptyCells) {
    std::string csv = "Zeit;Wert\n";
    for (int i = 1; i <= 30; ++i)
        csv += std::to_string(i) + ";" + (i % 2 ? std::to_string(2 * i) + ",5" : "") + "\n";
    const std::string data = dir.write("co2.csv", csv);
    const std::string lineForm = dir.write("l.zor", "X2\r\n1\r\nX1\r\n");
    const test::ProgramRun skipped = test::RunProgram(
        ZOR_BINARY_DIR "/zorfit", {"--csv", "--skip-empty", "--json", data, lineForm}, dir);
    EXPECT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_NE(skipped.err.find(data + ": 15 Zeilen mit leeren Zellen übergangen\n"),
              std::string::npos)
        << skipped.err;
    EXPECT_NE(skipped.out.find("\"records\": 15"), std::string::npos);
    EXPECT_NE(skipped.out.find("\"columns\": [\"Zeit\", \"Wert\"]"), std::string::npos)
        << skipped.out;
    const test::ProgramRun header = test::RunProgram(
        ZOR_BINARY_DIR "/zorfit", {"--csv", dir.write("head.csv", "Zeit;Wert\n\n"), lineForm}, dir);
    EXPECT_EQ(header.status, 1);
    EXPECT_NE(
        header.err.find("zorfit: " + dir.file("head.csv") + ":1: a header and no data line\n"),
        std::string::npos)
        << header.err;
    // Without --csv one line says what reads such a file.
    const test::ProgramRun plain =
        test::RunProgram(ZOR_BINARY_DIR "/zorfit", {data, lineForm}, dir);
    EXPECT_NE(
        plain.err.find("zorfit: " + data + " looks like a spreadsheet export: --csv reads it\n"),
        std::string::npos)
        << plain.err;
    const test::ProgramRun strict =
        test::RunProgram(ZOR_BINARY_DIR "/zorfit", {"--csv", data, lineForm}, dir);
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("Es sind mehr als 10 Fehler aufgetreten"), std::string::npos);
}

} // namespace
} // namespace zor
