#include "platform/sys/printer_port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zor::sys {
namespace {

namespace fs = std::filesystem;

class PrinterPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zor_lpt_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        ::unsetenv("ZOR_LPT1");
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
};

const std::string kBinary("\x1B*b2W\x00\xFF\n\r\x1A", 10);

TEST_F(PrinterPortTest, TargetComesFromTheEnvironmentWithDevLp0AsDefault) {
    ::unsetenv("ZOR_LPT1");
    EXPECT_EQ(PrinterPort::ConfiguredTarget(), "/dev/lp0");
    ::setenv("ZOR_LPT1", "", 1);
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
    EXPECT_EQ(Read(file), "before" + kBinary);
    EXPECT_TRUE(port.close()) << "closing twice is harmless";
    EXPECT_FALSE(port.write("x")) << "a closed port takes nothing";
}

TEST_F(PrinterPortTest, ACommandGetsTheBytesOnItsStandardInput) {
    const std::string file = path("piped.bin");
    PrinterPort port("|cat > '" + file + "'");
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.write(kBinary));
    EXPECT_TRUE(port.close()) << "close waits for the command";
    EXPECT_EQ(Read(file), kBinary);
}

TEST_F(PrinterPortTest, FailuresAreReported) {
    EXPECT_FALSE(PrinterPort(path("no/such/dir/lpt")).open());
    EXPECT_FALSE(PrinterPort("|").open()) << "an empty command";

    PrinterPort failing("|cat >/dev/null; exit 3");
    ASSERT_TRUE(failing.open());
    EXPECT_TRUE(failing.write("abc"));
    EXPECT_FALSE(failing.close()) << "the command's failure is the port's";

    // A command that stops reading must not kill us with SIGPIPE.
    PrinterPort early("|exit 0");
    ASSERT_TRUE(early.open());
    const std::string big(1 << 20, 'x');
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i)
        ok = early.write(big) && early.flush();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(early.close());

    if (fs::exists("/dev/full")) {
        PrinterPort full("/dev/full");
        ASSERT_TRUE(full.open());
        full.write(big);
        EXPECT_FALSE(full.flush());
        EXPECT_FALSE(full.close());
    }
}

TEST_F(PrinterPortTest, PrinterTestSendsBlankCarriageReturnLineFeed) {
    const std::string file = path("test.bin");
    PrinterPort port(file);
    EXPECT_TRUE(TestPrinter(port));
    EXPECT_EQ(Read(file), " \r\n");
    EXPECT_FALSE(port.isOpen());
    PrinterPort missing(path("absent/lpt"));
    EXPECT_FALSE(TestPrinter(missing));
    PrinterPort refusing("|exit 1");
    EXPECT_FALSE(TestPrinter(refusing));
}

} // namespace
} // namespace zor::sys
