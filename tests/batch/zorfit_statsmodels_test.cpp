// zorfit's statistics and residuals against statsmodels (WLS, and OLS on the rows scaled by
// the square roots of the weights for the influence measures), run by Debian's python3.
#include "support/command_output.h"
#include "support/temp_dir.h"
#include "support/zorfit_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace zor {
namespace {

using test::ShellQuote;

constexpr const char* Python = "/usr/bin/python3";

struct OracleCase {
    const char* name;
    const char* terms;   // powers of X1, as the oracle takes them
    const char* weights; // --weights, or nullptr
    const char* weightColumn;
    const char* sigmaColumn;
    int records;
};

// Noisy values of a smooth curve with uneven spread, so that every statistic is non-trivial;
// column 3 is a weight, column 4 a standard deviation.
std::string Data(int records, bool zeroWeight) {
    std::string text;
    for (int i = 1; i <= records; ++i) {
        const double x = 0.5 * i;
        const double y = 1.5 + 0.8 * x - 0.05 * x * x + 0.3 * std::sin(3.1 * i);
        const double w = zeroWeight && i == 3 ? 0 : 0.5 + (i % 4);
        const double sigma = 0.1 + 0.05 * (i % 3);
        char line[160];
        std::snprintf(line, sizeof line, "%.6f %.6f %.3f %.3f\n", x, y, w, sigma);
        text += line;
    }
    return text;
}

std::string Form(const std::string& terms) {
    std::string form = "X2\r\n";
    std::size_t start = 0;
    while (start <= terms.size()) {
        const std::size_t comma = std::min(terms.find(',', start), terms.size());
        const std::string power = terms.substr(start, comma - start);
        form += (power == "0" ? std::string("1") : power == "1" ? "X1" : "X1^" + power) + "\r\n";
        start = comma + 1;
    }
    return form;
}

class ZorfitStatsmodels : public ::testing::TestWithParam<OracleCase> {};

TEST_P(ZorfitStatsmodels, StatisticsAndResidualsAgree) {
    if (std::system((std::string(Python) + " -c 'import statsmodels' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << Python << " has no statsmodels (Debian's python3-statsmodels)";
    const OracleCase& c = GetParam();
    test::TempDir dir;
    const bool zero = c.weightColumn != nullptr;
    const std::string data = dir.write("d", Data(c.records, zero));
    const std::string form = dir.write("f.zor", Form(c.terms));
    std::vector<std::string> args = {"--json", "--stats", "--residuals"};
    if (c.weights) args.insert(args.end(), {"--weights", c.weights});
    args.insert(args.end(), {data, form});
    const test::ProgramRun run = test::RunProgram(ZOR_BINARY_DIR "/zorfit", args, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string json = dir.write("out.json", run.out);
    const std::string verdict = test::CommandOutput(
        std::string(Python) + " " +
        ShellQuote(ZOR_SOURCE_DIR "/tests/batch/statsmodels_oracle.py") + " " + ShellQuote(data) +
        " " + ShellQuote(json) + " " + c.terms + " " + (c.weightColumn ? c.weightColumn : "-") +
        " " + (c.sigmaColumn ? c.sigmaColumn : "-") + " 2>&1");
    EXPECT_EQ(verdict, "ok\n") << run.out;
}

const OracleCase Cases[] = {
    {"Quadratic", "0,1,2", nullptr, nullptr, nullptr, 20},
    // A weight column with a zero: that record is left out of the fit and of every count.
    {"WeightColumnWithAZero", "0,1,2", "X3", "3", nullptr, 20},
    {"WeightsFromStandardDeviations", "0,1", "1/X4^2", nullptr, "4", 15},
    // No constant term: R² about 0 (uncentred), F with n numerator degrees.
    {"WithoutAConstantTerm", "1,2", nullptr, nullptr, nullptr, 12},
    {"WeightedWithoutAConstantTerm", "1,2", "1/X4^2", nullptr, "4", 12},
    // One degree of freedom left.
    {"OneRecordMoreThanTerms", "0,1,2", nullptr, nullptr, nullptr, 4},
};

INSTANTIATE_TEST_SUITE_P(Fits, ZorfitStatsmodels, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zor
