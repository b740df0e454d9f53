// The reference process of the process benchmark: a hand-written long double program that
// reads a table of 250 records of 20 values and fits them as the benchmark's models do, with
// the tuned fit of tuned_fit.h. Linked as zorfit is.
//   reference_fit DATA P20|M20    prints the coefficients and the residual statistics
//   reference_fit                 does nothing (its start-up alone)
#include "tuned_fit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) return 0;
    std::FILE* in = std::fopen(argv[1], "r");
    if (!in) return 1;
    std::vector<hand::Real> values;
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
        if (line[0] == 'C' || line[0] == 'c') continue;
        char* p = line;
        for (;;) {
            char* end = nullptr;
            const hand::Real v = std::strtold(p, &end);
            if (end == p) break;
            values.push_back(v);
            p = end;
        }
    }
    std::fclose(in);
    const int m = int(values.size()) / hand::Values;
    std::vector<const hand::Real*> records;
    for (int d = 0; d < m; ++d)
        records.push_back(values.data() + std::size_t(d) * hand::Values);
    const hand::Model model =
        std::strcmp(argv[2], "M20") == 0 ? hand::Model::M20 : hand::Model::P20;
    static hand::TunedFit fit;
    if (m < 2 || !fit.run(records.data(), m, model)) return 1;
    for (int f = 1; f <= hand::TermCount(model); ++f)
        std::printf("a%d = %.19Lg\n", f, fit.a[f]);
    std::printf("%.19Lg %.19Lg %.19Lg\n", fit.squares, fit.sum, fit.variance);
    return 0;
}
