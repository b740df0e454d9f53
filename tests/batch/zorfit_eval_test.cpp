// Runs the built zorfit as a user would.
#include "support/zorfit_run.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using RunResult = zor::test::ZorfitRun;

// stdoutPath, when given, takes the value in place of a file (e.g. /dev/full).
RunResult Zorfit(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
    // Each call gets a fresh temporary directory that lives until the result is built, so no run
    // can see what an earlier one left behind.
    const zor::test::TempDir dir;
    return zor::test::RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir, stdoutPath);
}

TEST(ZorfitEval, PrintsTheValueInTheResultFormat) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    // 8/2*2 gives 2 and not 8 because * binds before /, as in 8/(2*2). The leading blank is the
    // place of a minus sign. A row with --check and a sound expression still prints its value.
    const Case cases[] = {
        {{"--eval", "X1+2*X2", "X1=1", "X2=3"}, " 7.00000000000000E+0000\n"},
        {{"--eval", "sin(x1) + 2.5*x2", "X1=0", "x2=.5"}, " 1.25000000000000E+0000\n"},
        {{"--eval", "8/2*2"}, " 2.00000000000000E+0000\n"},
        {{"--eval", "-X20", "X20=-1.5E-3", "--check"}, " 1.50000000000000E-0003\n"},
        {{"--eval", "X1", "X1=1", "X1=2"}, " 2.00000000000000E+0000\n"}, // the last one counts
    };
    for (const auto& c : cases) {
        const RunResult run = Zorfit(c.args);
        EXPECT_EQ(run.status, 0) << c.args[1] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1];
        EXPECT_EQ(run.err, "") << c.args[1];
    }
}

TEST(ZorfitEval, ReportsErrorsOnStderrInUtf8) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // The texts are compared byte for byte, so this source must stay UTF-8. The same SINX1 gives a
    // numbered error when evaluated, but a message without a number under --check.
    const Case cases[] = {
        {{"--eval", "1/X1", "X1=0"}, "Fehler 13: Division durch Null\n"},
        {{"--eval", "SQR(10^-2400)"}, "Fehler 3: x^y: außerhalb der Rechengenauigkeit\n"},
        {{"--eval", "X2", "X1=1"}, "Fehler 59: Argument 1 nicht lesbar\n"},
        {{"--eval", "SINX1", "X1=1"}, "Fehler 50: Anzahl der M- Speicher zu groß\n"},
        {{"--eval", "SINX1", "--check", "X1=1"}, "SIN ist nicht auswertbar\n"},
        {{"--eval", "Ä*X1", "--check"}, "Ä ist nicht auswertbar\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = Zorfit(c.args);
        EXPECT_EQ(run.status, 1) << c.args[1];
        EXPECT_EQ(run.out, "") << c.args[1];
        EXPECT_EQ(run.err, c.err) << c.args[1];
    }
}

TEST(ZorfitEval, RefusesBadArgumentsWithTheReasonFirst) {
    // Status 2 marks a refused command line, while status 1 above marks an expression that failed.
    // X0 and X21 are just outside the accepted indexes, since X20 is used above.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--eval"},
        {"--frob"},
        {"--eval", "X1", "X1=1,5"},
        {"--eval", "X1", "X1=inf"},
        {"--eval", "X1", "X1="},
        {"--eval", "X1", "X21=1"},
        {"--eval", "X1", "X0=1"},
        {"--eval", "X1", "Y1=1"},
        {"--eval", "X1", "--verbose"},
    };
    for (const auto& args : cases) {
        const RunResult run = Zorfit(args);
        // back() on an empty vector is undefined, and the first case is empty.
        const std::string shown = args.empty() ? "(none)" : args.back();
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_TRUE(zor::test::IsUsageError(run.err)) << shown << ": " << run.err;
    }
}

TEST(ZorfitEval, HelpExplainsTheCommand) {
    const RunResult run = Zorfit({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"--eval [--] EXPR", "--check", "Xn=VALUE", "Fehler N", "Exit status"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

} // namespace

TEST(ZorfitEval, AValueThatCannotBeWrittenIsAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // Every write to /dev/full fails with "no space left", so the sum itself is fine and only its
    // output can cause the status.
    const RunResult run = Zorfit({"--eval", "1+1"}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
}
