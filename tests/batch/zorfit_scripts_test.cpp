// zorfit inside shell scripts: pipes, the notes and messages it leaves on stderr.
#include "support/command_output.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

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
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempDir::read(out), TempDir::read(err)};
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
    EXPECT_EQ(a.err, read + "Hinweis: ZOR rechnet * vor / und + vor -: 1/2*X1^2 bedeutet "
                            "1/(2*X1^2).\nAusdruck von a2: 1/2*X1^2\n");
    EXPECT_EQ(b.err, read);
    const std::string term = "* 1/(2*X1^2)\n";
    ASSERT_NE(b.out.find(term), std::string::npos) << b.out;
    std::string expected = b.out;
    expected.replace(expected.find(term), term.size(), "* 1/2*X1^2\n");
    EXPECT_EQ(a.out, expected);
}

} // namespace
} // namespace zor
