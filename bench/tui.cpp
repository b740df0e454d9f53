// How fast the text interface comes up and redraws: headless, and through ncurses into a
// pseudo-terminal (with the bytes the terminal receives); and how long a fit of 250 records
// and 20 terms takes from the form dialog's OK to the result window on the terminal, against
// the same fit without a screen. Ratios at the end.
#include "app/file_beside_program.h"
#include "app/fit_application.h"
#include "fit/ui/progress_window.h"
#include "platform/tui/backends/curses_backend.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/frame/window.h"
#include "results/ui/text_window.h"

#include <benchmark/benchmark.h>

#include "fit_data.h"
#include "quiet_application.h"
#include "ratio_reporter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zor;
using namespace zor::tui;

namespace {

using bench::Quiet;

// A pty whose master side is drained and counted in the background.
struct Pty {
    Pty() {
        struct winsize ws {};
        ws.ws_col = 80;
        ws.ws_row = 25;
        openpty(&master, &slave, nullptr, nullptr, &ws);
        out = fdopen(dup(slave), "w");
        in = fdopen(dup(slave), "r");
        reader = std::thread([this] {
            char buf[65536];
            while (!stop) {
                struct pollfd p {
                    master, POLLIN, 0
                };
                if (poll(&p, 1, 5) <= 0) continue;
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) break;
                bytes += static_cast<std::size_t>(n);
            }
        });
    }
    ~Pty() {
        stop = true;
        reader.join();
        fclose(out);
        fclose(in);
        close(slave);
        close(master);
    }
    // Waits until the terminal has taken everything written so far.
    std::size_t settle() {
        std::fflush(out);
        std::size_t last;
        do {
            last = bytes;
            usleep(2000);
        } while (bytes != last);
        return last;
    }
    int master = -1, slave = -1;
    FILE* out = nullptr;
    FILE* in = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> bytes{0};
    std::thread reader;
};

void TenWindows(FitApplication& app) {
    for (int i = 0; i < 10; ++i) {
        int n = ++app.shell.WindowCounter;
        app.deskTop->insert(
            new Window(Rect(i * 3, i, 40 + i * 3, 12 + i), "Fenster " + std::to_string(n), n));
    }
}

void BM_FirstScreenHeadless(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessBackend term(80, 25);
        FitApplication app(term, Quiet());
        app.flushScreen();
        benchmark::DoNotOptimize(term.shows);
    }
}
BENCHMARK(BM_FirstScreenHeadless)->Unit(benchmark::kMicrosecond);

void BM_FirstScreenCurses(benchmark::State& state) {
    setenv("TERM", "xterm-256color", 1);
    Pty pty;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::size_t before = pty.settle();
        CursesBackend term(pty.out, pty.in);
        FitApplication app(term, Quiet());
        app.flushScreen();
        std::fflush(pty.out);
        state.PauseTiming();
        bytes += pty.settle() - before;
        state.ResumeTiming();
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FirstScreenCurses)->Unit(benchmark::kMicrosecond);

// One full repaint of the desktop with 10 windows; the layout alternates between tiled and
// cascaded, so that most cells change each time.
void BM_Redraw10WindowsHeadless(benchmark::State& state) {
    HeadlessBackend term(80, 25);
    FitApplication app(term, Quiet());
    TenWindows(app);
    bool tiled = false;
    for (auto _ : state) {
        tiled = !tiled;
        tiled ? app.tile() : app.cascade();
        app.flushScreen();
    }
}
BENCHMARK(BM_Redraw10WindowsHeadless)->Unit(benchmark::kMicrosecond);

void BM_Redraw10WindowsCurses(benchmark::State& state) {
    setenv("TERM", "xterm-256color", 1);
    Pty pty;
    CursesBackend term(pty.out, pty.in);
    FitApplication app(term, Quiet());
    TenWindows(app);
    app.flushScreen();
    bool changing = state.range(0) != 0;
    bool tiled = false;
    std::size_t start = pty.settle();
    for (auto _ : state) {
        if (changing) {
            tiled = !tiled;
            tiled ? app.tile() : app.cascade();
        } else {
            app.invalidate();
        }
        app.flushScreen();
        std::fflush(pty.out);
    }
    std::size_t bytes = pty.settle() - start;
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Redraw10WindowsCurses)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The reference: filling and copying a screen's worth of cells by hand.
void BM_ReferenceFillScreen(benchmark::State& state) {
    Screen a(80, 25), b(80, 25);
    char32_t c = U'a';
    for (auto _ : state) {
        a.clear({c, 0x1F});
        b = a;
        c = c == U'a' ? U'b' : U'a';
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_ReferenceFillScreen)->Unit(benchmark::kMicrosecond);

// F4, then OK (Enter from the terminal), through the progress window to the result window
// on the screen. The dialog's first picture is counted too. The result window is closed
// between the runs, untimed.
void BM_FitToResultWindowCurses(benchmark::State& state) {
    setenv("TERM", "xterm-256color", 1);
    Pty pty;
    CursesBackend term(pty.out, pty.in);
    FitApplication app(term, Quiet());
    bench::FillData(app.state.data.dataTable);
    app.state.form.enteredForm = bench::FormOf(20);
    app.flushScreen();
    for (auto _ : state) {
        if (write(pty.master, "\r", 1) != 1) state.SkipWithError("no terminal input");
        app.dispatch(cmFunctionForm);
        app.flushScreen();
        std::fflush(pty.out);
        state.PauseTiming();
        auto windows = app.deskTop->windows();
        if (windows.size() != 1 || !dynamic_cast<TextWindow*>(windows[0]))
            state.SkipWithError("no result window");
        for (View* w : windows)
            app.deskTop->destroy(w);
        app.shell.WindowCounter = app.shell.ResultWindowOffset.x = app.shell.ResultWindowOffset.y =
            0;
        app.flushScreen();
        pty.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FitToResultWindowCurses)->Unit(benchmark::kMicrosecond);

// The reference: the same fit through the engine alone.
void BM_FitWithoutScreen(benchmark::State& state) {
    HeadlessBackend term(80, 25);
    FitApplication app(term, Quiet());
    bench::FillData(app.state.data.dataTable);
    bench::NullUi ui;
    for (auto _ : state) {
        app.state.form.workingForm = bench::FormOf(20);
        ComputeFit(app.state.fitContext(ui));
        if (!app.state.fit.fitResult.computed) state.SkipWithError("fit failed");
    }
}
BENCHMARK(BM_FitWithoutScreen)->Unit(benchmark::kMicrosecond);

// What the flush rule saves: the 5000 progress steps of such a fit, each brought to the
// terminal at once, against the rule.
void BM_ProgressStepsCurses(benchmark::State& state) {
    setenv("TERM", "xterm-256color", 1);
    Pty pty;
    CursesBackend term(pty.out, pty.in);
    FitApplication app(term, Quiet());
    ProgressLines lines = {"", "   Berechnung der Koeffizienten:", "",
                           " Gleichungssystem aufstellen"};
    auto* window = new ProgressWindow(lines);
    app.deskTop->insert(window);
    std::uint64_t now = 0;
    if (state.range(0) != 0)
        window->clock = [&now] { return now += ProgressWindow::FlushIntervalMs; };
    window->show(lines, true);
    for (auto _ : state) {
        for (int d = 1; d <= bench::Records; ++d)
            for (int f = 1; f <= MaxTerms; ++f) {
                lines[5] = "      Datensatz   :" + std::to_string(d);
                lines[6] = "      Variable    :" + std::to_string(f);
                window->show(lines, false);
            }
        std::fflush(pty.out);
        state.PauseTiming();
        pty.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgressStepsCurses)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first complete screen of a process on a pseudo-terminal of 80 x 25: the time from its
// start to the last byte before its output rests for 100 ms, and the bytes it wrote.
struct FirstScreen {
    double seconds = 0;
    std::size_t bytes = 0;
};
FirstScreen TimeFirstScreen(const std::filesystem::path& dir,
                            const std::vector<std::string>& args) {
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    FirstScreen f;
    auto last = start;
    char buf[65536];
    for (;;) {
        struct pollfd p {
            master, POLLIN, 0
        };
        if (poll(&p, 1, f.bytes == 0 ? 5000 : 100) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        f.bytes += std::size_t(n);
        last = std::chrono::steady_clock::now();
    }
    f.seconds = std::chrono::duration<double>(last - start).count();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return f;
}

// zor's first screen against the minimal ncurses program, linked as zor is.
constexpr double kFirstScreenGoal = 1.2;
// A single pair of starts spreads by a quarter on the shared machine; the median of 21 pairs
// still moved by about 0.1 between runs, that of 61 by about 0.05.
constexpr int kFirstScreenRounds = 61;

// zor's first screen (desktop, documentation window, About box) against a minimal ncurses
// program drawing the same cells, both as processes. The cells come from the headless screen.
void CompareFirstScreens() {
    namespace fs = std::filesystem;
    char name[] = "/tmp/zor-screen-XXXXXX";
    if (!mkdtemp(name)) return;
    const fs::path dir = name;
    fs::copy_file(fs::path(ZOR_BINARY_DIR) / "zor", dir / "zor");
    for (const char* f : {"ZOR.DOK", "ZOR.HLP"})
        fs::copy_file(fs::path(ZOR_SOURCE_DIR) / "package" / f, dir / f);
    SetProgramDirectory(dir.string());
    HeadlessBackend term(80, 25);
    Screen first(80, 25);
    term.pushCall([&] { first = term.screen(); });
    try {
        FitApplication app(term);
    } catch (const ScriptEnded&) {
    }
    SetProgramDirectory("");
    const fs::path dump = dir / "screen";
    if (std::FILE* out = std::fopen(dump.c_str(), "wb")) {
        const std::uint32_t size[2] = {80, 25};
        std::fwrite(size, sizeof size, 1, out);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 80; ++x) {
                const std::uint32_t ch = first.at(x, y).ch;
                const std::uint8_t attr = first.at(x, y).attr;
                std::fwrite(&ch, 4, 1, out);
                std::fwrite(&attr, 1, 1, out);
            }
        std::fclose(out);
    }
    const std::vector<std::string> zor = {(dir / "zor").string()};
    const std::vector<std::string> reference = {ZOR_REFERENCE_SCREEN, dump.string()};
    std::vector<double> zorTimes, referenceTimes;
    std::size_t zorBytes = 0, referenceBytes = 0;
    TimeFirstScreen(dir, zor); // both programs in the page cache
    TimeFirstScreen(dir, reference);
    const double ratio = MedianOfRatios(
        [&] {
            const FirstScreen f = TimeFirstScreen(dir, zor);
            zorTimes.push_back(f.seconds);
            zorBytes = f.bytes;
            return f.seconds;
        },
        [&] {
            const FirstScreen f = TimeFirstScreen(dir, reference);
            referenceTimes.push_back(f.seconds);
            referenceBytes = f.bytes;
            return f.seconds;
        },
        kFirstScreenRounds);
    fs::remove_all(dir);
    std::printf("first complete screen: zor %.0f us (%zu bytes), the minimal ncurses program "
                "%.0f us (%zu bytes)\n",
                Median(zorTimes) * 1e6, zorBytes, Median(referenceTimes) * 1e6, referenceBytes);
    PrintGoal("first complete screen, zor / minimal ncurses", ratio, kFirstScreenGoal);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double window = reporter.get("BM_FitToResultWindowCurses"),
                 engine = reporter.get("BM_FitWithoutScreen");
    const double everyStep = reporter.get("BM_ProgressStepsCurses/1"),
                 rule = reporter.get("BM_ProgressStepsCurses/0");
    std::printf("\nF4-OK to the result window, 250 x 20, ncurses: %.0f us, %.2f x the fit alone\n",
                window / 1000, engine > 0 ? window / engine : 0);
    std::printf("5000 progress steps flushed each: %.2f x the 50 ms rule\n",
                rule > 0 ? everyStep / rule : 0);
    std::puts("");
    CompareFirstScreens();
    benchmark::Shutdown();
    return 0;
}
