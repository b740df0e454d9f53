#include "platform/sys/printer_port.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor::sys {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;

class PrinterPortTest : public ::testing::Test {
  protected:
    // The variable belongs to the whole process and would otherwise redirect the ports of later
    // tests.
    void TearDown() override { ::unsetenv("ZOR_LPT1"); }
    std::string path(const std::string& name) const { return dir_.file(name); }
    const test::TempDir dir_;
};

// The length is given because the data holds a zero byte, at which a plain string constructor
// would stop after five characters. Line ends and 0x1A are included to catch any translation of
// text.
const std::string kBinary("\x1B*b2W\x00\xFF\n\r\x1A", 10);

TEST_F(PrinterPortTest, TargetComesFromTheEnvironmentWithDevLp0AsDefault) {
    ::unsetenv("ZOR_LPT1");
    EXPECT_EQ(PrinterPort::ConfiguredTarget(), "/dev/lp0");
    ::setenv("ZOR_LPT1", "", 1);
    // An empty variable counts like one that is not set.
    EXPECT_EQ(PrinterPort::ConfiguredTarget(), "/dev/lp0");
    ::setenv("ZOR_LPT1", "|lp -o raw", 1);
    EXPECT_EQ(PrinterPort::ConfiguredTarget(), "|lp -o raw");
    EXPECT_TRUE(PrinterPort().isCommand());
}

TEST_F(PrinterPortTest, AFileIsAppendedToAndTakesEveryByte) {
    const std::string file = path("lpt.bin");
    std::ofstream(file) << "before";
    PrinterPort port(file);
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.write(kBinary));
    EXPECT_TRUE(port.flush());
    EXPECT_TRUE(port.close());
    EXPECT_EQ(ReadFile(file), "before" + kBinary);
    EXPECT_TRUE(port.close()) << "closing twice is harmless";
    EXPECT_FALSE(port.write("x")) << "a closed port takes nothing";
}

TEST_F(PrinterPortTest, ACommandGetsTheBytesOnItsStandardInput) {
    const std::string file = path("piped.bin");
    PrinterPort port("|cat > '" + file + "'");
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.write(kBinary));
    EXPECT_TRUE(port.close()) << "close waits for the command";
    EXPECT_EQ(ReadFile(file), kBinary);
}

TEST_F(PrinterPortTest, FailuresAreReported) {
    EXPECT_FALSE(PrinterPort(path("no/such/dir/lpt")).open());
    EXPECT_FALSE(PrinterPort("|").open()) << "an empty command";

    // The command reads everything and fails only afterwards, so the write succeeds and its status
    // 3 can appear only at close.
    PrinterPort failing("|cat >/dev/null; exit 3");
    ASSERT_TRUE(failing.open());
    EXPECT_TRUE(failing.write("abc"));
    EXPECT_FALSE(failing.close()) << "the command's failure is the port's";

    // A command that stops reading must not kill us with SIGPIPE.
    PrinterPort early("|exit 0");
    ASSERT_TRUE(early.open());
    // 1 MiB is more than a pipe holds by default, so writing cannot succeed once the command has
    // gone. The loop allows for data that is taken before the command ends.
    const std::string big(1 << 20, 'x');
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i)
        ok = early.write(big) && early.flush();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(early.close());

    // Linux's /dev/full can be opened, but writing to it fails as on a full disk. The result of
    // write is left unchecked; the failure must be known by flush at the latest, and close must
    // repeat it.
    if (fs::exists("/dev/full")) {
        PrinterPort full("/dev/full");
        ASSERT_TRUE(full.open());
        full.write(big);
        EXPECT_FALSE(full.flush());
        EXPECT_FALSE(full.close());
    }
}

// A print command that does not end (a stopped queue, a password prompt, "|sleep 100") must
// not hold the program: after the printout it gets the deadline, then runs on alone, or is
// ended where its printout is incomplete or it waits for the terminal.
TEST_F(PrinterPortTest, ACommandThatDoesNotEndIsWaitedForOnlyTheDeadline) {
    using End = PrinterPort::CommandEnd;
    const std::string job = path("job.bin"), pidFile = path("pid");
    auto commandPid = [&] { return std::atoi(ReadFile(pidFile).c_str()); };
    const auto start = std::chrono::steady_clock::now();
    {
        // Takes everything, then waits: it goes on in the background with the whole job.
        PrinterPort port("|cat > '" + job + "'; echo $$ > '" + pidFile + "'; exec sleep 60", 300);
        ASSERT_TRUE(port.open());
        EXPECT_TRUE(port.write(kBinary));
        EXPECT_TRUE(port.close());
        EXPECT_EQ(port.commandEnd(), End::RunsOn);
        EXPECT_EQ(ReadFile(job), kBinary);
        const pid_t pid = commandPid();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, 0), 0) << "still running";
        ::kill(pid, SIGKILL);
        // The next use of a port collects it.
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) {
            PrinterPort(path("other.prn")).open();
            ::usleep(10000);
        }
        EXPECT_NE(::kill(pid, 0), 0) << "no zombie left";
    }
    {
        // Reads nothing: the printout stalls, and the command is ended with it.
        PrinterPort port("|echo $$ > '" + pidFile + "'; exec sleep 60", 300);
        ASSERT_TRUE(port.open());
        const std::string page(1 << 20, '\x55');
        EXPECT_FALSE(port.write(page) && port.flush());
        EXPECT_FALSE(port.close());
        EXPECT_EQ(port.commandEnd(), End::Ended);
        EXPECT_NE(::kill(commandPid(), 0), 0) << "ended and collected";
    }
    {
        // Waits for the terminal (ssh asking for a password): in a process group of its own
        // it cannot take the program's keys; it stops, and is ended.
        const int status = test::RunInChild([&] {
            std::signal(SIGHUP, SIG_IGN); // the terminal goes away with the child
            // As zor has them under ncurses: ignored here, not in the command.
            std::signal(SIGTTIN, SIG_IGN);
            std::signal(SIGTTOU, SIG_IGN);
            test::PtyPair pty;
            if (!pty.ok() || ::setsid() < 0 || ::ioctl(pty.slave, TIOCSCTTY, 0) != 0) return 2;
            PrinterPort port("|cat >/dev/null; read answer </dev/tty", 300);
            if (!port.open() || !port.write(kBinary)) return 3;
            if (port.close()) return 4;
            return port.commandEnd() == End::Stopped ? 0 : 5;
        });
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "no hang";
}

TEST_F(PrinterPortTest, PrinterTestSendsBlankCarriageReturnLineFeed) {
    const std::string file = path("test.bin");
    PrinterPort port(file);
    EXPECT_TRUE(TestPrinter(port));
    EXPECT_EQ(ReadFile(file), " \r\n");
    EXPECT_FALSE(port.isOpen());
    PrinterPort missing(path("absent/lpt"));
    EXPECT_FALSE(TestPrinter(missing));
    PrinterPort refusing("|exit 1");
    EXPECT_FALSE(TestPrinter(refusing));
    EXPECT_FALSE(refusing.isOpen());
    PrinterPort ending("|exit 0");
    EXPECT_FALSE(TestPrinter(ending)) << "a command that does not read is no printer";
    // Judged by what it does however slowly it starts, as on a loaded machine.
    PrinterPort late("|sleep 0.3; exit 0");
    EXPECT_FALSE(TestPrinter(late)) << "ends without reading";
    const std::string lateJob = path("late.bin");
    PrinterPort lateSpooler("|sleep 0.3; cat > '" + lateJob + "'");
    ASSERT_TRUE(TestPrinter(lateSpooler));
    EXPECT_TRUE(lateSpooler.close());
    EXPECT_EQ(ReadFile(lateJob), " \r\n");

    // A command keeps its pipe from the test to the end of the printout: one print job.
    const std::string job = path("job.bin");
    PrinterPort spooler("|cat > '" + job + "'");
    ASSERT_TRUE(TestPrinter(spooler));
    EXPECT_TRUE(spooler.isOpen());
    EXPECT_TRUE(spooler.write(kBinary));
    EXPECT_TRUE(spooler.close());
    EXPECT_EQ(ReadFile(job), " \r\n" + kBinary);
}

TEST_F(PrinterPortTest, TheDefaultDeviceIsNeverCreated) {
    // With a real device present, the probe below would be sent to the printer.
    if (fs::exists(PrinterPort::kDefaultDevice)) GTEST_SKIP() << "this machine has a printer";
    ::unsetenv("ZOR_LPT1");
    PrinterPort port;
    EXPECT_EQ(port.target(), "/dev/lp0");
    EXPECT_FALSE(TestPrinter(port));
    EXPECT_FALSE(fs::exists(PrinterPort::kDefaultDevice));
    // A file the user names may be made.
    ::setenv("ZOR_LPT1", path("new.prn").c_str(), 1);
    PrinterPort named;
    EXPECT_TRUE(TestPrinter(named));
    EXPECT_EQ(ReadFile(path("new.prn")), " \r\n");
}

TEST_F(PrinterPortTest, APrinterThatTakesNothingEndsInAFailureWithinTheDeadline) {
    const std::string fifo = path("lp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody reads: the device is not there.
    PrinterPort absent(fifo, 200);
    // One clock covers both cases below, the missing reader and the stalled one.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(TestPrinter(absent));
    // Somebody holds it open but never reads: the test passes, the printout stalls.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the read end open at once, although no writer is there yet.
    ASSERT_GE(reader, 0);
    PrinterPort stalled(fifo, 200);
    // The probe's three bytes fit in the pipe's buffer, so nobody has to read them.
    EXPECT_TRUE(TestPrinter(stalled));
    ASSERT_TRUE(stalled.open());
    const std::string page(1 << 20, '\x55');
    // 1 MiB overfills the pipe. Either call may be the one that notices, so only their combination
    // is checked.
    EXPECT_FALSE(stalled.write(page) && stalled.flush());
    EXPECT_FALSE(stalled.close());
    ::close(reader);
    // Generous beside the deadline of 200 given to each port, but a wait without end would be
    // caught.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

} // namespace
} // namespace zor::sys
