// Accuracy against certified answers: the NIST StRD linear least-squares sets (public domain,
// in tests/fit/nist), read by the reader, fitted with each solver and each storage, and scored
// by the log relative error (the number of agreeing significant digits).
#include "common/number_text.h"
#include "data/reader.h"
#include "fit/fit.h"
#include "fit/statistics.h"
#include "fit/verify.h"
#include "state/program_state.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zor {
namespace {

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;
using test::RecordingUi;

const std::string NistDir = ZOR_SOURCE_DIR "/tests/fit/nist/";

// NAME.cert: "name value" per line.
std::map<std::string, std::string> Certificate(const std::string& name) {
    std::ifstream in(NistDir + name + ".cert");
    std::map<std::string, std::string> values;
    std::string key, value;
    while (in >> key >> value)
        values[key] = value;
    return values;
}

Real Certified(const std::map<std::string, std::string>& c, const std::string& key) {
    return std::strtold(c.at(key).c_str(), nullptr);
}

// Significant digits of agreement; 19.5 (all an extended value has) when equal.
double Lre(Real estimate, Real reference) {
    if (estimate == reference) return 19.5;
    if (reference == 0) return double(-std::log10(std::fabs(estimate)));
    return double(-std::log10(std::fabs(estimate - reference) / std::fabs(reference)));
}

// The polynomial of the set: B0 + B1 x + ... (without B0 for the sets through the origin).
struct Model {
    bool intercept;
    int parameters;
    std::vector<std::string> keys; // B0, B1, ... in the order of the terms
    FunctionForm form;
};

Model ModelOf(const std::map<std::string, std::string>& c) {
    Model m;
    m.intercept = c.at("intercept") == "1";
    m.parameters = std::stoi(c.at("nparams"));
    m.form[0] = "X2";
    const int first = m.intercept ? 0 : 1;
    for (int k = first; k < first + m.parameters; ++k) {
        m.keys.push_back("B" + std::to_string(k));
        m.form[std::size_t(m.keys.size())] = k == 0   ? "1"
                                             : k == 1 ? "X1"
                                                      : "X1^" + std::to_string(k);
    }
    return m;
}

struct Fitted {
    ProgramState state;
    RecordingUi ui;
    FitResult& result() { return state.fit.fitResult; }
};

// Reads the set with the storage and fits its model with the solver.
void Fit(Fitted& f, const std::string& name, const Model& model, DataStorage storage,
         FitSolver solver) {
    f.state.data.dataTable.storage = storage;
    f.state.data.dataFormat = DataFormat::Table;
    ReadDataFile(f.state.data, f.state.formatEntered, f.ui, NistDir + name + ".dat");
    ASSERT_TRUE(f.state.data.dataTable.dataValid) << name;
    f.state.fit.solver = solver;
    f.state.form.enteredForm = model.form;
    f.state.form.workingForm = model.form;
    f.ui.messages.clear();
    EXPECT_EQ(ComputeFit(f.state.fitContext(f.ui)), 0);
    ASSERT_TRUE(f.result().computed) << name;
    EXPECT_TRUE(f.ui.messages.empty()) << name << ": " << f.ui.messages[0].text;
}

// The exact value of an extended number as a fraction.
cpp_rational Exact(Real x) {
    if (x == 0) return 0;
    int e = 0;
    const Real fraction = std::frexp(std::fabs(x), &e);
    cpp_rational r = cpp_int(static_cast<unsigned long long>(std::ldexp(fraction, 64)));
    const cpp_int power = cpp_int(1) << std::abs(e - 64);
    if (e >= 64)
        r *= power;
    else
        r /= power;
    return x < 0 ? cpp_rational(-r) : r;
}

// The n equations (column n the right-hand side) solved by Gauss-Jordan elimination in
// fractions, exactly.
std::vector<cpp_rational> SolveInFractions(std::vector<std::vector<cpp_rational>> a, int n) {
    for (int k = 0; k < n; ++k) {
        int p = k;
        while (a[std::size_t(p)][std::size_t(k)] == 0)
            ++p;
        std::swap(a[std::size_t(p)], a[std::size_t(k)]);
        for (int i = 0; i < n; ++i) {
            if (i == k || a[std::size_t(i)][std::size_t(k)] == 0) continue;
            const cpp_rational factor =
                a[std::size_t(i)][std::size_t(k)] / a[std::size_t(k)][std::size_t(k)];
            for (int j = k; j <= n; ++j)
                a[std::size_t(i)][std::size_t(j)] -= factor * a[std::size_t(k)][std::size_t(j)];
        }
    }
    std::vector<cpp_rational> x;
    for (int i = 0; i < n; ++i)
        x.push_back(a[std::size_t(i)][std::size_t(n)] / a[std::size_t(i)][std::size_t(i)]);
    return x;
}

// The exact least-squares solution for the values the table holds: the normal equations in
// fractions, solved by Gauss-Jordan elimination. Independent of every solver under test.
std::vector<Real> ExactSolution(const DataTable& table, const Model& model) {
    const int n = model.parameters;
    const int first = model.intercept ? 0 : 1;
    std::vector<std::vector<cpp_rational>> a(std::size_t(n), std::vector<cpp_rational>(n + 1));
    for (int d = 1; d <= table.recordCount; ++d) {
        const cpp_rational x = Exact(table.value(d, 1)), y = Exact(table.value(d, 2));
        std::vector<cpp_rational> t(static_cast<std::size_t>(n));
        cpp_rational power = 1;
        for (int k = 0; k < first + n; ++k) {
            if (k >= first) t[std::size_t(k - first)] = power;
            power *= x;
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                a[std::size_t(i)][std::size_t(j)] += t[std::size_t(i)] * t[std::size_t(j)];
            a[std::size_t(i)][std::size_t(n)] += t[std::size_t(i)] * y;
        }
    }
    std::vector<Real> solution;
    for (const cpp_rational& v : SolveInFractions(a, n))
        solution.push_back(v.convert_to<Real>());
    return solution;
}

struct Floors {
    const char* name;
    double normal;  // default storage against the certified values; 0: none asserted
    double qr;      // --solver qr against the certified values
    double float32; // float storage against the exact solution of the float values
};

// Every set but Filip keeps at least 9.5 digits each way; the floors sit a little below what
// the solvers reach, so a change that loses digits shows (powers by e^(y ln x) keep 9.7 on
// the Wampler sets, the float storage 5.0 on Norris).
const Floors floors[] = {
    {"Norris", 13.5, 13, 13.5}, {"Pontius", 13, 13.5, 13.5}, {"NoInt1", 14, 14, 13.5},
    {"NoInt2", 14, 14, 14},     {"Wampler1", 9.9, 11, 9.9},  {"Wampler2", 11.5, 13.5, 11.5},
    {"Wampler3", 9.9, 12, 9.9}, {"Wampler4", 9.9, 10, 9.9},  {"Filip", 0, 9, 0},
};

void PrintTo(const Floors& f, std::ostream* out) {
    *out << f.name;
}

class NistTest : public ::testing::TestWithParam<Floors> {};

TEST_P(NistTest, CoefficientsKeepTheirDigits) {
    const Floors& f = GetParam();
    const auto cert = Certificate(f.name);
    ASSERT_FALSE(cert.empty()) << f.name;
    const Model model = ModelOf(cert);
    struct Run {
        DataStorage storage;
        FitSolver solver;
        double floor;
    } runs[] = {
        {DataStorage::Extended, FitSolver::NormalEquations, f.normal},
        {DataStorage::Extended, FitSolver::Qr, f.qr},
        {DataStorage::Single, FitSolver::NormalEquations, f.float32},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string(run.solver == FitSolver::Qr ? "qr" : "normal") +
                     (run.storage == DataStorage::Single ? ", float storage" : ""));
        Fitted fitted;
        Fit(fitted, f.name, model, run.storage, run.solver);
        if (HasFatalFailure()) return;
        const FitResult& r = fitted.result();
        // Against the certified values, or for float data against their own exact solution.
        std::vector<Real> reference;
        if (run.floor == 0) {
        } else if (run.storage == DataStorage::Single) {
            reference = ExactSolution(fitted.state.data.dataTable, model);
        } else {
            for (const std::string& key : model.keys)
                reference.push_back(Certified(cert, key));
        }
        if (run.floor > 0) {
            for (int i = 0; i < model.parameters; ++i)
                EXPECT_GE(Lre(r.coefficients[std::size_t(i + 1)], reference[std::size_t(i)]),
                          run.floor)
                    << model.keys[std::size_t(i)];
            // Where the digits hold, the condition says so.
            EXPECT_EQ(ConditionWarning(r), "");
        } else {
            // Filip by the normal equations: no digits to speak of, and the fit says so.
            EXPECT_NE(ConditionWarning(r), "");
        }
    }
}

// The statistics against NIST's certified standard deviations of the estimates, residual
// standard deviation and R²: on every set with the default storage (Filip by QR), and with
// the float storage on the sets whose values a float holds exactly.
TEST_P(NistTest, StatisticsAgreeWithTheCertifiedOnes) {
    const Floors& f = GetParam();
    const auto cert = Certificate(f.name);
    const Model model = ModelOf(cert);
    const bool filip = std::string(f.name) == "Filip";
    const bool exactInFloat =
        std::string(f.name).find("NoInt") == 0 || std::string(f.name) == "Wampler1" ||
        std::string(f.name) == "Wampler3" || std::string(f.name) == "Wampler4";
    std::vector<DataStorage> storages = {DataStorage::Extended};
    if (exactInFloat) storages.push_back(DataStorage::Single);
    for (const DataStorage storage : storages) {
        SCOPED_TRACE(storage == DataStorage::Single ? "float storage" : "extended storage");
        Fitted fitted;
        Fit(fitted, f.name, model, storage, filip ? FitSolver::Qr : FitSolver::NormalEquations);
        if (HasFatalFailure()) return;
        const FitStatistics s = ComputeFitStatistics(fitted.state.data.dataTable.recordCount,
                                                     fitted.state.form, fitted.result());
        EXPECT_EQ(s.degreesOfFreedom, std::stoi(cert.at("dof_resid")));
        EXPECT_EQ(s.constantTerm, model.intercept);
        const Real rsd = Certified(cert, "residual_sd");
        for (int i = 0; i < model.parameters; ++i) {
            const Real sd = Certified(cert, model.keys[std::size_t(i)] + "_sd");
            const Real se = s.coefficients[std::size_t(i + 1)].standardError;
            if (sd == 0) {
                // An exact fit (Wampler1, 2): the standard errors vanish next to the estimates.
                EXPECT_LE(se, 1e-9L * std::fabs(fitted.result().coefficients[std::size_t(i + 1)]));
            } else {
                EXPECT_GE(Lre(se, sd), 8) << model.keys[std::size_t(i)];
            }
        }
        if (rsd == 0) {
            EXPECT_LE(s.residualStandardError, 1e-9L);
        } else {
            EXPECT_GE(Lre(s.residualStandardError, rsd), 8);
            EXPECT_GE(Lre(fitted.result().sumSquaredErrors, Certified(cert, "rss")), 8);
        }
        EXPECT_GE(Lre(s.rSquared, Certified(cert, "r_squared")), 8);
    }
}

// The exact least-squares solution of the design values as the fit evaluates them (the terms
// in 80 bits), in fractions.
std::vector<cpp_rational> ExactOfStored(const DataTable& table, const FormState& form,
                                        const std::vector<Real>& weights = {}) {
    const int n = form.termCount;
    // Every value is an integer times a power of two: the sums are whole numbers times
    // 2^base, base below every product's exponent, formed without a fraction's gcd.
    struct Dyadic {
        cpp_int m = 0;
        int e = 0;
    };
    const auto dyadic = [](Real x) {
        Dyadic v;
        if (x == 0) return v;
        int e = 0;
        const Real fraction = std::frexp(std::fabs(x), &e);
        v.m = cpp_int(static_cast<unsigned long long>(std::ldexp(fraction, 64)));
        if (x < 0) v.m = -v.m;
        v.e = e - 64;
        return v;
    };
    std::vector<std::vector<Dyadic>> rows;
    VariableArray variables;
    Real values[MaxTerms];
    int lowest = 0;
    for (int d = 1; d <= table.recordCount; ++d) {
        Real y = 0;
        EXPECT_EQ(EvaluateDesign(table, form, d, variables, values, y), 0);
        std::vector<Dyadic> row;
        row.push_back(dyadic(weights.empty() ? 1 : weights[std::size_t(d - 1)]));
        for (int j = 0; j < n; ++j)
            row.push_back(dyadic(values[j]));
        row.push_back(dyadic(y));
        int low = 0;
        for (std::size_t j = 1; j < row.size(); ++j)
            low = std::min(low, row[j].e);
        lowest = std::min(lowest, row[0].e + 2 * low);
        rows.push_back(std::move(row));
    }
    std::vector<std::vector<cpp_int>> sums(std::size_t(n), std::vector<cpp_int>(n + 1));
    for (const std::vector<Dyadic>& row : rows)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= n; ++j) {
                const Dyadic &w = row[0], &a = row[std::size_t(i + 1)],
                             &b = row[std::size_t(j + 1)];
                sums[std::size_t(i)][std::size_t(j)] += (w.m * a.m * b.m)
                                                        << (w.e + a.e + b.e - lowest);
            }
    const cpp_rational scale = cpp_rational(1) / cpp_rational(cpp_int(1) << -lowest);
    std::vector<std::vector<cpp_rational>> a(std::size_t(n), std::vector<cpp_rational>(n + 1));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= n; ++j)
            a[std::size_t(i)][std::size_t(j)] =
                cpp_rational(sums[std::size_t(i)][std::size_t(j)]) * scale;
    return SolveInFractions(a, n);
}

// A decimal text "-1.23E+0004" as the fraction it names.
cpp_rational FromDecimal(const std::string& text) {
    const std::size_t e = text.find_first_of("Ee");
    std::string mantissa = text.substr(0, e);
    mantissa.erase(0, mantissa.find_first_not_of(' '));
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    const std::size_t point = mantissa.find('.');
    const int decimals = int(mantissa.size() - point - 1);
    mantissa.erase(point, 1);
    mantissa.erase(0, std::min(mantissa.find_first_not_of('0'), mantissa.size() - 1));
    const int exponent = std::stoi(text.substr(e + 1)) - decimals;
    cpp_rational r = cpp_int(mantissa);
    cpp_int power = 1;
    for (int i = 0; i < std::abs(exponent); ++i)
        power *= 10;
    r = exponent >= 0 ? cpp_rational(r * power) : cpp_rational(r / power);
    return negative ? cpp_rational(-r) : r;
}

// Significant digits of printed that are right: the largest k <= 15 with
// |printed - exact| <= 10^(e - k + 1) / 2, e the decimal exponent of exact.
int DigitsRight(const cpp_rational& printed, const cpp_rational& exact) {
    const auto power10 = [](int k) {
        const cpp_rational p =
            cpp_rational(boost::multiprecision::pow(cpp_int(10), unsigned(std::abs(k))));
        return k >= 0 ? p : cpp_rational(1 / p);
    };
    const cpp_rational magnitude = abs(exact);
    // Near the decade from the lengths of numerator and denominator; the loops settle it.
    int e = magnitude == 0
                ? 0
                : int(double(long(msb(numerator(magnitude))) - long(msb(denominator(magnitude)))) *
                      0.30103);
    while (power10(e) > magnitude)
        --e;
    while (power10(e + 1) <= magnitude)
        ++e;
    const cpp_rational error = abs(printed - exact);
    int k = 0;
    while (k < 15 && error * 2 <= power10(e - k))
        ++k;
    return k;
}

// --verify's digits are those an exact solution in fractions proves, by either solver; on
// Filip the normal equations keep none and QR keeps about 10, as the floors above say.
TEST_P(NistTest, VerifiedDigitsAreTheProvenOnes) {
    const Floors& f = GetParam();
    const auto cert = Certificate(f.name);
    const Model model = ModelOf(cert);
    for (const FitSolver solver : {FitSolver::NormalEquations, FitSolver::Qr}) {
        SCOPED_TRACE(solver == FitSolver::Qr ? "qr" : "normal");
        Fitted fitted;
        Fit(fitted, f.name, model, DataStorage::Extended, solver);
        if (HasFatalFailure()) return;
        const DataTable& table = fitted.state.data.dataTable;
        const VerifiedCoefficients v =
            VerifyCoefficients(table, fitted.state.form, fitted.result());
        ASSERT_TRUE(v.solved);
        const std::vector<cpp_rational> exact = ExactOfStored(table, fitted.state.form);
        int lowest = 15;
        for (int i = 1; i <= model.parameters; ++i) {
            const std::string printed = FormatA(fitted.result().coefficients[std::size_t(i)]);
            const int right = DigitsRight(FromDecimal(printed), exact[std::size_t(i - 1)]);
            EXPECT_EQ(v.digits[std::size_t(i)], right)
                << model.keys[std::size_t(i - 1)] << " " << printed << " "
                << v.exact[std::size_t(i)] << " " << exact[std::size_t(i - 1)].convert_to<double>();
            lowest = std::min(lowest, right);
            // The recomputed value is the exact one to its 40 digits printed.
            EXPECT_GE(DigitsRight(FromDecimal(v.exact[std::size_t(i)]), exact[std::size_t(i - 1)]),
                      15);
        }
        EXPECT_EQ(v.lowest, lowest);
        if (std::string(f.name) == "Filip") {
            EXPECT_LE(v.lowest, solver == FitSolver::Qr ? 12 : 2);
            if (solver == FitSolver::Qr) {
                EXPECT_GE(v.lowest, 9);
            }
        } else {
            EXPECT_GE(v.lowest, 9);
        }
    }
}

// The other ways the proven digits form their sums: with weights, with values too different
// in size for the fixed point, from the fit's kept design values or evaluated again; each
// gives the digits an exact solution in fractions proves.
TEST(VerifiedDigits, AreTheProvenOnesWithWeightsWideValuesAndKeptDesign) {
    std::vector<std::vector<Real>> rows;
    for (int d = 1; d <= 30; ++d) {
        const Real x = d / 3.0L;
        rows.push_back({x, 1 + x / 7 - x * x / 11 + Real(d % 3) / 13, 1 / (x + 0.25L)});
    }
    struct Case {
        const char* weights;
        FunctionForm form;
    };
    const Case cases[] = {
        {"", test::Form({"X2", "1", "X1", "X1^2"})},
        {"X3", test::Form({"X2", "1", "X1", "X1^2"})},
        // Products from about 2^200 to 2^8600: wider than the fixed point takes.
        {"", test::Form({"X2", "1", "X1", "EXP(300*X1)"})},
    };
    for (const Case& c : cases) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.weights) + " " + c.form[3] + (keep ? " kept" : ""));
            ProgramState state;
            RecordingUi ui;
            test::SetData(state.data.dataTable, rows);
            state.form.enteredForm = state.form.workingForm = c.form;
            state.form.weightText = c.weights;
            state.fit.keepDesign = keep;
            ComputeFit(state.fitContext(ui));
            const FitResult& result = state.fit.fitResult;
            ASSERT_TRUE(result.computed);
            EXPECT_EQ(state.fit.design.empty(), !keep);
            const VerifiedCoefficients v = VerifyCoefficients(state.data.dataTable, state.form,
                                                              result, true, &state.fit.design);
            ASSERT_TRUE(v.solved);
            const std::vector<cpp_rational> exact =
                ExactOfStored(state.data.dataTable, state.form, result.weights);
            for (int i = 1; i <= 3; ++i) {
                const std::string printed = FormatA(result.coefficients[std::size_t(i)]);
                EXPECT_EQ(v.digits[std::size_t(i)],
                          DigitsRight(FromDecimal(printed), exact[std::size_t(i - 1)]))
                    << i << " " << printed << " " << v.exact[std::size_t(i)];
                EXPECT_GE(
                    DigitsRight(FromDecimal(v.exact[std::size_t(i)]), exact[std::size_t(i - 1)]),
                    15);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, NistTest, ::testing::ValuesIn(floors),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zor
