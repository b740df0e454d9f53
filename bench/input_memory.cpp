// zorfit's peak resident memory on large inputs that hold no data, against a reference
// program that holds the same file in memory once (bench/reference_input.cpp): a file of
// 60 MiB of blank lines read as a data file and as a spreadsheet export, and an export of
// 60 MiB of lines each refused for an empty cell. Each ratio is the median over rounds.
#include "ratio_reporter.h"
#include "spawn.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The line repeated to fill the bytes.
std::string Repeated(const std::string& line, std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes)
        text += line;
    return text;
}

void WriteFile(const std::string& path, const std::string& text) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

double MemoryRatio(const std::vector<std::string>& zorfit, const std::string& file,
                   double& zorfitMb, double& referenceMb) {
    std::vector<double> ratios;
    for (int round = 0; round < 5; ++round) {
        // No data: zorfit ends with 1.
        const SpawnRun a = Spawn(zorfit, 1);
        const SpawnRun b = Spawn({ZOR_REFERENCE_INPUT, file});
        zorfitMb = double(a.maxRssKb) / 1024;
        referenceMb = double(b.maxRssKb) / 1024;
        ratios.push_back(double(a.maxRssKb) / double(b.maxRssKb));
    }
    return Median(ratios);
}

} // namespace

int main() {
    char dir[] = "/tmp/zor-input-memory-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string blank = std::string(dir) + "/blank", refused = std::string(dir) + "/refused",
                      form = std::string(dir) + "/f.zor";
    WriteFile(blank, Repeated("\n", std::size_t(60) << 20));
    WriteFile(refused, Repeated("1;\n", std::size_t(60) << 20));
    WriteFile(form, "X2\r\n1\r\nX1\r\n");
    const std::string zorfit = ZOR_BINARY_DIR "/zorfit";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string file;
        double goal;
    } const cases[] = {
        {"60 MiB of blank lines", {zorfit, blank, form}, blank, 1.5},
        {"60 MiB of blank lines, --csv", {zorfit, "--csv", blank, form}, blank, 3},
        {"60 MiB of refused lines, --csv", {zorfit, "--csv", refused, form}, refused, 3},
    };
    std::printf("Peak resident memory, medians of 5 rounds (MB):\n");
    std::vector<double> ratios;
    for (const Case& c : cases) {
        double zorfitMb = 0, referenceMb = 0;
        ratios.push_back(MemoryRatio(c.args, c.file, zorfitMb, referenceMb));
        std::printf("  %-32s zorfit %8.1f   reference %8.1f\n", c.name, zorfitMb, referenceMb);
    }
    std::puts("");
    for (std::size_t i = 0; i < ratios.size(); ++i)
        PrintGoal((std::string("memory ") + cases[i].name + " / reference").c_str(), ratios[i],
                  cases[i].goal);
    for (const std::string& path : {blank, refused, form})
        std::remove(path.c_str());
    rmdir(dir);
    return 0;
}
