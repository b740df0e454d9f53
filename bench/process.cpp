// zorfit as a whole process, from its start to its exit, against the hand-written reference
// program doing the same fit of the same file with the tuned fit (bench/reference_fit.cpp,
// linked as zorfit is); the start-up alone of both (zorfit --help against the reference
// doing nothing); and zorfit's peak resident memory at 250 x 20. Each ratio is the median over
// rounds that run both programs back to back, in alternating order.
#include "ratio_reporter.h"

#include "fit_data.h"
#include "paired_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The median of time(a) / time(b) over rounds, and the largest peak memory of a.
PairedRuns Compare(const std::vector<std::string>& a, const std::vector<std::string>& b,
                   int rounds = 41) {
    return ComparePrograms(a, b, rounds);
}

// The form file: the function value, then the terms, 21 lines.
std::string FormFile(const zor::FunctionForm& form) {
    std::string text;
    for (const std::string& line : form)
        text += line + "\r\n";
    return text;
}

// Peak memory of zorfit at 250 x 20 before the work on the fair references, measured on this
// machine in the same way (wait4's peak of a run with files like these): 4.36 MB. It must not
// grow; the margin is a page or two of the loader's.
constexpr double BaselineZorfitMb = 4.36;
constexpr double kMemoryMargin = 1.02;

// The goals, each with a margin against the spread between runs (bench/README.md).
constexpr double kProcessGoal = 1.2;
constexpr double kStartGoal = 1.2;

} // namespace

int main() {
    char dir[] = "/tmp/zor-process-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string data = std::string(dir) + "/DATA";
    zor::DataTable table;
    zor::bench::FillData(table);
    std::string text;
    char number[64];
    for (int d = 1; d <= table.recordCount; ++d) {
        for (int v = 1; v <= zor::MaxValues; ++v) {
            // Nine digits give the float values back and keep a line within 255 characters.
            std::snprintf(number, sizeof number, " %.9Lg", table.value(d, v));
            text += number;
        }
        text += "\r\n";
    }
    WriteText(data, text);
    const std::string zorfit = ZOR_BINARY_DIR "/zorfit", reference = ZOR_REFERENCE_FIT;

    std::printf("Processes, medians of 41 rounds (us):\n");
    std::vector<std::pair<std::string, PairedRuns>> fits;
    for (const auto& [name, model] :
         {std::pair{"P20", zor::bench::Model::P20}, std::pair{"M20", zor::bench::Model::M20}}) {
        const std::string form = std::string(dir) + "/" + name + ".ZOR";
        WriteText(form, FormFile(zor::bench::FormOf(model)));
        const PairedRuns p = Compare({zorfit, data, form}, {reference, data, name});
        std::printf("  zorfit %s: %8.0f   reference: %8.0f\n", name, p.aSeconds * 1e6,
                    p.bSeconds * 1e6);
        fits.push_back({name, p});
    }
    // What the statistics options cost on top of the plain fit, M20 at 250 x 20.
    const std::string m20 = std::string(dir) + "/M20.ZOR";
    const PairedRuns statistics =
        Compare({zorfit, "--stats", "--residuals", data, m20}, {zorfit, data, m20});
    const PairedRuns verify = Compare({zorfit, "--verify", data, m20}, {zorfit, data, m20}, 15);
    std::printf("  zorfit --stats --residuals M20: %8.0f, --verify: %8.0f, plain: %8.0f\n",
                statistics.aSeconds * 1e6, verify.aSeconds * 1e6, statistics.bSeconds * 1e6);
    const PairedRuns startup = Compare({zorfit, "--help"}, {reference});
    std::printf("  start-up alone: zorfit --help %.0f, the reference doing nothing %.0f\n",
                startup.aSeconds * 1e6, startup.bSeconds * 1e6);

    std::puts("");
    for (const auto& [name, p] : fits)
        PrintGoal(("zorfit " + name + " as a process / reference process").c_str(), p.ratio,
                  kProcessGoal);
    PrintGoal("zorfit --help / a program doing nothing", startup.ratio, kStartGoal);
    PrintGoal("zorfit --stats --residuals / plain fit", statistics.ratio, 1.3);
    PrintGoal("zorfit --verify / plain fit", verify.ratio, 200);
    const double mb = double(fits[0].second.aMaxRssKb) / 1024;
    std::printf("%-44s %8.2f MB   goal <= %.2f MB            %s\n",
                "peak memory of zorfit at 250 x 20", mb, BaselineZorfitMb * kMemoryMargin,
                mb <= BaselineZorfitMb * kMemoryMargin ? "met" : "MISSED");

    std::remove(data.c_str());
    for (const char* name : {"P20", "M20"})
        std::remove((std::string(dir) + "/" + name + ".ZOR").c_str());
    rmdir(dir);
    return 0;
}
