// The plot in real terminals, driven like a user: DEMO2 read (F3) and fitted (the form file
// loaded into the function form dialog, OK), F7, OK: the curve family appears at the
// terminal's best resolution; a key brings the windows back exactly; F8 sends the next plot
// to the printer file, byte for byte what zorfit --printer writes. tmux shows braille cells;
// xterm as a VT340 (sixel) and kitty (its graphics protocol) run under a virtual X server,
// where screenshots show what the user sees.
#include "platform/gfx/display.h"
#include "platform/gfx/png_file.h"
#include "support/command_output.h"
#include "support/program_copy.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace zor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::CommandOutput;
using test::ShellQuote;

const std::string kBin = ZOR_BINARY_DIR;
const std::string kPackage = ZOR_SOURCE_DIR "/package/";

bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A directory with the sample, zor beside the documentation it opens at start, and the
// reference picture and printer dump of zorfit for the plot the dialog proposes.
class PlotFiles {
  public:
    explicit PlotFiles(const std::string& name) {
        dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* f : {"DEMO2", "DEMO2.ZOR"})
            fs::copy_file(kPackage + f, dir / f);
        std::ofstream(dir / "ZOR.DOK") << "ZOR\n";
        zor = test::ProgramCopy(kBin + "/zor", dir);
        const std::string files =
            ShellQuote((dir / "DEMO2").string()) + " " + ShellQuote((dir / "DEMO2.ZOR").string());
        CommandOutput(ShellQuote(kBin + "/zorfit") + " " + files + " --plot " +
                      ShellQuote((dir / "ref.png").string()) + " --printer 9 --printer-out " +
                      ShellQuote((dir / "ref.prn").string()) + " >/dev/null 2>&1");
        lpt = (dir / "lpt1.prn").string();
    }
    ~PlotFiles() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string reference() const { return test::ReadFile((dir / "ref.prn").string()); }
    fs::path dir;
    std::string zor;
    std::string lpt;
};

// ---------------------------------------------------------------------------------------
// tmux: the text display.

class TmuxPlot : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Installed("tmux")) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh)";
        files.emplace("zor-tmux-plot");
    }
    void keys(const std::string& k) { session.keys(k); }
    std::string screen() { return session.screen(); }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        std::istringstream in(screen());
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    bool waitFor(const std::string& text) { return session.waitFor(text); }
    bool waitGone(const std::string& text) { return session.waitGone(text); }
    static bool Braille(const std::string& s) { return s.find("\xE2\xA3") != std::string::npos; }
    // The screen without the clock and the free-memory view, which change by themselves.
    std::vector<std::string> steadyRows() {
        std::vector<std::string> r = rows();
        for (std::size_t i : {std::size_t(0), r.size() - 1})
            if (i < r.size()) r[i] = r[i].substr(0, 40);
        return r;
    }
    // Start, About box, F3 DEMO2, Berechnen > Laden DEMO2, OK: the result window.
    void readAndFit(const std::string& pidFile = "", const std::string& env = "") {
        std::string run = env + ShellQuote(files->zor);
        if (!pidFile.empty())
            run = "sh -c " + ShellQuote("echo $$ > " + ShellQuote(pidFile) + "; exec " + run);
        ASSERT_TRUE(session.start("cd " + ShellQuote(files->dir.string()) + " && ZOR_LPT1=" +
                                  ShellQuote(files->lpt) + " " + run + "; echo EXIT=$?; sleep 30"));
        ASSERT_TRUE(waitFor("Über ZOR")) << screen();
        keys("Enter");
        keys("F3");
        ASSERT_TRUE(waitFor("Dateiname")) << screen();
        keys("DEMO2 Enter");
        ASSERT_TRUE(waitFor("18: Zeilen")) << screen();
        keys("Enter");
        keys("M-b l");
        ASSERT_TRUE(waitFor("Einlesen der Form der Funktion")) << screen();
        keys("DEMO2 Enter");
        ASSERT_TRUE(waitFor("x1^2*x2")) << screen();
        keys("Enter");
        ASSERT_TRUE(waitFor("Ergebnis Ausgabe")) << screen();
    }
    // F7 and OK on the proposed format: the picture, until it is shown.
    void plot() {
        keys("F7");
        ASSERT_TRUE(waitFor("Grafik Formatierung")) << screen();
        keys("Enter");
        ASSERT_TRUE(session.waitUntil([](const std::string& s) {
            return Braille(s) && s.find("Berechnen") == std::string::npos;
        })) << screen();
    }
    std::optional<PlotFiles> files;
    test::TmuxSession session; // ended before the files are removed
};

TEST_F(TmuxPlot, BrailleCellsThenTheWindowsExactlyAndThePrinterFile) {
    readAndFit();
    const std::vector<std::string> before = steadyRows();
    plot();
    const std::vector<std::string> picture = rows();
    // The frame's top edge: one row of braille cells across half the screen and more.
    int longest = 0;
    for (const std::string& r : picture) {
        int run = 0;
        for (std::size_t i = 0; i < r.size();) {
            const bool braille = i + 2 < r.size() && r[i] == '\xE2' &&
                                 (unsigned char)r[i + 1] >= 0xA0 && (unsigned char)r[i + 1] <= 0xA3;
            run = braille ? run + 1 : 0;
            longest = std::max(longest, run);
            i += braille ? 3 : 1;
        }
    }
    EXPECT_GT(longest, 40) << screen();
    EXPECT_TRUE(picture.back().find_first_not_of(' ') == std::string::npos)
        << "the last row stays empty";
    keys("Space");
    ASSERT_TRUE(waitFor("Ergebnis Ausgabe")) << screen();
    EXPECT_EQ(steadyRows(), before) << screen();

    // F8, the 9-needle printer; the next plot goes to ZOR_LPT1 as well.
    keys("F8");
    ASSERT_TRUE(waitFor("Auswahl")) << screen();
    keys("9 Enter");
    ASSERT_TRUE(waitGone("Auswahl")) << screen();
    plot();
    keys("Escape"); // any key: Escape too, once the plot is drawn
    ASSERT_TRUE(waitFor("Ergebnis Ausgabe")) << screen();
    EXPECT_TRUE(test::ReadFile(files->lpt) == " \r\n" + files->reference())
        << test::ReadFile(files->lpt).size() << " bytes for " << files->reference().size();
    keys("M-x");
    ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}

// Optionen > Grafikstil "Bericht": in braille cells the tick labels, captions and the legend
// are characters on the screen; the choice holds for the next start.
TEST_F(TmuxPlot, ReportStyleWritesLabelsAndLegendAsText) {
    const std::string config = (files->dir / "config").string();
    const std::string env = "XDG_CONFIG_HOME=" + ShellQuote(config) + " ";
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "remembered" : "chosen");
        readAndFit("", env);
        if (!chosen) {
            keys("M-o");
            keys("g");
            ASSERT_TRUE(waitFor("Klassisch")) << screen();
            keys("b Enter");
            ASSERT_TRUE(waitGone("Klassisch")) << screen();
        }
        plot();
        ASSERT_TRUE(waitFor("X2 = 3")) << screen();
        const std::string shown = screen();
        for (const char* text : {"X2 = 1", "X2 = 2", "-20", "100", "X1", "X3", "Grafik"})
            EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
        keys("Space");
        ASSERT_TRUE(waitFor("Ergebnis Ausgabe")) << screen();
        keys("M-x");
        ASSERT_TRUE(waitFor("EXIT=0")) << screen();
        session.run("kill-session -t t");
    }
    EXPECT_EQ(test::ReadFile(config + "/zor/einstellungen"), "Grafikstil=Bericht\n");
}

TEST_F(TmuxPlot, SigtermWhileThePlotIsShownLeavesNoPictureBehind) {
    const std::string pidFile = (files->dir / "pid").string();
    readAndFit(pidFile);
    plot();
    std::string pid;
    std::ifstream(pidFile) >> pid;
    ASSERT_FALSE(pid.empty());
    CommandOutput("kill -TERM " + pid);
    ASSERT_TRUE(waitFor("EXIT=143")) << screen();
    EXPECT_FALSE(Braille(screen())) << screen();
}

// ---------------------------------------------------------------------------------------
// xterm -ti vt340 and kitty under Xvfb.

// A child process, ended at the end of the test whatever happened.
std::string Ending(int status) {
    if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }
    // Starts argv in dir with the extra environment; keep: a descriptor left open for it.
    // Its standard error goes to errorLog, or to ZOR_TERMINAL_LOG when that is set.
    bool start(const std::vector<std::string>& argv, const std::string& dir,
               const std::vector<std::pair<std::string, std::string>>& env, int keep = -1,
               const std::string& errorLog = {}) {
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            ::setpgid(0, 0);
            // Ends with the test, also when the test itself is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(127);
            for (const auto& [k, v] : env)
                ::setenv(k.c_str(), v.c_str(), 1);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            const char* log = std::getenv("ZOR_TERMINAL_LOG");
            if (!log && !errorLog.empty()) log = errorLog.c_str();
            if (log) {
                const int f = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
                ::dup2(f, 2);
            } else {
                ::dup2(null, 2);
            }
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keep) ::close(fd);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        return true;
    }
    bool running() {
        if (pid_ <= 0) return false;
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
            return false;
        }
        return true;
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        for (int i = 0; i < 40 && running(); ++i)
            Pause(50);
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    // How the child ended, as waitpid told; -1 while it runs or was stopped by us.
    int status() const { return status_; }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    bool bright(int x, int y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    bool dark(int x, int y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return p[0] < 60 && p[1] < 60 && p[2] < 60;
    }
};

// The pixels that differ, outside the boxes that change by themselves.
struct Box {
    int x1, y1, x2, y2;
    bool contains(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};
long Differences(const Shot& a, const Shot& b, const std::vector<Box>& ignored) {
    if (a.width != b.width || a.height != b.height) return -1;
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool skip = false;
            for (const Box& box : ignored)
                skip = skip || box.contains(x, y);
            const std::size_t i = (std::size_t(y) * a.width + x) * 3;
            if (!skip && (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] ||
                          a.rgb[i + 2] != b.rgb[i + 2]))
                ++n;
        }
    return n;
}

class XTerminalPlot : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* p : {"Xvfb", "xdotool", "import"})
            if (!Installed(p)) GTEST_SKIP() << p << " is not installed (scripts/setup.sh)";
        if (!startServer() && !startServer())
            GTEST_SKIP() << "Xvfb does not serve a display here:\n" << serverFailure_;
    }
    // Starts Xvfb on a free display, which it picks itself and tells (no clash with others),
    // and waits until it answers a client; false: serverFailure_ says what went wrong.
    bool startServer() {
        server_.stop();
        display_.clear();
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return false;
        // No reset when the last client goes: the probes and the terminals come and go.
        const bool started =
            server_.start({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                           "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                          "", {}, pipeFds[1], serverLog_ / "xvfb.err");
        ::close(pipeFds[1]);
        std::string number;
        for (auto end = Clock::now() + std::chrono::seconds(10); started && Clock::now() < end;) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char c;
                if (::read(pipeFds[0], &c, 1) != 1) break;
                if (c == '\n') break;
                number += c;
            }
        }
        ::close(pipeFds[0]);
        if (!number.empty()) {
            display_ = ":" + number;
            for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end; Pause(100))
                if (serverAnswers()) return true;
        }
        serverFailure_ += "Xvfb" + (display_.empty() ? std::string() : " on " + display_) + ": " +
                          serverState() + "\n";
        return false;
    }
    bool serverAnswers() { return server_.running() && !x("xdotool getdisplaygeometry").empty(); }
    std::string serverState() {
        const std::string log = zor::test::ReadFile(serverLog_ / "xvfb.err");
        return (server_.running() ? std::string("running, no answer") : Ending(server_.status())) +
               (log.empty() ? std::string() : ", stderr: " + log);
    }
    std::string x(const std::string& command) {
        return CommandOutput("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
    }
    // Starts the terminal running zor in the sample's directory; false: it does not start,
    // and startFailure_ says how it ended. A loaded machine can lose a terminal's first start
    // (seen with a fuzzer beside the tests), and a test machine once lost the X server's
    // display under a terminal, so a further start is tried, on a new server when the old
    // one no longer answers.
    bool startTerminal(const std::vector<std::string>& argv, const std::string& windowClass,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            if (startTerminalOnce(argv, windowClass, env)) return true;
            const std::string log = zor::test::ReadFile(files_->dir.string() + "/terminal.err");
            startFailure_ += "attempt " + std::to_string(attempt) + " on " + display_ + ": " +
                             (terminal_.running() ? std::string("no window within 20 s")
                                                  : Ending(terminal_.status())) +
                             (log.empty() ? std::string() : ", stderr: " + log) + "\n";
            terminal_.stop();
            if (!serverAnswers()) {
                startFailure_ += "Xvfb on " + display_ + ": " + serverState() + "\n";
                if (!startServer()) {
                    startFailure_ += serverFailure_;
                    return false;
                }
            }
        }
        return false;
    }
    bool startTerminalOnce(std::vector<std::string> argv, const std::string& windowClass,
                           std::vector<std::pair<std::string, std::string>> env) {
        files_.emplace("zor-" + windowClass + "-plot");
        for (std::string& arg : argv)
            if (arg == kBin + "/zor") arg = files_->zor;
        env.push_back({"DISPLAY", display_});
        env.push_back({"ZOR_LPT1", files_->lpt});
        if (!terminal_.start(argv, files_->dir.string(), env, -1,
                             files_->dir.string() + "/terminal.err"))
            return false;
        // The terminal's window once it is shown and holds its size (kitty opens and closes
        // a window of its own first).
        window_.clear();
        for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end; Pause(100)) {
            if (!terminal_.running()) return false;
            std::istringstream ids(x("xdotool search --onlyvisible --class " + windowClass));
            std::string id;
            if (!(ids >> id)) continue;
            const auto size = geometry(id);
            Pause(200);
            if (size.first > 0 && geometry(id) == size) {
                window_ = id;
                std::tie(width_, height_) = size;
                break;
            }
        }
        if (window_.empty()) return false;
        x("xdotool windowfocus " + window_);
        return width_ > 0 && height_ > 0;
    }
    std::pair<int, int> geometry(const std::string& id) {
        std::pair<int, int> size{0, 0};
        std::istringstream lines(x("xdotool getwindowgeometry --shell " + id));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("WIDTH=", 0) == 0) size.first = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) size.second = std::stoi(line.substr(7));
        }
        return size;
    }
    Shot shot() {
        const std::string ppm = x("import -window " + window_ + " -depth 8 ppm:-");
        Shot s;
        std::istringstream in(ppm);
        std::string magic;
        int maxValue = 0;
        in >> magic >> s.width >> s.height >> maxValue;
        in.get();
        if (magic != "P6" || maxValue != 255) return {};
        s.rgb.resize(std::size_t(s.width) * s.height * 3);
        in.read(reinterpret_cast<char*>(s.rgb.data()), std::streamsize(s.rgb.size()));
        if (!in) return {};
        return s;
    }
    // The clock and the free-memory view change by themselves.
    std::vector<Box> moving() const {
        const int cw = width_ / 80, ch = height_ / 25;
        return {{width_ - 12 * cw, 0, width_, ch + 4},
                {width_ - 14 * cw, height_ - ch - 4, width_, height_}};
    }
    // Waits until the window differs from `from` and then holds still; the last shot.
    Shot settle(const Shot& from, int ms = 8000) {
        Shot last = shot();
        for (auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;) {
            Pause(120);
            Shot now = shot();
            const bool still = Differences(now, last, moving()) == 0;
            const bool changed = from.width == 0 || Differences(now, from, moving()) != 0;
            last = std::move(now);
            if (still && changed) return last;
        }
        ADD_FAILURE() << "the window did not settle";
        return last;
    }
    Shot press(const std::string& keys, const Shot& from) {
        x("xdotool key --delay 30 " + keys);
        return settle(from);
    }
    Shot type(const std::string& text, const Shot& from) {
        x("xdotool type --delay 30 " + ShellQuote(text));
        return press("Return", from);
    }
    // The user's steps up to the result window.
    Shot readAndFit() {
        Shot s = settle({}); // the About box
        s = press("Return", s);
        s = press("F3", s);   // the file prompt
        s = type("DEMO2", s); // "18: Zeilen"
        s = press("Return", s);
        s = press("alt+b l", s);
        s = type("DEMO2", s); // the function form dialog
        return press("Return", s);
    }
    // The plot the dialog proposes as this terminal's display shows it: the canvas of zorfit's
    // picture scaled by the display's rule for the window's cells, and where it goes.
    void expectedPicture(sys::PictureProtocol protocol) {
        std::string error;
        const auto ref = gfx::ReadPng((files_->dir / "ref.png").string(), &error);
        ASSERT_TRUE(ref) << error;
        gfx::Canvas canvas(ref->width, ref->height, 15);
        for (int y = 0; y < ref->height; ++y)
            for (int x = 0; x < ref->width; ++x)
                canvas.setPixel(x, y, ref->at(x, y));
        const gfx::PictureArea area{80, 24, width_ / 80, height_ / 25, true};
        const gfx::Picture picture = gfx::MakeDisplay(protocol)->render(canvas, area);
        expected_ = gfx::ScaleOr(canvas, picture.size);
        lit_.clear();
        for (int y = 0; y < expected_.height; ++y)
            for (int x = 0; x < expected_.width; ++x)
                if (expected_.at(x, y)) lit_.emplace_back(x, y);
        left_ = (80 - (expected_.width + area.cellWidth - 1) / area.cellWidth) / 2 * area.cellWidth;
        top_ =
            (24 - (expected_.height + area.cellHeight - 1) / area.cellHeight) / 2 * area.cellHeight;
    }
    // Whether the shot shows the expected picture, within a few pixels of its centred place
    // (the terminal's border): its lines lit, black behind them.
    struct Match {
        double lit = 0, black = 0;
        bool good() const { return lit >= 0.99 && black >= 0.99; }
    };
    Match match(const Shot& s) const {
        int bestX = 0, bestY = 0;
        std::size_t best = 0;
        for (int oy = top_ - 12; oy <= top_ + 12; ++oy)
            for (int ox = left_ - 12; ox <= left_ + 12; ++ox) {
                if (ox < 0 || oy < 0 || ox + expected_.width > s.width ||
                    oy + expected_.height > s.height)
                    continue;
                std::size_t hits = 0;
                for (const auto& [px, py] : lit_)
                    hits += s.bright(ox + px, oy + py);
                if (hits > best) best = hits, bestX = ox, bestY = oy;
            }
        std::size_t dark = 0, background = 0;
        for (int y = 0; y < expected_.height && best > 0; ++y)
            for (int x = 0; x < expected_.width; ++x)
                if (!expected_.at(x, y)) {
                    ++background;
                    dark += s.dark(bestX + x, bestY + y);
                }
        return {lit_.empty() ? 0 : double(best) / double(lit_.size()),
                background == 0 ? 0 : double(dark) / double(background)};
    }
    // Shots until one satisfies done, or the deadline; the last shot.
    Shot waitUntil(const std::function<bool(const Shot&)>& done, int ms = 10000) {
        Shot s = shot();
        for (auto end = Clock::now() + std::chrono::milliseconds(ms);
             !done(s) && Clock::now() < end;) {
            Pause(100);
            s = shot();
        }
        return s;
    }
    // Keeps a shot in the build directory, to be looked at.
    static void Keep(const Shot& s, const std::string& name) {
        const fs::path dir = fs::path(kBin) / "terminal-shots";
        fs::create_directories(dir);
        std::vector<gfx::Rgb> pixels(std::size_t(s.width) * s.height);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = {s.rgb[3 * i], s.rgb[3 * i + 1], s.rgb[3 * i + 2]};
        gfx::WriteRgbPng((dir / (name + ".png")).string(), s.width, s.height, pixels);
    }
    // Plots, checks the picture, back with a key; then the printer file after F8.
    void plotAndBack(sys::PictureProtocol protocol, const std::string& name) {
        expectedPicture(protocol);
        const Shot before = readAndFit();
        Keep(before, name + "-before");
        const auto shown = [&](const Shot& s) { return match(s).good(); };
        const auto back = [&](const Shot& s) { return Differences(s, before, moving()) == 0; };
        press("F7", before); // the graph format dialog
        x("xdotool key Return");
        const Shot picture = waitUntil(shown);
        Keep(picture, name + "-plot");
        const Match m = match(picture);
        EXPECT_GE(m.lit, 0.99) << "frame, grid and curves lit";
        EXPECT_GE(m.black, 0.99) << "black behind the plot";
        x("xdotool key space");
        const Shot after = waitUntil(back);
        Keep(after, name + "-after");
        EXPECT_EQ(Differences(after, before, moving()), 0) << "the windows exactly as before";

        Shot s = press("F8", after);
        s = press("9", s);
        press("Return", s);
        x("xdotool key F7");
        Pause(200);
        x("xdotool key Return");
        ASSERT_TRUE(shown(waitUntil(shown))) << "the second plot";
        x("xdotool key x");
        EXPECT_TRUE(back(waitUntil(back)));
        EXPECT_TRUE(test::ReadFile(files_->lpt) == " \r\n" + files_->reference())
            << test::ReadFile(files_->lpt).size() << " bytes for " << files_->reference().size();
        x("xdotool key alt+x");
    }

    Child server_, terminal_;
    std::string display_;
    std::optional<PlotFiles> files_;
    std::string window_;
    std::string startFailure_;
    zor::test::TempDir serverLog_;
    std::string serverFailure_;
    int width_ = 0, height_ = 0;
    gfx::Bitmap expected_;
    std::vector<std::pair<int, int>> lit_;
    int left_ = 0, top_ = 0;
};

TEST_F(XTerminalPlot, XtermAsVt340ShowsSixel) {
    if (!Installed("xterm")) GTEST_SKIP() << "xterm is not installed (scripts/setup.sh)";
    ASSERT_TRUE(startTerminal({"xterm", "-ti", "vt340", "-geometry", "80x25", "-e", kBin + "/zor"},
                              "xterm"))
        << "xterm does not start:\n"
        << startFailure_;
    plotAndBack(sys::PictureProtocol::Sixel, "xterm");
}

TEST_F(XTerminalPlot, KittyShowsItsGraphicsProtocol) {
    if (!Installed("kitty")) GTEST_SKIP() << "kitty is not installed (scripts/setup.sh)";
    if (!startTerminal({"kitty", "--config", "NONE", "-o", "remember_window_size=no", "-o",
                        "initial_window_width=80c", "-o", "initial_window_height=25c", "-o",
                        "cursor_blink_interval=0", "-o", "window_padding_width=0", kBin + "/zor"},
                       "kitty", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}))
        GTEST_SKIP() << "kitty does not start here (it needs OpenGL 3.3, software rendering)";
    plotAndBack(sys::PictureProtocol::Kitty, "kitty");
}

} // namespace
} // namespace zor
