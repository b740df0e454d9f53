// make dist: the package directory as a tarball, from which zor-install installs as its user
// would run it: tar xf zor-VERSION.tar.gz && cd zor-VERSION && ./zor-install
#include "install/file_operations.h"
#include "support/command_output.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using zor::test::CommandOutput;
using zor::test::ReadFile;
using zor::test::ShellQuote;
using zor::test::TempDir;

TEST(Dist, TarballInstallsWithItsOwnInstaller) {
    ASSERT_TRUE(zor::test::TmuxSession::Available()) << "tmux is missing: make setup";
    TempDir out, unpacked, home;
    const std::string bin = ZOR_BINARY_DIR;
    const std::string name = "zor-" ZOR_VERSION;
    // The script the dist target runs, with the programs as built.
    const std::string pack =
        ShellQuote(ZOR_CMAKE_COMMAND) + " -DPACKAGE_DIR=" + ShellQuote(ZOR_SOURCE_DIR "/package") +
        " -DPROGRAMS=" + ShellQuote(bin + "/zor|" + bin + "/zorfit|" + bin + "/zor-install") +
        " -DNAME=" + name + " -DOUT_DIR=" + ShellQuote(out.path()) + " -P " +
        ShellQuote(ZOR_SOURCE_DIR "/cmake/make_dist.cmake");
    ASSERT_EQ(CommandOutput(pack + " >/dev/null 2>&1 && echo ok"), "ok\n");
    // Nothing but the tarball is left behind.
    EXPECT_EQ(zor::test::Names(out.path()), std::vector<std::string>{name + ".tar.gz"});
    const std::string listing =
        CommandOutput("tar tzvf " + ShellQuote(out / (name + ".tar.gz")) + " 2>&1");
    for (const char* file : install::kPackageFiles)
        EXPECT_NE(listing.find(" " + name + "/" + file + "\n"), std::string::npos) << file;
    EXPECT_NE(listing.find(" " + name + "/LICENSE\n"), std::string::npos) << listing;
    // Owned by root, whoever packed it.
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find(" 0/0 "), std::string::npos) << line;

    zor::test::TmuxSession tmux;
    ASSERT_TRUE(tmux.start("cd " + ShellQuote(unpacked.path()) + " && tar xf " +
                           ShellQuote(out / (name + ".tar.gz")) + " && cd " + name +
                           " && env HOME=" + ShellQuote(home.path()) +
                           " SHELL=/bin/sh ./zor-install; echo EXIT=$?; sleep 30"));
    ASSERT_TRUE(tmux.waitFor("Drücken Sie RETURN zur Bestätigung.", 10000)) << tmux.lastScreen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("Eingabe OK (j/n)")) << tmux.lastScreen();
    tmux.keys("j");
    ASSERT_TRUE(tmux.waitFor("Soll die .profile angepasst werden")) << tmux.lastScreen();
    EXPECT_EQ(tmux.screen().find("Fehler beim kopieren"), std::string::npos) << tmux.lastScreen();
    tmux.keys("n");
    ASSERT_TRUE(tmux.waitFor("Die Installation ist komplett!")) << tmux.lastScreen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.lastScreen();
    for (const char* file : install::kPackageFiles)
        EXPECT_EQ(ReadFile(home / (std::string("zor/") + file)),
                  ReadFile(unpacked / (name + "/" + file)))
            << file;
    // The program copied is the packed one, and it runs.
    EXPECT_EQ(CommandOutput(ShellQuote(home / "zor/zor") + " --version | sed -n 1p"),
              "zor " ZOR_VERSION "\n");
}

} // namespace
