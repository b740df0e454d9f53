// The settings file: what it gives for what may be in it, and writing it back.
#include "app/settings_file.h"
#include "graph/graph_format.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zor::app {
namespace {

// Checks how a plot style gets from the settings file or the environment into the program.
// Doubtful content has to give no style, writing has to create missing folders, and a failure has
// to name the path that stopped it. Each test works in a temporary folder of its own; the last one
// also changes process-wide variables, so it holds an Environment object that puts them back.
TEST(SettingsFile, ReadsTheStyleAndIgnoresWhatItDoesNotKnow) {
    struct Case {
        const char* content;
        std::optional<std::uint16_t> style;
    };
    // Key and value count letter by letter, so "bericht" gives nothing. Unknown lines, CR LF and a
    // missing last line end do no harm.
    const Case cases[] = {
        {"Grafikstil=Bericht\n", PlotStyleReport},
        {"Grafikstil=Klassisch\n", PlotStyleClassic},
        {"Farbe=rot\r\nGrafikstil=Bericht\r\n", PlotStyleReport},
        {"Grafikstil=Bericht", PlotStyleReport},
        {"Grafikstil=bericht\n", std::nullopt},
        {"Grafikstil=\n", std::nullopt},
        {"", std::nullopt},
        {"\x89PNG\r\n\x1A\n\0\0", std::nullopt},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(ReadPlotStyle(dir.write("einstellungen", c.content)), c.style);
    }
    EXPECT_EQ(ReadPlotStyle(dir.file("missing")), std::nullopt);
    EXPECT_EQ(ReadPlotStyle(dir.path()), std::nullopt) << "a folder in its place";
    EXPECT_EQ(ReadPlotStyle(dir.write("big", std::string(100000, 'x'))), std::nullopt);
}

TEST(SettingsFile, WritesItWithItsFoldersAndReadsItBack) {
    test::TempDir dir;
    const std::string path = dir.file("a/b/zor/einstellungen");
    sys::FileError error;
    ASSERT_TRUE(WritePlotStyle(path, PlotStyleReport, error)) << error.describe();
    EXPECT_EQ(ReadPlotStyle(path), PlotStyleReport);
    ASSERT_TRUE(WritePlotStyle(path, PlotStyleClassic, error)) << error.describe();
    // Compared as a whole file, so a second write has to replace the first line, not add to it.
    EXPECT_EQ(test::ReadFile(path), "Grafikstil=Klassisch\n");
    // A file where a folder must be.
    const std::string blocked = dir.write("file", "x") + "/zor/einstellungen";
    // "file" is a regular file, so "zor" cannot be created below it; the error names that folder,
    // not the settings file.
    EXPECT_FALSE(WritePlotStyle(blocked, PlotStyleReport, error));
    EXPECT_EQ(error.error, ENOTDIR);
    EXPECT_EQ(error.path, dir.file("file/zor"));
}

// Sets the variables for the test and puts them back after it.
class Environment {
  public:
    // Values are copied into strings, since later setenv calls may invalidate what getenv
    // returned. Unset variables are not recorded.
    Environment() {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME", "ZOR_PLOT_STYLE"})
            if (const char* v = std::getenv(name)) kept_.emplace_back(name, v);
    }
    ~Environment() {
        // Unsetting all three first leaves those that were unset before the test unset again. This
        // list and the constructor's must stay the same.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME", "ZOR_PLOT_STYLE"})
            ::unsetenv(name);
        for (const auto& [name, value] : kept_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    std::vector<std::pair<std::string, std::string>> kept_;
};

TEST(SettingsFile, PathAndEnvironment) {
    // Must come before the first setenv; its destructor also runs when an ASSERT leaves the test
    // early.
    const Environment restore;
    ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    EXPECT_EQ(SettingsPath(), "/x/conf/zor/einstellungen");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(SettingsPath(), "/home/u/.config/zor/einstellungen");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(PlotStyleFromEnvironment("report"), PlotStyleReport);
    EXPECT_EQ(PlotStyleFromEnvironment("classic"), PlotStyleClassic);
    EXPECT_EQ(PlotStyleFromEnvironment("Report"), std::nullopt);
    EXPECT_EQ(PlotStyleFromEnvironment(nullptr), std::nullopt);

    test::TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    sys::FileError error;
    ASSERT_TRUE(WritePlotStyle(SettingsPath(), PlotStyleReport, error));
    ::unsetenv("ZOR_PLOT_STYLE");
    EXPECT_EQ(StartPlotStyle(), PlotStyleReport);
    ::setenv("ZOR_PLOT_STYLE", "classic", 1);
    // The file still says Bericht here, so only the variable can give Classic.
    EXPECT_EQ(StartPlotStyle(), PlotStyleClassic) << "the environment before the file";
}

} // namespace
} // namespace zor::app
