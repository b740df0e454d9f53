// An idle zor: how often it wakes in 30 s while its clock is shown (once a second, just after
// the second has begun) and while a plot is shown instead (never), over a pseudo-terminal as
// xterm, as the Linux console (TERM=linux) and in tmux; and its peak memory. Wake-ups are the
// process's voluntary context switches, read from /proc.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Peak memory of an idle zor before the work on the fair references, measured on this machine
// in the same way (VmHWM of zor waiting in its About box over the pseudo-terminal, 80 x 25):
// 4.65 MB. It must not grow; the margin is a page or two of the loader's.
constexpr double BaselineIdleMb = 4.65;
constexpr double kMemoryMargin = 1.02;

// The window the wake-ups are counted in, and the most allowed in it: one a second for the
// clock, and one more for a second that begins at both ends of the window.
constexpr int kWindowSeconds = 30;
constexpr long kMostClockWakeUps = kWindowSeconds + 1;

std::uint64_t WallMs() {
    using namespace std::chrono;
    return std::uint64_t(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

long StatusField(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

// A wake-up is a voluntary context switch: the process slept and was woken. A nonvoluntary one
// is the scheduler taking the processor from a process that runs (in tmux, the server woken by
// zor's output often does); it wakes nothing and is not counted.
long Switches(pid_t pid) {
    return StatusField(pid, "voluntary_ctxt_switches");
}

std::string Shell(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// Braille cells and half blocks, as a plot in text graphics is drawn.
int PlotCharacters(const std::string& text) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '\xe2' &&
            ((text[i + 1] >= '\xa0' && text[i + 1] <= '\xa3') ||
             (text[i + 1] == '\x96' && (text[i + 2] == '\x80' || text[i + 2] == '\x84'))))
            ++n;
    return n;
}

// A terminal zor runs in: a pseudo-terminal whose output is read and timed here, or tmux.
class Terminal {
  public:
    virtual ~Terminal() = default;
    virtual pid_t pid() const = 0;
    // Waits this long, reading the terminal's output meanwhile.
    virtual void wait(double seconds) = 0;
    // The keys as the terminal's own sequences.
    virtual void keys(const std::vector<std::string>& sequence) = 0;
    // Milliseconds after the full second at which output arrived, since the last call.
    virtual std::vector<int> arrivals() { return {}; }
    // Whether a plot in text graphics (Braille dots or half blocks) has been shown since the
    // last key.
    virtual bool plotShown() = 0;
};

class Pty : public Terminal {
  public:
    Pty(const fs::path& dir, const char* term, bool linuxKeys) : linux_(linuxKeys) {
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("TERM", term, 1);
            setenv("LANG", "C.UTF-8", 1);
            execl("./zor", "zor", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Pty() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    pid_t pid() const override { return pid_; }
    void wait(double seconds) override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        char buf[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return;
            arrivals_.push_back(int(WallMs() % 1000));
            output_.append(buf, std::size_t(n));
        }
    }
    void keys(const std::vector<std::string>& sequence) override {
        for (const std::string& k : sequence) {
            std::string bytes = k;
            if (k == "Enter") bytes = "\r";
            if (k == "F3") bytes = linux_ ? "\x1b[[C" : "\x1bOR";
            if (k == "F7") bytes = "\x1b[18~";
            if (k == "M-b")
                bytes = "\x1b"
                        "b";
            sinceKey_ = output_.size();
            if (write(master_, bytes.data(), bytes.size()) < 0) return;
            wait(0.7);
        }
    }
    std::vector<int> arrivals() override { return std::exchange(arrivals_, {}); }
    bool plotShown() override { return PlotCharacters(output_.substr(sinceKey_)) > 100; }

  private:
    bool linux_;
    int master_ = -1;
    pid_t pid_ = -1;
    std::vector<int> arrivals_;
    std::string output_;
    std::size_t sinceKey_ = 0;
};

class Tmux : public Terminal {
  public:
    explicit Tmux(const fs::path& dir) {
        socket_ = "zor-idle-" + std::to_string(getpid());
        tmux("new -d -x80 -y25 \"cd '" + dir.string() + "' && exec ./zor\"");
        pid_ = pid_t(std::atol(tmux("list-panes -F '#{pane_pid}'").c_str()));
    }
    ~Tmux() override { tmux("kill-server"); }
    pid_t pid() const override { return pid_; }
    void wait(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    void keys(const std::vector<std::string>& sequence) override {
        for (const std::string& k : sequence) {
            tmux("send-keys " + (k.size() > 1 && k != "DICHTE" ? k : "-l " + k));
            wait(0.7);
        }
    }
    bool plotShown() override { return PlotCharacters(tmux("capture-pane -p")) > 100; }
    static bool available() { return Shell("command -v tmux").size() > 0; }

  private:
    std::string tmux(const std::string& args) {
        return Shell("tmux -f /dev/null -L " + socket_ + " " + args + " 2>/dev/null");
    }
    std::string socket_;
    pid_t pid_ = -1;
};

struct Measured {
    std::string name;
    long clockWakeUps = -1, plotWakeUps = -1;
    int secondOffsetMs = -1;
    double peakMb = 0;
};

Measured Measure(const std::string& name, Terminal& t) {
    Measured m;
    m.name = name;
    t.wait(2); // start-up: the About box waits
    m.peakMb = double(StatusField(t.pid(), "VmHWM")) / 1024;
    t.arrivals();
    const long before = Switches(t.pid());
    t.wait(kWindowSeconds);
    m.clockWakeUps = Switches(t.pid()) - before;
    std::vector<int> at = t.arrivals();
    if (!at.empty()) {
        std::sort(at.begin(), at.end());
        m.secondOffsetMs = at[at.size() / 2];
    }
    // The About box closed, data read, the form loaded and fitted, the graph format confirmed:
    // the plot is shown until a key is pressed.
    t.keys({"Enter", "F3", "DICHTE", "Enter", "Enter", "M-b", "l", "DICHTE", "Enter", "Enter", "F7",
            "Enter"});
    t.wait(2);
    if (t.plotShown()) {
        const long start = Switches(t.pid());
        t.wait(kWindowSeconds);
        m.plotWakeUps = Switches(t.pid()) - start;
    }
    return m;
}

} // namespace

int main() {
    char name[] = "/tmp/zor-idle-XXXXXX";
    if (!mkdtemp(name)) return 1;
    const fs::path dir = name;
    fs::copy_file(fs::path(ZOR_BINARY_DIR) / "zor", dir / "zor");
    for (const char* f : {"ZOR.DOK", "ZOR.HLP", "DICHTE", "DICHTE.ZOR"})
        fs::copy_file(fs::path(ZOR_SOURCE_DIR) / "package" / f, dir / f);

    std::vector<Measured> results;
    {
        Pty xterm(dir, "xterm-256color", false);
        results.push_back(Measure("pty as xterm", xterm));
    }
    {
        Pty console(dir, "linux", true);
        results.push_back(Measure("Linux console (TERM=linux)", console));
    }
    if (Tmux::available()) {
        Tmux tmux(dir);
        results.push_back(Measure("tmux", tmux));
    }
    fs::remove_all(dir);

    std::printf("Idle zor, 80 x 25:\n");
    for (const Measured& m : results) {
        std::printf("  %-28s wake-ups in %d s: %3ld with the clock shown (goal <= %ld), ",
                    m.name.c_str(), kWindowSeconds, m.clockWakeUps, kMostClockWakeUps);
        if (m.plotWakeUps >= 0)
            std::printf("%ld with a plot shown (goal 0)", m.plotWakeUps);
        else
            std::printf("the plot was not reached");
        if (m.secondOffsetMs >= 0)
            std::printf("; the clock %d ms after the second", m.secondOffsetMs);
        std::puts("");
    }
    bool met = !results.empty();
    for (const Measured& m : results)
        met =
            met && m.clockWakeUps >= 0 && m.clockWakeUps <= kMostClockWakeUps && m.plotWakeUps == 0;
    std::printf("%-44s %s\n", "idle wake-ups on every terminal", met ? "met" : "MISSED");
    const double mb = results.empty() ? 0 : results[0].peakMb;
    std::printf("%-44s %8.2f MB   goal <= %.2f MB            %s\n", "peak memory of an idle zor",
                mb, BaselineIdleMb * kMemoryMargin,
                mb > 0 && mb <= BaselineIdleMb * kMemoryMargin ? "met" : "MISSED");
    return 0;
}
