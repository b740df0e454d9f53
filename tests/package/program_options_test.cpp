// --help and --version of all three programs, and what zor and zor-install say to any other
// argument.
#include "support/command_output.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zor::test::CommandOutput;
using zor::test::ProgramRun;
using zor::test::RunProgram;
using zor::test::ShellQuote;
using zor::test::TempDir;

std::string Built(const std::string& name) {
    return std::string(ZOR_BINARY_DIR) + "/" + name;
}

const char* const kPrograms[] = {"zor", "zorfit", "zor-install"};

TEST(ProgramOptions, HelpAndVersionGoToStandardOutput) {
    TempDir dir;
    for (const std::string name : kPrograms) {
        SCOPED_TRACE(name);
        const ProgramRun version = RunProgram(Built(name), {"--version"}, dir);
        EXPECT_EQ(version.status, 0);
        // The version, then the copyright and the licence in the program's language.
        EXPECT_EQ(version.out, name + " " ZOR_VERSION "\nCopyright (c) 2027 the ZOR authors\n" +
                                   (name == "zorfit" ? "License: MIT\n" : "Lizenz: MIT\n"));
        EXPECT_EQ(version.err, "");
        const ProgramRun help = RunProgram(Built(name), {"--help"}, dir);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        // The terminal programs describe themselves instead of starting.
        EXPECT_GT(help.out.size(), 500u) << help.out;
    }
}

// A text lost on a full disk or a closed pipe is no success.
TEST(ProgramOptions, StandardOutputThatTakesNothingIsAnError) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    for (const std::string name : kPrograms)
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            const ProgramRun run = RunProgram(Built(name), {option}, dir, "/dev/full");
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.rfind(name + ": ", 0), 0u) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        }
}

// zor and zor-install read no other argument: the reason and the usage in one line on
// stderr, status 2, and the program does not start (no terminal is needed to say so).
TEST(ProgramOptions, AnyOtherArgumentGivesTheUsage) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    } const cases[] = {
        {{"-x"}, "unbekanntes Argument \"-x\""},
        {{"DICHTE"}, "unbekanntes Argument \"DICHTE\""},
        {{"-h"}, "unbekanntes Argument \"-h\""},
        {{""}, "unbekanntes Argument \"\""},
        {{"--help", "--version"}, "zu viele Argumente"},
        {{"--version", "x"}, "zu viele Argumente"},
    };
    for (const std::string name : {"zor", "zor-install"})
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.args[0]);
            const ProgramRun run = RunProgram(Built(name), c.args, dir);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            const std::string usage = name == "zor" ? "zor [--max-records N] | --help | --version"
                                                    : name + " [--help | --version]";
            EXPECT_EQ(run.err, name + ": " + c.reason + "; Aufruf: " + usage + "\n");
        }
    // zor's record limit: a whole number from 0, from the option or the environment.
    const Case limits[] = {
        {{"--max-records"}, "--max-records braucht eine ganze Zahl ab 0"},
        {{"--max-records", "-1"}, "--max-records braucht eine ganze Zahl ab 0"},
        {{"--max-records", "1e6"}, "--max-records braucht eine ganze Zahl ab 0"},
        {{"--max-records", "99999999999"}, "--max-records braucht eine ganze Zahl ab 0"},
        {{"--max-records", "10", "x"}, "unbekanntes Argument \"x\""},
        {{"ZOR_MAX_RECORDS=zehn"}, "ZOR_MAX_RECORDS ist keine ganze Zahl ab 0"},
    };
    for (const Case& c : limits) {
        SCOPED_TRACE(c.args.back());
        const bool environment = c.args[0].rfind("ZOR_", 0) == 0;
        const std::string command = (environment ? c.args[0] + " " : "") +
                                    ShellQuote(Built("zor")) +
                                    (environment ? std::string(" --version") : "");
        std::string args;
        if (!environment)
            for (const std::string& a : c.args)
                args += " " + ShellQuote(a);
        const std::string err = CommandOutput(command + args + " 2>&1 >/dev/null; echo $?");
        EXPECT_EQ(err,
                  "zor: " + c.reason + "; Aufruf: zor [--max-records N] | --help | --version\n2\n");
    }
}

} // namespace
