// Many fits and many records: zorfit --batch on 1000 files of 50 x 3 against one Python
// process doing numpy's loadtxt and lstsq per file and against a shell loop of zorfit
// processes, -j 4 against -j 1; zorfit streaming P20 through a file against a loop that reads
// the same numbers with strtold and sums the same normal equations; its peak memory on 10^7
// records; the reader's cost per number against strtold alone. Each ratio is a median over
// rounds measured back to back.
#include "data/reader.h"
#include "ratio_reporter.h"
#include "spawn.h"

#include "null_ui.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string Zorfit = ZOR_BINARY_DIR "/zorfit";

void WriteFile(const std::string& path, const std::string& text) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

double Seconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A file of records x1 x2 y with y a quadratic in x1 and some scatter.
std::string Records(long n, std::mt19937& random) {
    std::normal_distribution<double> noise(0, 0.1);
    std::string text;
    char line[96];
    for (long i = 0; i < n; ++i) {
        const double x = double(i % 1000) / 100;
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", x, x * x,
                      1 + 2 * x + 3 * x * x + noise(random));
        text += line;
    }
    return text;
}

// The floor of streaming P20: the numbers read with strtold, x^0..x^19 by products and the
// 210 + 20 sums of the normal equations in long double.
double StreamFloor(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    char line[256];
    std::array<long double, 20 * 21> sums{};
    while (std::fgets(line, sizeof line, f)) {
        char* end = nullptr;
        const long double x = std::strtold(line, &end);
        std::strtold(end, &end);
        const long double y = std::strtold(end, &end);
        long double t[20];
        t[0] = 1;
        for (int k = 1; k < 20; ++k)
            t[k] = t[k - 1] * x;
        std::size_t s = 0;
        for (int p = 0; p < 20; ++p) {
            for (int r = p; r < 20; ++r)
                sums[s++] += t[r] * t[p];
            sums[s++] += y * t[p];
        }
    }
    std::fclose(f);
    volatile long double sink = sums[7];
    (void)sink;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The numbers of the file through strtold alone, and through the data reader.
double StrtoldOnly(const std::string& text) {
    const double start = ThreadSeconds();
    const char* p = text.c_str();
    long double sum = 0;
    char* end = nullptr;
    while (*p) {
        sum += std::strtold(p, &end);
        if (end == p) break;
        p = end;
    }
    volatile long double sink = sum;
    (void)sink;
    return ThreadSeconds() - start;
}

double Reader(const std::string& path) {
    zor::DataState data;
    data.dataTable.maxRecords = 0;
    zor::bench::NullUi ui;
    bool entered = false;
    const double start = ThreadSeconds();
    zor::ReadDataFile(data, entered, ui, path);
    return ThreadSeconds() - start;
}

void PrintAtLeast(const char* what, double ratio, double goal) {
    std::printf("%-44s %8.2f   goal >= %5.2f   %s\n", what, ratio, goal,
                ratio <= 0      ? "not measured"
                : ratio >= goal ? "met"
                                : "MISSED");
}

} // namespace

int main() {
    char pattern[] = "/tmp/zor-bench-batch-XXXXXX";
    const std::string dir = ::mkdtemp(pattern) ? pattern : "/tmp";
    std::mt19937 random(11);
    std::string list;
    for (int k = 0; k < 1000; ++k) {
        const std::string name = dir + "/f" + std::to_string(k) + ".dat";
        WriteFile(name, Records(50, random));
        list += name + "\n";
    }
    WriteFile(dir + "/list", list);
    const std::string form = dir + "/q.zor";
    WriteFile(form, "X3\r\n1\r\nX1\r\nX2\r\n");
    const std::string listFile = dir + "/list";
    const std::string py = dir + "/fit.py";
    // The whole process is timed, as a user meets it; it prints the time of its loop alone
    // (without the interpreter's start and numpy's import) for reading.
    WriteFile(py, "import sys, time, numpy\n"
                  "names = [l.strip() for l in open(sys.argv[1])]\n"
                  "t = time.perf_counter()\n"
                  "for n in names:\n"
                  "    d = numpy.loadtxt(n)\n"
                  "    a = numpy.column_stack([numpy.ones(len(d)), d[:, 0], d[:, 1]])\n"
                  "    c = numpy.linalg.lstsq(a, d[:, 2], rcond=None)\n"
                  "print(time.perf_counter() - t)\n");

    // Every side is one process started directly, with no shell between: zorfit reads the
    // list on its standard input as a user's pipe gives it.
    const auto zorfitJ = [&](int threads) {
        return Spawn({Zorfit, "--batch", "-j", std::to_string(threads), form}, 0, listFile).seconds;
    };
    const std::string loopSeconds = dir + "/loop";
    std::vector<double> pythonLoop, zorfitWhole;
    const auto python = [&] {
        const double seconds =
            Spawn({"/usr/bin/python3", py, listFile}, 0, "", loopSeconds).seconds;
        if (std::FILE* f = std::fopen(loopSeconds.c_str(), "r")) {
            double loop = 0;
            if (std::fscanf(f, "%lf", &loop) == 1) pythonLoop.push_back(loop);
            std::fclose(f);
        }
        return seconds;
    };
    const std::string shellLoopCommand =
        "while read f; do " + Zorfit + " \"$f\" " + form + " >/dev/null 2>&1; done <" + listFile;
    const auto shellLoop = [&] { return Spawn({"/bin/sh", "-c", shellLoopCommand}).seconds; };
    const double vsPython = MedianOfRatios(
        python,
        [&] {
            zorfitWhole.push_back(zorfitJ(1));
            return zorfitWhole.back();
        },
        5);
    const double vsPythonLoop =
        Median(zorfitWhole) > 0 ? Median(pythonLoop) / Median(zorfitWhole) : 0;
    const double vsShell = MedianOfRatios(
        shellLoop, [&] { return zorfitJ(1); }, 3);
    const double parallel =
        MedianOfRatios([&] { return zorfitJ(1); }, [&] { return zorfitJ(4); }, 5);

    // Streaming P20: a million records.
    std::string p20 = "X3\r\n";
    for (int k = 0; k < 20; ++k)
        p20 += k == 0 ? "1\r\n" : "X1^" + std::to_string(k) + "\r\n";
    const std::string p20Form = dir + "/p20.zor";
    WriteFile(p20Form, p20);
    const long records = 1000000;
    const std::string big = dir + "/big.dat";
    WriteFile(big, Records(records, random));
    double zorfitStream = 0;
    const double vsFloor = MedianOfRatios(
        [&] {
            const SpawnRun run = Spawn({Zorfit, "--max-records", "0", big, p20Form});
            zorfitStream = run.seconds;
            return run.seconds;
        },
        [&] { return StreamFloor(big); }, 3);

    // Peak memory on 10^7 records x 3 columns.
    const std::string huge = dir + "/huge.dat";
    {
        std::FILE* f = std::fopen(huge.c_str(), "wb");
        for (int part = 0; part < 10 && f; ++part) {
            const std::string chunk = Records(1000000, random);
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        }
        if (f) std::fclose(f);
    }
    // A child spawned from here counts this process's memory in its peak (it shares it until
    // it starts zorfit): /usr/bin/time forks zorfit from a small process of its own.
    const std::string rss = dir + "/rss";
    Seconds("/usr/bin/time -f %M -o " + rss + " " + Zorfit + " --max-records 0 " + huge + " " +
            form + " >/dev/null 2>&1");
    long hugeKb = 0;
    if (std::FILE* f = std::fopen(rss.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &hugeKb) != 1) hugeKb = 0;
        std::fclose(f);
    }

    // The reader against strtold on 200000 records of three numbers.
    const std::string text = Records(200000, random);
    const std::string readerFile = dir + "/reader.dat";
    WriteFile(readerFile, text);
    const double perNumber =
        MedianOfRatios([&] { return Reader(readerFile); }, [&] { return StrtoldOnly(text); }, 9);

    std::printf("\nbatch, 1000 files of 50 x 3; streaming P20; the reader\n");
    PrintAtLeast("-j 1 throughput / Python loadtxt+lstsq", vsPython, 3);
    std::printf("%-44s %8.2f   (Python's loop alone, for reading)\n",
                "-j 1 throughput / Python's loop alone", vsPythonLoop);
    PrintAtLeast("-j 1 throughput / shell loop of zorfit", vsShell, 25);
    PrintAtLeast("-j 4 throughput / -j 1", parallel, 3.2);
    std::printf("streaming P20: %.2f M records/s (goal >= 1.0)\n",
                zorfitStream > 0 ? double(records) / zorfitStream / 1e6 : 0.0);
    PrintGoal("streaming P20 time / strtold+sums floor", vsFloor, 2.5);
    PrintGoal("peak RSS of 10^7 x 3 records / 64 MB", double(hugeKb) / 1024 / 64, 1);
    PrintGoal("reader per number / strtold", perNumber, 1.5);
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
