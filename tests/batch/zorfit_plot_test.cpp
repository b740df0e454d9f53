// zorfit --plot as a script sees it: the PNG, the printer dumps, the messages, the statuses.
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "support/golden.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"
#include "support/zorfit_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {
namespace {

using test::TempDir;

// Runs the built zorfit as a separate program and judges it by exit status, printed text and the
// files it leaves. Each test puts its inputs into the fixture's temporary directory, hands an
// argument list to Zorfit and then reads the pictures or printer dumps back. Status 0 stands for a
// finished run, 1 for a refused format or a file that could not be written, 2 for wrong usage. The
// captured stdout and stderr land in the same directory as the test's own files, which matters
// wherever a test lists its contents. Tests that need a mount or root skip themselves when they
// cannot have it.
const std::string kSource = ZOR_SOURCE_DIR;

std::string Sample(const std::string& name) {
    return kSource + "/package/" + name;
}

// The 44 graph-format lines of the steel-rod fixture, with some replaced.
std::vector<std::string> GraphLines(const std::vector<std::pair<int, std::string>>& changes = {}) {
    std::ifstream in(kSource + "/tests/graph/fixtures/DEMO2.graph");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Indexes count from zero and must lie within the lines read, because operator[] does not
    // check them: {41, "text"} replaces the 42nd line.
    for (const auto& [i, text] : changes)
        lines[std::size_t(i)] = text;
    return lines;
}

class ZorfitPlot : public ::testing::Test {
  protected:
    using Outcome = test::ZorfitRun;
    Outcome Zorfit(const std::vector<std::string>& args) { return test::RunZorfit(args, dir); }
    // Ends every line with a newline and returns the path for use after --graph. The name is
    // fixed, so a test that needs two graph files at once must write the other one itself.
    std::string GraphFile(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        return dir.write("graph.txt", text);
    }
    TempDir dir;
};

TEST_F(ZorfitPlot, PlotsEveryPackageSample) {
    // The loop variable is a std::string, not auto, so that the literals can be joined with ".png"
    // and ".ZOR" by +.
    for (const std::string name : {"DEMO1", "DEMO2", "DICHTE", "MURKS"}) {
        SCOPED_TRACE(name);
        const std::string png = dir.file(name + ".png");
        // The sample without an extension is the data, the one with .ZOR the form.
        const Outcome run = Zorfit({Sample(name), Sample(name + ".ZOR"), "--plot", png});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Ausdruck"), std::string::npos) << "the result is still printed";
        std::string error;
        const auto image = gfx::ReadPng(png, &error);
        // Has to stop the test here, since the lines below dereference the image.
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, 640);
        EXPECT_EQ(image->height, 480);
        // The frame's corners of the default format: columns 148 and 587, rows 35 and 434.
        EXPECT_EQ(image->at(148, 35), 15);
        // With the corner above, this pins both position and size of the frame: 587 - 148 + 1 =
        // 440 columns and 434 - 35 + 1 = 400 rows.
        EXPECT_EQ(image->at(587, 434), 15);
    }
}

TEST_F(ZorfitPlot, GraphFileAndModeGiveTheGoldenPicture) {
    const std::string png = dir.file("demo2.png");
    const Outcome run = Zorfit({Sample("DEMO2"), Sample("DEMO2.ZOR"), "--plot", png, "--graph",
                                kSource + "/tests/graph/fixtures/DEMO2.graph", "--mode", "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = gfx::ReadPng(png);
    ASSERT_TRUE(image);
    // The golden comparison takes a canvas, so the decoded pixels are drawn into one again, index
    // by index.
    gfx::Canvas canvas(gfx::AdapterMode::EgaVga);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            canvas.setPixel(x, y, image->at(x, y));
    // Compared only, never recorded from here: the graph tests own the golden picture.
    unsetenv("ZOR_RECORD_GOLDEN");
    // The variable removed above stays unset for the rest of this process, so later tests in the
    // same run do not see it either.
    EXPECT_TRUE(test::MatchesGolden(canvas, kSource + "/tests/graph/golden/DEMO2-mode4.png",
                                    std::string(ZOR_BINARY_DIR) + "/golden-diff-zorfit"));
}

TEST_F(ZorfitPlot, GraphTemplateReadsBackUnchanged) {
    const Outcome shown = Zorfit({"--graph-template", Sample("DEMO2"), Sample("DEMO2.ZOR")});
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::vector<std::string> lines;
    std::istringstream in(shown.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Guards the fixed indexes below, which go up to 43.
    ASSERT_EQ(lines.size(), 44u) << shown.out;
    EXPECT_EQ(lines[0], " Variable");
    EXPECT_EQ(lines[1], " Parameter");
    EXPECT_EQ(lines[2], "%");
    // The sample's first three records hold the three rod lengths: the default shows the family.
    EXPECT_EQ(lines[20], "1");
    EXPECT_EQ(lines[21], "2");
    EXPECT_EQ(lines[22], "3");
    EXPECT_EQ(lines[23], "%");
    EXPECT_EQ(lines[41], "Grafik");
    EXPECT_EQ(lines[42], "X1");
    EXPECT_EQ(lines[43], "X3");
    // As a graph file it gives the picture of the unchanged dialog.
    const std::string graph = dir.write("template.txt", shown.out);
    // The template goes back in exactly as printed, not rebuilt from the split lines, so its line
    // ends are tested too.
    const Outcome viaFile = Zorfit(
        {Sample("DEMO2"), Sample("DEMO2.ZOR"), "--plot", dir.file("file.png"), "--graph", graph});
    const Outcome direct =
        Zorfit({Sample("DEMO2"), Sample("DEMO2.ZOR"), "--plot", dir.file("direct.png")});
    ASSERT_EQ(viaFile.status, 0) << viaFile.err;
    ASSERT_EQ(direct.status, 0) << direct.err;
    // Compares the encoded bytes, not only pixels; this holds as long as the PNG output is the
    // same from run to run and carries nothing like a time or a file name.
    EXPECT_EQ(test::ReadFile(dir.file("file.png")), test::ReadFile(dir.file("direct.png")));
    // A caption edited in its line.
    lines[41] = "Stäbe aus Stahl";
    std::string edited;
    for (const auto& l : lines)
        edited += l + "\n";
    EXPECT_EQ(Zorfit({Sample("DEMO2"), Sample("DEMO2.ZOR"), "--plot", dir.file("e.png"), "--graph",
                      dir.write("edited.txt", edited)})
                  .status,
              0);
    EXPECT_EQ(Zorfit({"--graph-template", Sample("DEMO2"), Sample("DEMO2.ZOR"), "-o", "x"}).status,
              2);
}

TEST_F(ZorfitPlot, PrinterDumpsHaveTheirSizesAndHeaders) {
    // One printer each: the value for --printer, the exact length of the dump and its first bytes.
    struct Case {
        const char* printer;
        // The length is head, repeated graphics blocks and tail. For "9", 480 rows in bands of 8
        // make 60 blocks of 4 command bytes, 640 columns and 1 closing byte: 3 + 60 * 645 + 2 =
        // 38705. For "24", a column takes 3 bytes: 3 + 80 * 2886 + 2 = 230885. For "hp", each of
        // 960 rows has a 6-byte command and 80 bytes for 640 dots: 19 + 960 * 86 + 6 = 82585.
        std::size_t size;
        // Reaches into the first block's command, so the column count is checked as well, low byte
        // first: 0x80 0x02 is 640 and 0xC0 0x03 is 960. The hp literal is split after its first
        // escape because a hex escape takes in every hex digit that follows, and E is one.
        std::string start;
    } cases[] = {
        {"9", 3 + 60 * (4 + 640 + 1) + 2, std::string("\x1B\x33\x18\x1B\x4C\x80\x02")},
        {"24", 3 + 80 * (5 + 3 * 960 + 1) + 2, std::string("\x1B\x33\x18\x1B\x2A\x21\xC0\x03")},
        {"hp", 19 + 960 * (6 + 80) + 6,
         std::string("\x1B"
                     "E\x1B*t100R\x1B&a5C\x1B*r1A\x1B*b80W")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.printer);
        // The dump exists before the run, so appending would show up as 11 bytes too many.
        const std::string dump = dir.write(std::string("dump.") + k.printer, "old content");
        const Outcome run =
            Zorfit({Sample("DEMO1"), Sample("DEMO1.ZOR"), "--plot", dir.file("p.png"), "--printer",
                    k.printer, "--printer-out", dump});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = test::ReadFile(dump);
        EXPECT_EQ(bytes.size(), k.size) << "the file is replaced, not appended to";
        EXPECT_EQ(bytes.substr(0, k.start.size()), k.start);
    }
}

// The picture and the printer file replace a file whole or not at all, as the result file
// does: a full disk leaves the old file as it was and no new one, an empty one included, and
// nothing else behind. A device is written as it is.
TEST_F(ZorfitPlot, PictureAndPrinterFilesAreReplacedWholeOrNotAtAll) {
    // A second directory becomes the full disk; the captured output and the picture that must
    // succeed still go to dir.
    TempDir full;
    if (!full.mountTmpfs("64k")) GTEST_SKIP() << "mounting a tmpfs was refused";
    const std::string oldPng = full.write("old.png", std::string(3000, 'p'));
    const std::string oldDump = full.write("old.prn", std::string(3000, 'd'));
    {
        // The inner scope closes the filler before the directory is listed and zorfit runs.
        std::ofstream filler(full / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Stops at the first failed write. The bound of 64 blocks is 262144 bytes, four times the
        // 64k of the mount, so the space runs out before the count does.
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
        }
    }
    // Taken after the filler exists, so the later comparison reveals any file added by zorfit, a
    // leftover temporary one included.
    const std::vector<std::string> before = test::Names(full.path());
    const std::string png = dir.file("p.png");
    const std::vector<std::string> plot = {Sample("DEMO1"), Sample("DEMO1.ZOR"), "--plot"};
    // Puts data, form and --plot in front, so the first argument a caller passes must be the
    // picture's path.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), plot.begin(), plot.end());
        return Zorfit(args);
    };
    EXPECT_EQ(with({oldPng}).status, 1);
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of characters.
    EXPECT_TRUE(test::ReadFile(oldPng) == std::string(3000, 'p')) << "the old picture is kept";
    // Covers both targets: a dump that exists must keep its content, and one that does not must
    // not appear. The picture goes to dir, where there is room, so the failure comes from the
    // printer file.
    for (const std::string& dump : {oldDump, full.file("new.prn")}) {
        SCOPED_TRACE(dump);
        const Outcome run = with({png, "--printer", "hp", "--printer-out", dump});
        EXPECT_EQ(run.status, 1) << run.err;
    }
    EXPECT_TRUE(test::ReadFile(oldDump) == std::string(3000, 'd')) << "the old dump is kept";
    EXPECT_EQ(test::Names(full.path()), before);
    const Outcome device = with({png, "--printer", "9", "--printer-out", "/dev/null"});
    EXPECT_EQ(device.status, 0) << device.err;
}

// Replaced by root, a user's files stay the user's, with their modes.
TEST_F(ZorfitPlot, ReplacedFilesKeepTheirOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files another owner";
    const std::string result = dir.write("r.erg", "alt"), png = dir.write("p.png", "alt"),
                      dump = dir.write("d.prn", "alt");
    for (const std::string& file : {result, png, dump}) {
        // User and group differ from root and from each other, so a lost or swapped id would be
        // noticed.
        ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    }
    const Outcome run = Zorfit({"-o", result, Sample("DEMO1"), Sample("DEMO1.ZOR"), "--plot", png,
                                "--printer", "24", "--printer-out", dump});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& file : {result, png, dump}) {
        SCOPED_TRACE(file);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
        // The mask drops the file type bits and keeps the permissions with setuid, setgid and
        // sticky.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Without this, a file that was never written would pass the owner and mode checks.
        EXPECT_NE(test::ReadFile(file), "alt");
    }
}

TEST_F(ZorfitPlot, RefusedFormatsAndPlotErrorsExitWithOne) {
    {
        // One run has to give both messages: the missing number for X2 and the refusal of the
        // abscissa.
        const Outcome run =
            Zorfit({Sample("DEMO2"), Sample("DEMO2.ZOR"), "--plot", dir.file("a.png"), "--graph",
                    GraphFile(GraphLines({{35, "5"}, {36, "5"}, {1, "%"}}))});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("fehlender Zahlenwert bei X2\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Abszisse nicht richtig formatiert!\n"), std::string::npos);
        EXPECT_FALSE(gfx::ReadPng(dir.file("a.png"))) << "nothing is written";
    }
    {
        // All function values equal: the default ordinate is refused.
        const std::string data = dir.write("flat", "1 5\r\n2 5\r\n3 5\r\n");
        // The first line is the quantity to fit, the next one a term: X2 = a1 * X1, where X2 is 5
        // in all three records.
        const std::string form = dir.write("flat.zor", "X2\r\nX1\r\n");
        const Outcome run = Zorfit({data, form, "--plot", dir.file("b.png")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Ordinate nicht richtig formatiert!"), std::string::npos);
    }
    {
        // A curve sample outside the logarithm's domain ends the plot with its message.
        const std::string data = dir.write("log", "1 0\r\n2 0.7\r\n3 1.1\r\n");
        // The data's X1 values 1, 2 and 3 all have a logarithm, so the fit itself can be computed;
        // only the changed graph lines lead the curve to where LN fails.
        const std::string form = dir.write("log.zor", "X2\r\nLN(X1)\r\n");
        const Outcome run = Zorfit({data, form, "--plot", dir.file("c.png"), "--graph",
                                    GraphFile(GraphLines({{1, "%"}, {35, "-1"}}))});
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.err.empty());
        EXPECT_FALSE(gfx::ReadPng(dir.file("c.png")));
    }
    {
        // The arguments are well formed and only the target's directory is missing, hence status 1
        // and not 2.
        const Outcome run =
            Zorfit({Sample("DEMO1"), Sample("DEMO1.ZOR"), "--plot", dir.file("d.png"), "--printer",
                    "hp", "--printer-out", dir.file("no/such/dir/dump")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot open"), std::string::npos);
    }
}

TEST_F(ZorfitPlot, BadPlotArgumentsAreUsageErrors) {
    const std::string png = dir.file("x.png");
    // Each row is appended to a valid data and form pair, so the row alone causes the refusal. The
    // rows cover missing values, half of the printer pair, plot options without --plot, unknown
    // extensions, and options that do not suit the style. "01" is refused although it equals a
    // valid mode as a number, and --size is refused for a classic PNG even at 640x480. 20001 lies
    // just past 20000, a side length another test uses.
    const std::vector<std::vector<std::string>> bad = {
        {"--plot"},
        {"--plot", png, "--mode", "5"},
        {"--plot", png, "--mode", "01"},
        {"--plot", png, "--printer", "9"},
        {"--plot", png, "--printer-out", dir.file("dump")},
        {"--plot", png, "--printer", "laser", "--printer-out", dir.file("dump")},
        {"--mode", "1"},
        {"--graph", dir.file("g")},
        {"--plot", dir.file("x.jpg")},
        {"--plot", dir.file("x")},
        {"--plot", dir.file("x.svg"), "--style", "classic"},
        {"--plot", dir.file("x.svg"), "--style", "fancy"},
        {"--plot", png, "--size", "640x480"},
        {"--plot", png, "--plot-residuals"},
        {"--plot", dir.file("x.svg"), "--size", "0x100"},
        {"--plot", dir.file("x.svg"), "--size", "20001x100"},
        {"--plot", dir.file("x.svg"), "--size", "100"},
        {"--plot", dir.file("x.svg"), "--size", "-5x100"},
        {"--plot-residuals"},
    };
    for (const auto& extra : bad) {
        std::vector<std::string> args = {Sample("DEMO1"), Sample("DEMO1.ZOR")};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome run = Zorfit(args);
        EXPECT_EQ(run.status, 2) << extra.back();
        EXPECT_TRUE(test::IsUsageError(run.err)) << run.err;
        // The two names are the captured streams. This loop therefore has to run before GraphFile
        // below adds graph.txt to the directory.
        EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"stderr", "stdout"}))
            << "nothing written for " << extra.back();
    }
    // A command option after the files says where it belongs.
    const Outcome late = Zorfit({Sample("DEMO1"), Sample("DEMO1.ZOR"), "--graph-template"});
    EXPECT_EQ(late.status, 2);
    // rfind with position 0 can match only at the start, so this asks for a prefix.
    EXPECT_EQ(late.err.rfind("zorfit: --graph-template must be the first argument: zorfit "
                             "--graph-template ...\n",
                             0),
              0u)
        << late.err;
    // A graph file without its 44 lines.
    std::vector<std::string> lines = GraphLines();
    // Leaves 43 lines, one too few.
    lines.pop_back();
    const Outcome run =
        Zorfit({Sample("DEMO1"), Sample("DEMO1.ZOR"), "--plot", png, "--graph", GraphFile(lines)});
    // A wrong number of lines counts as wrong usage, whereas 44 lines with unsuitable values end
    // with 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("44 lines"), std::string::npos) << run.err;

    const Outcome help = Zorfit({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--plot OUT.png", "--graph GRAPHFILE", "--mode 0..4",
                               "--printer 9|24|hp --printer-out FILE"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// The report style by extension: each file is what its name says, at the size asked for;
// a PNG without --style stays the classic picture.
TEST_F(ZorfitPlot, ReportFilesByExtension) {
    const std::vector<std::string> fit = {Sample("DEMO2"), Sample("DEMO2.ZOR"), "--graph",
                                          kSource + "/tests/graph/fixtures/DEMO2.graph"};
    // Adds to a copy of the common arguments, so no call sees the options of another.
    auto plot = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = fit;
        args.insert(args.end(), extra.begin(), extra.end());
        return Zorfit(args);
    };
    // The output file, the options that go with it and the bytes the file must begin with.
    struct Case {
        std::string file;
        std::vector<std::string> options;
        std::string start;
    };
    // b.SVG shows that the extension's case does not matter; d.png needs --style report, without
    // which --size would be refused.
    const Case cases[] = {
        {"a.svg", {}, "<?xml"},
        {"b.SVG", {"--size", "300x200", "--plot-residuals", "--residuals"}, "<?xml"},
        {"c.pdf", {"--plot-residuals"}, "%PDF-"},
        {"d.png", {"--style", "report", "--size", "320x240"}, "\x89PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = {"--plot", dir.file(c.file)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome run = plot(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Looks for the program's own messages only, since stderr also carries the reader's normal
        // summary of rows and columns.
        EXPECT_EQ(run.err.find("zorfit:"), std::string::npos) << run.err;
        const std::string bytes = test::ReadFile(dir.file(c.file));
        EXPECT_EQ(bytes.rfind(c.start, 0), 0u);
    }
    // The size asked for appears in the SVG in points.
    EXPECT_NE(test::ReadFile(dir.file("b.SVG")).find("width=\"300pt\" height=\"200pt\""),
              std::string::npos);
    // The report PNG is read as RGB, while the classic pictures go through ReadPng.
    const auto report = gfx::ReadRgbPng(dir.file("d.png"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->width, 320);
    EXPECT_EQ(report->height, 240);

    ASSERT_EQ(plot({"--plot", dir.file("default.png")}).status, 0);
    ASSERT_EQ(plot({"--plot", dir.file("classic.png"), "--style", "classic"}).status, 0);
    EXPECT_EQ(test::ReadFile(dir.file("default.png")), test::ReadFile(dir.file("classic.png")));
    EXPECT_EQ(gfx::ReadPng(dir.file("default.png"))->width, 640);
}

// A report that cannot be written leaves the old file as it was and nothing else; a font
// that fontconfig does not know is told once, and the picture is made all the same.
TEST_F(ZorfitPlot, ReportWritesAreWholeOrNotAtAll) {
    // Ends with --plot, so whatever is appended must begin with the output path.
    const std::vector<std::string> fit = {Sample("DEMO2"), Sample("DEMO2.ZOR"), "--plot"};
    TempDir full;
    if (!full.mountTmpfs("16k")) GTEST_SKIP() << "mounting a tmpfs was refused";
    for (const char* name : {"old.svg", "old.pdf", "old.png"}) {
        SCOPED_TRACE(name);
        const std::string old = full.write(name, "alt");
        std::vector<std::string> args = fit;
        // No filler is needed here: a report of this size has to outgrow the 16k by itself, while
        // the three old files of 3 bytes fit.
        args.insert(args.end(), {old, "--style", "report", "--size", "2000x1500"});
        const Outcome run = Zorfit(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("zorfit: " + old + ": "), std::string::npos) << run.err;
        EXPECT_EQ(test::ReadFile(old), "alt");
    }
    // The expected names are in sorted order, not in the order the files were made.
    EXPECT_EQ(test::Names(full.path()),
              (std::vector<std::string>{"old.pdf", "old.png", "old.svg"}));
    std::vector<std::string> args = fit;
    args.push_back(dir.file("no/such/dir/x.svg"));
    EXPECT_EQ(Zorfit(args).status, 1);

    // The largest size where the memory for a band of its pixels (200 MB) is not there: told,
    // nothing written.
    if (test::kAddressSanitizer) return;
    // AddressSanitizer reserves far more address space than the limit below allows, which is why
    // such a build has already left the test.
    const std::string big = dir.file("big.png");
    // ulimit -v counts in KiB, so 150000 is about 154 MB, less than the band needs. The limit is
    // set in the child shell and does not touch the test process; exec then replaces the shell
    // with the program passed as $0, with the remaining arguments in "$@".
    const Outcome run = test::RunProgram(
        "/bin/sh",
        {"-c", "ulimit -v 150000; exec \"$0\" \"$@\"", ZOR_BINARY_DIR "/zorfit", Sample("DEMO2"),
         Sample("DEMO2.ZOR"), "--plot", big, "--style", "report", "--size", "20000x20000"},
        dir);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("zorfit: " + big + ": out of memory"), std::string::npos) << run.err;
    EXPECT_NE(::access(big.c_str(), F_OK), 0);
}

// The classic font lacks many letters (it draws a box): zorfit names them; the report's font
// has them.
TEST_F(ZorfitPlot, GlyphsTheClassicFontLacksAreNamed) {
    // Index 41 is the caption. The letter ç occurs in it twice, yet must be named once.
    const std::string graph = GraphFile(GraphLines({{41, "Façade und Fassade, ça"}}));
    for (const char* file : {"c.png", "r.svg"}) {
        SCOPED_TRACE(file);
        const Outcome run = Zorfit(
            {Sample("DEMO2"), Sample("DEMO2.ZOR"), "--plot", dir.file(file), "--graph", graph});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string told = "zorfit: the classic font has no glyph for: ç\n";
        // Compares two truth values: the message has to be there for c.png and has to be absent
        // for r.svg.
        EXPECT_EQ(run.err.find(told) != std::string::npos, std::string(file) == "c.png") << run.err;
        // Equal first and last positions mean at most one match; for r.svg both are npos, so the
        // check holds there too.
        EXPECT_EQ(run.err.find("glyph"), run.err.rfind("glyph")) << "once";
    }
}

TEST_F(ZorfitPlot, MissingFontIsToldOnce) {
    // Points fontconfig at a font directory that was never created, and keeps its cache inside the
    // test's directory.
    const std::string config = dir.write(
        "fonts.conf", "<?xml version=\"1.0\"?><fontconfig><dir>" + dir.path() +
                          "/none</dir><cachedir>" + dir.path() + "/cache</cachedir></fontconfig>");
    const std::string svg = dir.file("a.svg");
    // env sets the variable for this one run, so the test process and later tests keep their
    // fonts.
    const Outcome run = test::RunProgram("/usr/bin/env",
                                         {"FONTCONFIG_FILE=" + config, ZOR_BINARY_DIR "/zorfit",
                                          Sample("DEMO2"), Sample("DEMO2.ZOR"), "--plot", svg},
                                         dir);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string told = "DejaVu Sans was not found";
    // Must come before the next check, which would also pass with no message at all, both searches
    // giving npos.
    ASSERT_NE(run.err.find(told), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(told), run.err.rfind(told));
    // The closing tag shows that the picture was written to its end despite the missing font.
    EXPECT_NE(test::ReadFile(svg).find("</svg>"), std::string::npos);
}

} // namespace
} // namespace zor
