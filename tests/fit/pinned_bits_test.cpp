// Complete fits whose every result is pinned to its bits: the coefficients, the five
// statistics, the condition and the statistics of zorfit --stats. Whatever makes the fit
// faster must leave all of them as they are. (The condition of the normal equations is
// Hager's estimate from the elimination; statistics_test holds it against the inverse.)
#include "fit/fit.h"
#include "fit/statistics.h"
#include "state/program_state.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zor {
namespace {

// The ten bytes of an extended value, most significant first.
std::string Bits(Real v) {
    // Real is taken here as the 80-bit x87 format, whose value fills ten bytes. Storage is usually
    // padded beyond that, and the padding is indeterminate, so copying or comparing sizeof(Real)
    // bytes could differ for equal values.
    unsigned char b[10];
    std::memcpy(b, &v, 10);
    std::string s;
    // Two digits and the terminating zero.
    char hex[3];
    // In little-endian memory the sign and exponent are in the last two of the ten bytes, so
    // counting down puts them first: 1 becomes 3fff8000000000000000.
    for (int i = 9; i >= 0; --i) {
        std::snprintf(hex, sizeof hex, "%02x", b[i]);
        s += hex;
    }
    // Comparing text is stricter than == on Real: 0 and -0 differ, and a NaN matches a NaN of the
    // same bits, which == would never accept.
    return s;
}

// Values from a fixed integer sequence, the same on every machine and library.
struct Sequence {
    std::uint64_t state;
    Real next(Real from, Real to) {
        // The unsigned product and sum wrap modulo 2^64, which is well defined, so the sequence
        // does not depend on the platform.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 24 bits, 0 to 2^24 - 1, so from can occur and to cannot. With
        // 0.5 to 3 and upper bits of 2^23 the result is 0.5 + 2.5 / 2 = 1.75. Regrouping the
        // product and quotient may round differently and so change the pinned data.
        return from + (to - from) * Real(state >> 40) / Real(1ULL << 24);
    }
};

// One fit with its expected output. bits must hold one string per term plus 13: the form of four
// terms has 4 + 6 + 7 = 17.
struct PinnedFit {
    const char* name;
    std::vector<const char*> form; // function value, then the terms
    // The range must suit the form: terms such as LN(X1) and SQRT(X1) need it to stay above 0.
    Real x1From, x1To;
    FitSolver solver;
    // The coefficients, then sum of squares, sum, mean, standard deviation, variance and
    // condition, then residual standard error, R², adjusted R², F, its p, the first
    // coefficient's standard error and p.
    std::vector<std::string> bits;
};

std::vector<std::string> Results(const PinnedFit& pin) {
    ProgramState state;
    // Each fit starts the sequence afresh, so its data do not depend on the other entries or their
    // order, and entries with the same x1 range get the same rows.
    Sequence random{42};
    std::vector<std::vector<Real>> rows;
    for (int d = 0; d < 250; ++d) {
        // Each row takes three draws in the order x1, x2, noise. An added, dropped or reordered
        // draw changes the rows and with them the pinned results.
        const Real x1 = random.next(pin.x1From, pin.x1To);
        const Real x2 = random.next(Real(0.5), Real(3));
        // The parts with x2 cannot be followed by a form in X1 alone, so such fits keep a residual
        // well beyond the noise of 0.01.
        const Real y =
            2 + x1 - x1 * x1 / 3 + std::sin(x2) * x1 + std::log(x2) + random.next(-0.01L, 0.01L);
        rows.push_back({x1, x2, y});
    }
    test::SetData(state.data.dataTable, rows);
    FunctionForm form;
    // Entry 0 is the function value, so the terms start at 1, as do the coefficients read below.
    for (std::size_t i = 0; i < pin.form.size(); ++i)
        form[i] = pin.form[i];
    state.form.enteredForm = state.form.workingForm = form;
    state.fit.solver = pin.solver;
    test::RecordingUi ui;
    const EvalError error = ComputeFit(state.fitContext(ui));
    // The ASSERT macros need a function returning void, so a failed fit is reported here and the
    // results are still collected and compared.
    EXPECT_EQ(error, 0) << pin.name;
    EXPECT_TRUE(state.fit.fitResult.computed) << pin.name;
    const FitResult& r = state.fit.fitResult;
    std::vector<std::string> bits;
    // termCount is read after the fit. A different count changes the length of the vector, so the
    // comparison fails even if the leading strings agree.
    for (int f = 1; f <= state.form.termCount; ++f)
        bits.push_back(Bits(r.coefficients[std::size_t(f)]));
    // The order of this list and the next is that of the strings in PinnedFit::bits; a new value
    // must go into the same place in each entry of the table.
    for (Real v : {r.sumSquaredErrors, r.sumErrors, r.meanError, r.standardDeviation, r.variance,
                   r.condition})
        bits.push_back(Bits(v));
    const FitStatistics s = ComputeFitStatistics(state.data.dataTable.recordCount, state.form, r);
    for (Real v : {s.residualStandardError, s.rSquared, s.adjustedRSquared, s.f, s.fP,
                   s.coefficients[1].standardError, s.coefficients[1].p})
        bits.push_back(Bits(v));
    return bits;
}

const PinnedFit pinned[] = {
    {"powers",
     {"X3",    "X1^0",  "X1",    "X1^2",  "X1^3",  "X1^4",  "X1^5",
      "X1^6",  "X1^7",  "X1^8",  "X1^9",  "X1^10", "X1^11", "X1^12",
      "X1^13", "X1^14", "X1^15", "X1^16", "X1^17", "X1^18", "X1^19"},
     -1.2L,
     1.3L,
     FitSolver::NormalEquations,
     {
         "4000a9cd9f363fb91180", "400090d69aeed3faba40", "c001e0f24c8fab810210",
         "c002aeb359816cb891e0", "4005c1787f561c30fe0a", "4004dfea7fe1320d3398",
         "c008a23151fd156a7bb8", "c005861571ff5b7c2870", "400a8f080366a84898fe",
         "c007b09048a518ce19bf", "c00b8f11a3ea69930fba", "4009b5e697da1bdb37e8",
         "400ba80e6d78892a862c", "c00a90b2adf8d2245d18", "c00ae59c158e22af5eba",
         "4009eaab26e417691e44", "4009a8de514cd370718f", "c008c05bb07cb716848e",
         "c006cec7b19fe3458506", "4005fd4f793a5ce5fe18", "400584f02be7ae993210",
         "3fd6da19860000000000", "3fcedf55872b020c49ba", "3ffe84443ef0869d4db0",
         "3ffd88ace63314263dc0", "402d9e8c2693fef69446", "3ffe899f1287e13c70bb",
         "3ffef6c1d018977961ab", "3ffef5f40eb68e628b8d", "40079981ce8c6857ff74",
         "3e0390acdd5174702205", "3ffc88dfd76fbf0222b8", "3f55b3cc537f7c8835ea",
     }},
    {"mixed",
     {"X3",        "1",       "X1",       "X2",     "X1^2",     "X1*X2",     "SIN(X1)",
      "COS(X1)",   "SIN(X2)", "COS(X2)",  "LN(X1)", "LN(X2)",   "EXP(X1)",   "EXP(-X2)",
      "X1*LN(X1)", "X2^2.5",  "SQRT(X1)", "X1/X2",  "LN(X1)^2", "SIN(2*X1)", "COS(X1)*X2"},
     0.5L,
     2,
     FitSolver::NormalEquations,
     {
         "4015de9bdcb122449e8a", "4015b2d35de8018e4393", "4002c325130abbba0000",
         "4010bb5b57824b85a920", "bffea01338fe59000000", "400ea3985c39b92b2d00",
         "c00faacff8a7e3638680", "3fff9f13d23ef662c000", "4000f092e5507e000000",
         "401488962b6db4c5f9fd", "bffefd969cba23400000", "c00a8bed719dc263b800",
         "4002fdd77e91d8f00000", "c013e8716ee9adab5c74", "bffebce1b655aae00000",
         "c016cb676e786b26413b", "bfff8ac788acf9800000", "4010d17e59a0d4c0e1a0",
         "400a9ec56fad57fc7800", "3ffae895adf84c000000", "3ffdb2adc5c93937bae9",
         "3fe1b9dfdb3100000000", "3fd9be55de676c8b4396", "3ffa99579d1ef3b54899",
         "3ff5b7b3af96558ea152", "4045b4fd88001519556d", "3ffa9f8cdef16075d48d",
         "3ffeff3421aa16da7316", "3ffeff234a49f2e5d12f", "400af27473f82e57ada3",
         "3c6b80085950cdc51540", "ffffc000000000000000", "7fffc000000000000000",
     }},
    {"start form",
     {"X3", "1", "X1", "X1^2", "X1^3"},
     -2,
     2,
     FitSolver::NormalEquations,
     {
         "4000a29bc7c71f487d90",
         "3fffd544515fcad65216",
         "bffdb881950377613622",
         "3ff9f991ff6b3475c6c0",
         "4005a7979620855c52f4",
         "3fc9b3c0000000000000",
         "3fc1b810624dd2f1a9fc",
         "3ffe94823ef3941b5e26",
         "3ffdac4db61b4439e84e",
         "4004f82f78473869332b",
         "3ffe95695cab5d822a47",
         "3ffeeeecb1b4b7a65a57",
         "3ffeeeb762b3cc9f0407",
         "40098f6bd68f7b893666",
         "3e228d6cd99beacafaf1",
         "3ffaee51210ca1fbd450",
         "3e79e6c4c20bf58587e6",
     }},
    {"qr",
     {"X3", "1", "X1", "SQR(X1)", "SIN(X2)*X1", "LN(X2)"},
     0.5L,
     2,
     FitSolver::Qr,
     {
         "3fffffef9a0e33507396",
         "3fff80690bef0278889a",
         "bffdab0ccdec507384d0",
         "3ffeffadf414eded0bef",
         "3ffeffb7a90eb983c2fc",
         "3ff886e79941c27582c5",
         "bfc9f400000000000000",
         "bfc1f9db22d0e5604189",
         "3ff7bc6e7f430138c79e",
         "3ff08ab27a9c06a3febc",
         "4004e7bd183a3bf4060a",
         "3ff7bdf6afbcc5647c59",
         "3ffefffb309d4220b58c",
         "3ffefffb1c8291932317",
         "4012cbb91648660158a4",
         "3973ba4c6560fe5ebf32",
         "3ff6cb84fde0b04cef33",
         "3ad8e4c54086da4284a0",
     }},
};

// A mismatch is reported under the name of its fit and the loop goes on, so one run shows which of
// the fits have changed.
TEST(PinnedBits, CompleteFitsKeepEveryBit) {
    for (const PinnedFit& pin : pinned)
        EXPECT_EQ(Results(pin), pin.bits) << pin.name;
}

} // namespace
} // namespace zor
