/*
 * Pins the extended-precision arithmetic behind formula evaluation: constants, powers,
 * range-checked products and quotients, named functions and their column forms. Results are held
 * against tables of values and codes, against plain restatements of the logarithm rule, or against
 * a second route to the same number, such as pairs of extended values or exact integers. A
 * single-value call returns the number and writes its code through a reference, which many tests
 * preset to -1 so that a call that writes nothing is noticed. Column forms are compared with
 * single-value calls bit for bit, so a change to one side must be matched in the other. Random
 * inputs come from fixed seeds, so a failure repeats.
 */
#include "expr/evaluator.h"
#include "expr/math_functions.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace zor;

namespace {

// The result carries the rounding of std::pow, so it serves only where the digits do not decide:
// as an operand that must end in an error, or as an expected value with a tolerance, as for
// 10^4777.
Real Ten(int exponent) {
    return std::pow(Real(10), Real(exponent));
}

struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the tables cannot capture. Operands such as
    // exp(5500) are therefore computed again inside each lambda instead of being taken from a
    // local.
    Real (*run)(EvalError&);
    // Compared only when code is 0; with any other code the result must be 0 whatever stands here.
    Real expected;
    EvalError code;
    Real tolerance; // relative; 0 means exact
};

void Check(const Case& c) {
    // -1 is none of the codes in the tables, so success too has to be written: a call that leaves
    // the code untouched fails the comparison with 0.
    EvalError error = -1;
    const Real value = c.run(error);
    EXPECT_EQ(error, c.code) << c.what;
    if (c.code != 0) {
        EXPECT_EQ(value, 0) << c.what << ": an error returns 0";
    } else if (c.tolerance == 0) {
        // Equality of values, not of bits: -0 passes for 0, while a NaN never passes.
        EXPECT_EQ(value, c.expected) << c.what;
    } else {
        // The tolerance counts twice, once scaled by the expected value and once as an absolute
        // amount. For 10^4777 at 1e-14 the scaled part allows about 1e4763; for an expected value
        // near 0 the absolute part takes over.
        EXPECT_LE(std::fabs(value - c.expected), c.tolerance * std::fabs(c.expected) + c.tolerance)
            << c.what << ": " << double(value);
    }
}

// About 92 times the extended type's epsilon of 2^-63 (1.08e-19), yet well below the rounding
// error of a double (1.1e-16), so a result that passed through a double on the way generally fails
// in Check.
constexpr Real kClose = 1e-17L;

} // namespace

// Ten bytes are compared because an x87 value occupies ten; the rest of a long double's storage is
// padding with no defined content.
TEST(MathConstants, ArePiHalfPiAndNoValueFromTheirBytes) {
    const unsigned char pi[10] = {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40};
    const unsigned char halfPi[10] = {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0xFF, 0x3F};
    const unsigned char noValue[10] = {0xD3, 0x56, 0x71, 0x7A, 0x77, 0x08, 0xE1, 0xE6, 0x69, 0x80};
    const Real p = Pi(), h = HalfPi(), n = NoValue();
    EXPECT_EQ(std::memcmp(&p, pi, 10), 0);
    EXPECT_EQ(std::memcmp(&h, halfPi, 10), 0);
    EXPECT_EQ(std::memcmp(&n, noValue, 10), 0);
    // NoValue is an ordinary finite number, not a NaN: it equals itself, and std::isnan does not
    // find it.
    EXPECT_EQ(std::fpclassify(n), FP_NORMAL);
    // The division is done in extended precision before the cast. Either operand alone lies far
    // below the smallest double and would become 0.
    EXPECT_NEAR(double(n / -1.23e-4900L), 1.0, 1e-15);
    // Exact equality is fair here, since doubling changes only the exponent and rounds nothing.
    EXPECT_EQ(h * 2, p);
    // The x87 extended type, not a double in disguise.
    EXPECT_EQ(std::numeric_limits<Real>::digits, 64);
}

TEST(Power, FollowsItsChecksInOrder) {
    // The order shows where two rules meet. A zero base wins over the exponent, so 0^0 and 0^-1
    // are both 0 without an error. A negative base with |y| < 1 gives 1 before wholeness is looked
    // at, so (-8)^-0.5 is 1 but (-8)^1.5 is 2. The range is judged on y ln|x|: 4777 ln 10 is
    // 10999.4 and passes, 4800 ln 10 is 11052.4 and gives 3.
    const Case cases[] = {
        {"0^-1", [](EvalError& e) { return Power(0, -1, e); }, 0, 0, 0},
        {"0^0", [](EvalError& e) { return Power(0, 0, e); }, 0, 0, 0},
        {"5^0", [](EvalError& e) { return Power(5, 0, e); }, 1, 0, 0},
        {"(-5)^0", [](EvalError& e) { return Power(-5, 0, e); }, 1, 0, 0},
        {"(-8)^(1/3)", [](EvalError& e) { return Power(-8, 1 / Real(3), e); }, 0, 1, 0},
        {"(-8)^-0.5", [](EvalError& e) { return Power(-8, -0.5L, e); }, 0, 1, 0},
        {"(-8)^1", [](EvalError& e) { return Power(-8, 1, e); }, -8, 0, 0},
        {"(-8)^1.5", [](EvalError& e) { return Power(-8, 1.5L, e); }, 0, 2, 0},
        {"(-8)^3", [](EvalError& e) { return Power(-8, 3, e); }, -512, 0, kClose},
        {"(-2)^2", [](EvalError& e) { return Power(-2, 2, e); }, 4, 0, kClose},
        {"(-2)^-2", [](EvalError& e) { return Power(-2, -2, e); }, 0.25L, 0, kClose},
        {"2^10", [](EvalError& e) { return Power(2, 10, e); }, 1024, 0, kClose},
        {"4^0.5", [](EvalError& e) { return Power(4, 0.5L, e); }, 2, 0, kClose},
        {"10^4800", [](EvalError& e) { return Power(10, 4800, e); }, 0, 3, 0},
        {"10^-4800", [](EvalError& e) { return Power(10, -4800, e); }, 0, 3, 0},
        {"(-10)^4800", [](EvalError& e) { return Power(-10, 4800, e); }, 0, 3, 0},
        {"10^4777", [](EvalError& e) { return Power(10, 4777, e); }, Ten(4777), 0, 1e-14L},
        {"NaN^2", [](EvalError& e) { return Power(std::nanl(""), 2, e); }, 0, 4, 0},
        // Wholeness on the full value: 2^40 + 1 is odd, 2^70 even.
        {"(-1)^(2^40+1)", [](EvalError& e) { return Power(-1, std::ldexp(1.0L, 40) + 1, e); }, -1,
         0, 0},
        {"(-1)^2^70", [](EvalError& e) { return Power(-1, std::ldexp(1.0L, 70), e); }, 1, 0, 0},
    };
    for (const auto& c : cases)
        Check(c);
}

// The bound bites before the type overflows: the largest extended value has a logarithm near
// 11356, so e^11000.1 could still be stored and is refused all the same.
TEST(CheckedMultiplyAndDivide, DecideTheRangeByTheLogarithmBound) {
    // Operands whose logarithms add up just inside and just outside ±11000.
    const Real a = std::exp(5500.0L);
    const Real inside = std::exp(5499.9L), outside = std::exp(5500.1L);
    // Expected values built from the same exp calls as the lambda are compared exactly; those
    // built from reciprocals round once more and need 1e-15. Zero operands must be settled before
    // any logarithm, since ln 0 is minus infinity and would look out of range. For division the
    // zero divisor comes first, so 0/0 is 13 while 0/huge is a plain 0.
    const Case cases[] = {
        {"ln 10999.9",
         [](EvalError& e) { return CheckedMultiply(std::exp(5500.0L), std::exp(5499.9L), e); },
         a * inside, 0, 0},
        {"ln 11000.1",
         [](EvalError& e) { return CheckedMultiply(std::exp(5500.0L), std::exp(5500.1L), e); }, 0,
         12, 0},
        {"ln -10999.9",
         [](EvalError& e) { return CheckedMultiply(-std::exp(-5500.0L), std::exp(-5499.9L), e); },
         -(1 / a) * (1 / inside), 0, 1e-15L},
        {"ln -11000.1",
         [](EvalError& e) { return CheckedMultiply(std::exp(-5500.0L), -std::exp(-5500.1L), e); },
         0, 12, 0},
        {"0 * huge", [](EvalError& e) { return CheckedMultiply(0, std::exp(11300.0L), e); }, 0, 0,
         0},
        {"huge * 0", [](EvalError& e) { return CheckedMultiply(std::exp(11300.0L), 0, e); }, 0, 0,
         0},
        {"10^4000 * 10^1000", [](EvalError& e) { return CheckedMultiply(Ten(4000), Ten(1000), e); },
         0, 12, 0},
        {"-3 * 4", [](EvalError& e) { return CheckedMultiply(-3, 4, e); }, -12, 0, 0},
        {"div ln 10999.9",
         [](EvalError& e) { return CheckedDivide(std::exp(5500.0L), std::exp(-5499.9L), e); },
         a / (1 / inside), 0, 1e-15L},
        {"div ln 11000.1",
         [](EvalError& e) { return CheckedDivide(std::exp(5500.0L), std::exp(-5500.1L), e); }, 0,
         14, 0},
        {"div ln -11000.1",
         [](EvalError& e) { return CheckedDivide(std::exp(-5500.0L), std::exp(5500.1L), e); }, 0,
         14, 0},
        {"10^-3000 / 10^3000", [](EvalError& e) { return CheckedDivide(Ten(-3000), Ten(3000), e); },
         0, 14, 0},
        {"1/0", [](EvalError& e) { return CheckedDivide(1, 0, e); }, 0, 13, 0},
        {"0/0", [](EvalError& e) { return CheckedDivide(0, 0, e); }, 0, 13, 0},
        {"0/huge", [](EvalError& e) { return CheckedDivide(0, std::exp(11300.0L), e); }, 0, 0, 0},
        {"7/-2", [](EvalError& e) { return CheckedDivide(7, -2, e); }, -3.5L, 0, 0},
    };
    (void)outside;
    for (const auto& c : cases)
        Check(c);
}

TEST(ApplyFunction, ChecksEachArgumentAsTabled) {
    // Holds the argument itself instead of a function to run, because each row goes through the
    // one call that takes a name.
    struct F {
        const char* name;
        Real x;
        Real expected;
        EvalError code;
        Real tolerance;
    };
    const Real pi = Pi();
    // The edges differ by function and are easy to shift by mistake. EXP accepts exactly ±11000
    // and refuses the next value outwards. ARCSIN and ARCCOS accept ±1, while ARTANH at ±1, ARCOTH
    // at 1 and ARCOSH at 1 are errors. TANH beyond 11000 is an error although the true value is
    // practically 1. A NaN gives 4 in SQRT but the function's own range code in EXP, SINH, COSH,
    // TANH and COTH.
    const F cases[] = {
        {"SQRT", 4, 2, 0, kClose},
        {"SQRT", -4, 0, 1, 0},
        {"SQRT", 0, 0, 0, 0},
        {"SQRT", -0.0L, 0, 0, 0},
        {"SQRT", 1e-4940L, std::sqrt(1e-4940L), 0, 0},
        {"SQRT", 1e4900L, std::sqrt(1e4900L), 0, 0},
        {"SQRT", std::numeric_limits<Real>::infinity(), 0, 3, 0},
        {"SQRT", std::numeric_limits<Real>::quiet_NaN(), 0, 4, 0},
        {"SQR", 3, 9, 0, kClose},
        {"SQR", -3, 9, 0, kClose},
        {"SQR", Ten(-2400), 0, 3, 0},
        {"SIN", pi / 6, 0.5L, 0, kClose},
        {"COS", 0, 1, 0, 0},
        {"TAN", 0, 0, 0, 0},
        {"TAN", pi, 0, 6, 0},
        {"TAN", HalfPi(), 0, 6, 0},
        {"TAN", -pi, 0, 6, 0},
        {"TAN", pi / 4, 1, 0, kClose},
        {"COT", 0, 0, 7, 0},
        {"COT", pi, 0, 7, 0},
        {"COT", HalfPi(), 0, 0, kClose},
        {"COT", pi / 4, 1, 0, kClose},
        // Below the normal range the quotient is infinite: never a value.
        {"COT", std::ldexp(Real(1), -16400), 0, 7, 0},
        {"COT", -std::ldexp(Real(1), -16440), 0, 7, 0},
        {"EXP", 11000, std::exp(11000.0L), 0, 0},
        {"EXP", -11000, std::exp(-11000.0L), 0, 0},
        {"EXP", 11000.5L, 0, 11, 0},
        {"EXP", -11000.5L, 0, 11, 0},
        {"EXP", std::nextafter(11000.0L, 12000.0L), 0, 11, 0},
        {"EXP", std::nextafter(-11000.0L, 0.0L), std::exp(std::nextafter(-11000.0L, 0.0L)), 0, 0},
        {"EXP", std::numeric_limits<Real>::quiet_NaN(), 0, 11, 0},
        {"EXP", -std::numeric_limits<Real>::infinity(), 0, 11, 0},
        {"LN", 0, 0, 5, 0},
        {"LN", -1, 0, 5, 0},
        {"LN", 1, 0, 0, 0},
        {"LOG", -1, 0, 10, 0},
        {"LOG", 0, 0, 10, 0},
        {"LOG", 100, 2, 0, kClose},
        {"ARCSIN", 1, HalfPi(), 0, 0},
        {"ARCSIN", -1, -HalfPi(), 0, 0},
        {"ARCSIN", -0.5L, -pi / 6, 0, kClose},
        {"ARCSIN", 1.0001L, 0, 8, 0},
        {"ARCSIN", -1.0001L, 0, 8, 0},
        {"ARCCOS", -1, pi, 0, 0},
        {"ARCCOS", 1, 0, 0, 0},
        {"ARCCOS", 0.5L, pi / 3, 0, kClose},
        {"ARCCOS", 2, 0, 9, 0},
        {"ARCTAN", 1, pi / 4, 0, kClose},
        {"ARCCOT", 1, pi / 4, 0, kClose},
        {"ARCCOT", 0, HalfPi(), 0, 0},
        {"SINH", 1, (std::exp(1.0L) - std::exp(-1.0L)) / 2, 0, 0},
        {"SINH", 11000.5L, 0, 15, 0},
        {"COSH", -11000.5L, 0, 16, 0},
        {"COSH", 0, 1, 0, 0},
        {"COSH", std::numeric_limits<Real>::quiet_NaN(), 0, 16, 0},
        {"TANH", std::numeric_limits<Real>::quiet_NaN(), 0, 17, 0},
        {"COTH", -std::numeric_limits<Real>::quiet_NaN(), 0, 18, 0},
        {"SINH", -std::numeric_limits<Real>::infinity(), 0, 15, 0},
        {"TANH", 11000.5L, 0, 17, 0},
        {"TANH", 0, 0, 0, 0},
        {"TANH", 1, std::tanh(1.0L), 0, kClose},
        {"COTH", 0, 0, 13, 0},
        {"COTH", 11000.5L, 0, 18, 0},
        {"COTH", 1, 1 / std::tanh(1.0L), 0, kClose},
        {"ARSINH", 1, std::asinh(1.0L), 0, kClose},
        {"ARSINH", -1e10L, 0, 19, 0}, // sqrt(x*x+1)+x cancels to 0
        {"ARSINH", 1e3000L, std::log(2.0L) + std::log(1e3000L), 0, kClose},
        {"ARSINH", -1e3000L, 0, 19, 0},
        {"ARCOSH", 1, 0, 20, 0},
        {"ARCOSH", -2, 0, 20, 0},
        {"ARCOSH", 0.5L, 0, 20, 0},
        {"ARCOSH", 2, std::acosh(2.0L), 0, kClose},
        {"ARCOSH", 1e3000L, std::log(2.0L) + std::log(1e3000L), 0, kClose},
        {"ARCOSH", -1e3000L, 0, 20, 0},
        {"ARTANH", 1, 0, 21, 0},
        {"ARTANH", -1, 0, 21, 0},
        {"ARTANH", 0.5L, std::atanh(0.5L), 0, kClose},
        {"ARTANH", 2, 0, 21, 0},
        {"ARCOTH", 0.5L, 0, 22, 0},
        {"ARCOTH", 1, 0, 22, 0},
        {"ARCOTH", 2, std::atanh(0.5L), 0, kClose},
    };
    for (const auto& c : cases) {
        EvalError error = -1;
        const Real value = ApplyFunction(std::string_view(c.name), c.x, error);
        EXPECT_EQ(error, c.code) << c.name << "(" << double(c.x) << ")";
        if (c.code != 0) {
            EXPECT_EQ(value, 0) << c.name;
        } else if (c.tolerance == 0) {
            EXPECT_EQ(value, c.expected) << c.name << "(" << double(c.x) << ")";
        } else {
            // The tolerance in the table only selects this branch; its size is not used. The
            // comparison is made in double, so expected values here must fit one: ARSINH(1e3000)
            // is about 6908.4. The fixed 1e-18 is for COT at HalfPi(), where 0 is expected and the
            // rounded half pi leaves a tiny remainder.
            EXPECT_NEAR(double(value), double(c.expected),
                        1e-15 * std::fabs(double(c.expected)) + 1e-18)
                << c.name << "(" << double(c.x) << ")";
        }
    }
}

// Unlike ==, this tells -0 from 0 and lets a NaN match an identical NaN. Only the ten value bytes
// count, since the padding after them may differ between equal values.
bool SameValue(Real a, Real b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// A column of each function, and SIN with COS from one reduction, give at every value the bits
// and code of ApplyFunction there: over the domains' edges, multiples of pi/2 near which the
// reduction loses most, large, tiny and denormal arguments, infinities and NaNs.
TEST(ApplyFunction, ColumnsGiveTheBitsAndCodesOfSingleValues) {
    std::mt19937_64 random(11);
    std::vector<Real> x = {0,
                           -0.0L,
                           1,
                           -1,
                           0.5L,
                           -0.5L,
                           2,
                           1e-4940L,
                           -1e-4945L,
                           1e4000L,
                           -1e4000L,
                           11000.5L,
                           -11000.5L,
                           1e10L,
                           -1e10L,
                           1e300L,
                           std::numeric_limits<Real>::infinity(),
                           -std::numeric_limits<Real>::infinity(),
                           std::numeric_limits<Real>::quiet_NaN()};
    // Both neighbours matter because a rounded multiple of pi/2 is never the true one, and one
    // unit in the last place changes the reduced argument greatly. At k = 0 the last line adds the
    // smallest denormal, the value next to 0.
    for (int k = -40; k <= 40; ++k) {
        x.push_back(k * HalfPi());
        x.push_back(std::nextafter(k * HalfPi(), Real(0)));
        x.push_back(std::nextafter(k * Pi(), Real(1e30)));
    }
    for (int i = 0; i < 3000; ++i) {
        // Setting the top bit gives a full 64-bit significand, which converts without rounding.
        // The scale runs from -127 to 32, so magnitudes lie between 2^-64 and 2^96.
        const Real v = std::ldexp(Real(random() | (1ULL << 63)), int(random() % 160) - 127);
        x.push_back(i % 2 ? v : -v);
        // Values from 0.5 up to 1.5 fall on both sides of 1, where the domains of ARCSIN, ARCCOS,
        // ARTANH, ARCOSH and ARCOTH begin or end.
        x.push_back(Real(0.5) + Real(random() % 100000) / 100000);
    }
    const int n = int(x.size());
    std::vector<Real> out(x.size()), cosines(x.size());
    std::vector<EvalError> codes(x.size()), cosineCodes(x.size());
    // Holds one filled column against single calls and works out anew whether any point failed.
    // The flag a column call returns must be true exactly when at least one code is not 0.
    const auto expectSingle = [&](Function f, const std::vector<Real>& values,
                                  const std::vector<EvalError>& got, bool fails) {
        bool anyFails = false;
        for (int i = 0; i < n; ++i) {
            EvalError error = -1;
            const Real single = ApplyFunction(f, x[std::size_t(i)], error);
            anyFails = anyFails || error != 0;
            ASSERT_EQ(got[std::size_t(i)], error) << int(f) << " at " << double(x[std::size_t(i)]);
            ASSERT_TRUE(SameValue(values[std::size_t(i)], single))
                << int(f) << " at " << double(x[std::size_t(i)]);
        }
        EXPECT_EQ(fails, anyFails) << int(f);
    };
    for (int f = 0; f < FunctionCount; ++f) {
        const bool fails = ApplyFunctionColumn(Function(f), x.data(), n, out.data(), codes.data());
        expectSingle(Function(f), out, codes, fails);
        // An ASSERT inside the lambda leaves only the lambda. Without this check the loop would go
        // on and report the same kind of failure for each further function.
        if (HasFatalFailure()) return;
    }
    // One flag comes back for two columns and is compared with each of them, so SIN and COS must
    // also agree on whether any point fails.
    const bool fails = SineAndCosineColumns(x.data(), n, out.data(), cosines.data(), codes.data(),
                                            cosineCodes.data());
    expectSingle(Function::Sin, out, codes, fails);
    expectSingle(Function::Cos, cosines, cosineCodes, fails);
}

TEST(ApplyFunction, ComparesWholeNamesAndRefusesUnknownOnes) {
    Function f{};
    EXPECT_TRUE(FindFunction("SQRT", f));
    EXPECT_EQ(f, Function::Sqrt);
    EXPECT_TRUE(FindFunction("ARCOTH", f));
    EXPECT_EQ(f, Function::Arcoth);
    // Covers an empty name, beginnings of real names (SQ, ARC), a real name with something after
    // it (SIN2), lower case, and words a formula may contain that are no functions.
    for (const char* name : {"", "SQ", "SIN2", "sin", "ARC", "X1", "R1", "PI"}) {
        // Preset to 0 here, unlike elsewhere, because an error is expected and has to be written.
        EvalError error = 0;
        EXPECT_FALSE(FindFunction(name, f)) << name;
        EXPECT_EQ(ApplyFunction(std::string_view(name), 1, error), 0) << name;
        EXPECT_EQ(error, kSyntaxError) << name;
    }
}

// The logarithm rule as written, to check the shortcut that skips the logarithms.
namespace {
// Zero is answered first, since ln 0 would make the sum infinite. A NaN operand makes the sum NaN,
// both comparisons are then false, and the code is 0: only a proven excess is an error.
EvalError MultiplyByLogRule(Real x, Real y) {
    if (x == 0 || y == 0) return 0;
    const Real s = std::log(std::fabs(x)) + std::log(std::fabs(y));
    return s > 11000 || s < -11000 ? 12 : 0;
}
// The divisor is tested before the numerator, which makes 0/0 a 13. Infinity over infinity gives a
// NaN difference and so code 0, with a NaN quotient that callers must expect.
EvalError DivideByLogRule(Real x, Real y) {
    if (y == 0) return 13;
    if (x == 0) return 0;
    const Real d = std::log(std::fabs(x)) - std::log(std::fabs(y));
    return d > 11000 || d < -11000 ? 14 : 0;
}
} // namespace

namespace {
// Operands at the ends of the range and beyond it.
std::vector<Real> SpecialValues() {
    using limits = std::numeric_limits<Real>;
    // Zeros are not included; a test that wants them adds them itself.
    return {1,
            -1,
            limits::infinity(),
            -limits::infinity(),
            limits::quiet_NaN(),
            limits::denorm_min(),
            limits::min(),
            limits::max()};
}
} // namespace

TEST(CheckedMultiplyAndDivide, DecideAsTheLogarithmRuleEverywhere) {
    std::vector<Real> values = SpecialValues();
    values.insert(values.begin(), {0, -0.0L});
    // Exponents around every boundary the shortcut and the rule draw, with varied mantissas.
    for (int e = -16400; e <= 16400; e += 1) {
        // The bound of 11000 corresponds to 11000 / ln 2, about 15869.6 binary places. One operand
        // alone reaches it near 15868, two of equal size near 7934 each. Above 16300 the values
        // run into infinities on one side and denormals on the other; the multiples of 997 sample
        // the space between.
        const bool near = std::abs(std::abs(e) - 7934) < 40 || std::abs(std::abs(e) - 15868) < 40 ||
                          std::abs(e) > 16300 || e % 997 == 0;
        if (!near) continue;
        // The mantissa can decide the outcome. Two operands at exponent 7934 with mantissa 1 have
        // a logarithm sum of 15868 ln 2 = 10998.9 and pass; with mantissas near 2 it is close to
        // 15870 ln 2 = 11000.2 and gives 12. Odd exponents get a positive sign, even ones a
        // negative.
        for (Real m : {1.0L, 1.4142135623730950488L, 1.999999999L})
            values.push_back(std::ldexp(e % 2 ? m : -m, e));
    }
    for (Real x : values) {
        for (Real y : values) {
            EvalError error = 0;
            const Real product = CheckedMultiply(x, y, error);
            ASSERT_EQ(error, MultiplyByLogRule(x, y)) << double(x) << " * " << double(y);
            // NaN results are left out because NaN never equals itself; their code has already
            // been compared.
            if (error == 0 && !std::isnan(product)) {
                // The expected 0 is written out for a zero operand, since x * y would be NaN for 0
                // times infinity.
                ASSERT_EQ(product, x == 0 || y == 0 ? 0 : x * y);
            }
            const Real quotient = CheckedDivide(x, y, error);
            ASSERT_EQ(error, DivideByLogRule(x, y)) << double(x) << " / " << double(y);
            if (error == 0 && !std::isnan(quotient)) {
                ASSERT_EQ(quotient, x == 0 ? 0 : x / y);
            }
        }
    }
}

namespace {
// The code of x^y as the logarithm rule gives it, step by step.
EvalError PowerByLogRule(Real x, Real y) {
    // Truncation works at any size. A conversion to an integer type would overflow for exponents
    // such as 1e30, and infinity counts as whole here.
    const auto whole = [](Real v) { return std::trunc(v) == v; };
    if (x == 0 || y == 0) return 0;
    // This has to come before the wholeness test: (-8)^0.5 would otherwise be 2 instead of 1.
    if (x < 0 && std::fabs(y) < 1) return 1;
    if (y == 1) return 0;
    if (x < 0 && !whole(y)) return 2;
    // Both comparisons are false only for a NaN, as zero has already returned. NaN^1 never gets
    // here, because an exponent of 1 returns earlier.
    if (!(x < 0) && !(x > 0)) return 4;
    // For a base of 1 and an infinite exponent this is infinity times 0, a NaN, which exceeds
    // neither bound and yields code 0.
    const Real p = y * std::log(std::fabs(x));
    return p > 11000 || p < -11000 ? 3 : 0;
}
} // namespace

TEST(Power, DecidesAsTheLogarithmRuleEverywhere) {
    std::vector<Real> bases = SpecialValues();
    // The logarithm of this base is about 2^-63, so only huge exponents matter: to the power 2^64
    // it gives y ln x = 2 and passes, to the power 1e30 about 1e11 and fails.
    bases.push_back(1 + std::numeric_limits<Real>::epsilon());
    for (int e = -16400; e <= 16400; e += 7)
        for (Real m : {1.0L, 1.4142135623730950488L, 1.999999999L})
            bases.push_back(std::ldexp(e % 2 ? m : -m, e));
    std::vector<Real> exponents = {
        2,     3,     -1,    -2,    0.5L,     -0.5L,
        1.5L,  -7,    1000,  1e30L, -1e30L,   std::ldexp(1.0L, 64),
        0.25L, 2.75L, -3.5L, 1e-3L, 4777.25L, std::numeric_limits<Real>::infinity()};
    // Exponents that put |y| * (|e| + 1) on both sides of the shortcut's bound for many bases.
    for (int k = 1; k <= 16; ++k) {
        exponents.push_back(Real(15866) / k);
        exponents.push_back(-Real(15869) / k);
        // Rounded down to whole numbers so that negative bases pass the wholeness check and reach
        // the range decision: for k = 4, 3967.5 becomes 3967.
        exponents.push_back(std::floor(Real(15870) / k));
    }
    for (Real x : bases) {
        for (Real y : exponents) {
            EvalError error = -1;
            const Real value = Power(x, y, error);
            ASSERT_EQ(error, PowerByLogRule(x, y)) << double(x) << " ^ " << double(y);
            // y = 2 halves to 1, whole, so the result is positive; y = 3 halves to 1.5, so it is
            // negative. Results that are not finite, as an infinite base or exponent can give, are
            // not judged.
            if (error == 0 && x < 0 && std::isfinite(value)) {
                // The sign rule: positive exactly when y / 2 is whole.
                EXPECT_EQ(value > 0, std::trunc(y / 2) == y / 2) << double(x) << " ^ " << double(y);
            }
        }
    }
}

// Whole exponents come out correctly rounded, where e^(y ln x) loses digits in proportion to
// y ln x; other exponents stay within a few units in the last place even for large y ln x.
TEST(Power, KeepsEveryDigitItCan) {
    EvalError e = 0;
    // Exactly representable powers are exact.
    EXPECT_EQ(Power(3, 40, e), 12157665459056928801.0L);
    // 3^39 is below 2^62, so it fits a 64-bit significand and nothing may be lost; the same holds
    // for 3^40, which is below 2^64.
    EXPECT_EQ(Power(-3, 39, e), -4052555153018976267.0L);
    // 10^27 is 5^27 times a power of two, and 5^27 is below 2^63. It is the last power of ten held
    // exactly, as 5^28 already needs more than 64 bits.
    EXPECT_EQ(Power(10, 27, e), 1e27L);
    EXPECT_EQ(Power(0.5L, 15000, e), std::ldexp(1.0L, -15000));
    EXPECT_EQ(Power(-2, -3, e), -0.125L);
    const Real x = 1 + std::ldexp(1.0L, -20);
    // The lowest term, 2^-60, still lies above the last place 2^-63 of a value near 1, so the cube
    // is exact and the sum on this line rounds nothing.
    EXPECT_EQ(Power(x, 3, e),
              1 + 3 * std::ldexp(1.0L, -20) + 3 * std::ldexp(1.0L, -40) + std::ldexp(1.0L, -60));
    // Correctly rounded ones: the decimal literal is the nearest extended value.
    EXPECT_EQ(Power(10, -27, e), 1e-27L);
    EXPECT_EQ(Power(10, 4777, e), 1e4777L);
    EXPECT_EQ(Power(10, -4700, e), 1e-4700L);
    // Powers of inexact bases against their correctly rounded values (from exact arithmetic).
    const struct {
        Real x;
        Real y;
        Real rounded;
    } powers[] = {
        {1.1L, 7, 0xf96f8fdad3f68cbcp-63L},
        {1.1L, 100, 0xd752730935dac18cp-50L},
        {1.1L, -13, 0x944ee3bb9205bfd1p-65L},
        {0.3L, 50, 0x8e31c0aa64e7e718p-150L},
        {0.3L, -40, 0xb25b623b5b1cfc36p+6L},
        {123.456L, 9, 0xb8e8ec1ece1b0967p-1L},
        {123.456L, -300, 0xc8072062ad5e878bp-2148L},
        {-2.7182818284590452354L, 11, -0xe9e22447727bf9fcp-48L},
        {-2.7182818284590452354L, -101, -0x9c42741c575342abp-209L},
    };
    for (const auto& p : powers) {
        // Compared without tolerance: for whole exponents, being off by one unit in the last place
        // is a failure.
        EXPECT_EQ(Power(p.x, p.y, e), p.rounded) << double(p.x) << " ^ " << double(p.y);
        EXPECT_EQ(e, 0);
    }
    // Other exponents within a few units in the last place of the correctly rounded value,
    // also where y ln x is in the thousands (e^(y ln x) is off by thousands of units there).
    const struct {
        Real x;
        Real y;
        Real rounded;
    } others[] = {
        {3, -9000.25L, 0xf5c8f3c6f14de5dbp-14329L},
        {1.1L, 10000.7L, 0x8c36de2bc750daecp+1312L},
        {1e-3000L, 1.5L, 0xa02eba538ac25a32p-15012L},
        {7.25L, -0.3L, 0x8d4c80123997f150p-64L},
        {0.3L, 1234.5678L, 0xc1c55656b2c5e0bfp-2208L},
        {123456.789L, 1 / 3.0L, 0xc72c6d5bed404173p-58L},
    };
    for (const auto& p : others) {
        int exponent = 0;
        std::frexp(p.rounded, &exponent);
        // frexp gives a fraction in [0.5, 1), so the last of 64 bits weighs 2^(exponent - 64). For
        // 1.0 the exponent is 1 and the unit 2^-63.
        const Real ulp = std::ldexp(1.0L, exponent - 64);
        EXPECT_LE(std::fabs(Power(p.x, p.y, e) - p.rounded), 3 * ulp)
            << double(p.x) << " ^ " << double(p.y);
        EXPECT_EQ(e, 0);
    }
    EXPECT_EQ(Power(2, 0.5L, e), std::sqrt(2.0L));
    EXPECT_EQ(ApplyFunction(Function::Sqrt, 1e-4000L, e), 1e-2000L);
    EXPECT_EQ(ApplyFunction(Function::Sqr, 1.1L, e), 1.1L * 1.1L);
}

// Every bit of a grid of powers, pinned by a hash of the values and codes: whatever makes
// powers faster must give exactly these.
TEST(Power, KeepsTheBitsOfAGridOfPowers) {
    // The negative bases make codes part of the grid too: with the fractional exponents they give
    // 1 or 2, and those are hashed like values.
    std::vector<Real> bases = {0.5L, 1.5L, 3, -2.75L, 1e-300L, 12345.678L, -1e40L, 7.25e-9L};
    for (int i = 1; i <= 40; ++i)
        bases.push_back(Real(0.5) + Real(i) * 0.0373L + Real(i % 3) * 1e-12L);
    bases.push_back(1 + std::ldexp(1.0L, -32));
    bases.push_back(1 - std::ldexp(1.0L, -40));
    std::vector<Real> exponents;
    for (int k = -40; k <= 300; ++k)
        exponents.push_back(k);
    for (Real y : {511.0L, 512.0L, 1000.0L, 4097.0L, 65537.0L, 1e6L, 2.5L, -0.5L, 0.5L, 1 / 3.0L,
                   19.75L, -7.125L, 1234.5678L})
        exponents.push_back(y);
    std::uint64_t hash = 14695981039346656037ULL;
    // Each byte is mixed in by xor and then a multiplication, so the result depends on order.
    // Adding, removing or reordering a base or an exponent changes the final number even if no
    // power changes.
    const auto mix = [&hash](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            hash ^= static_cast<const unsigned char*>(p)[i];
            hash *= 1099511628211ULL;
        }
    };
    for (Real x : bases)
        for (Real y : exponents) {
            EvalError error = -1;
            const Real v = Power(x, y, error);
            // Ten bytes only: hashing the padding as well would make the number vary from run to
            // run.
            mix(&v, 10);
            mix(&error, sizeof error);
        }
    // One number stands for 50 bases times 354 exponents, 17700 results. A mismatch shows that
    // some bit changed but not where, so finding it takes a comparison of the single values.
    EXPECT_EQ(hash, 7126081247335707313ULL);
}

bool SameBits(Real a, Real b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// Positive whole powers from the integer significands give what the pairs of extended values
// give: for random bases and exponents, for bases of few bits whose powers are exact or
// fall exactly halfway between two extended values, and next to such bases.
TEST(Power, WholePowersFromIntegersEqualThoseByPairs) {
    std::mt19937_64 random(3);
    std::vector<Real> bases;
    // Magnitudes lie between 2^-100 and 2^100, with all 64 bits of the significand in play.
    for (int i = 0; i < 4000; ++i)
        bases.push_back(std::ldexp(Real(random() | (1ULL << 63)), int(random() % 200) - 163));
    for (int i = 0; i < 4000; ++i) {
        // 22 odd bits: the cube has 64 to 66 bits, 65 of them halfway between two values.
        const Real few = Real((random() % (1u << 21)) | (1u << 21) | 1);
        // The base itself gives exact powers or ties; its two neighbours have long significands
        // and cubes just below or above, where a wrong rounding decision would show.
        bases.push_back(few);
        bases.push_back(std::nextafter(few, Real(0)));
        bases.push_back(std::nextafter(few, Real(1e9)));
    }
    bases.push_back(1 + std::ldexp(1.0L, -32)); // its square lies halfway
    for (Real m : bases)
        for (int k : {2, 3, 4, 5, 7, 11, 19, 20, 33, 100, 255, 256, 1001, 65535}) {
            EvalError error = 0;
            const Real a = Power(m, Real(k), error);
            // Out-of-range powers are skipped, because the pairs report no code to compare. A base
            // near 2^99 to the power 255 has about 25000 binary places, far over the limit.
            if (error != 0) continue;
            ASSERT_TRUE(SameBits(a, detail::PowerOfMagnitudeByPairs(m, k)))
                << double(m) << " ^ " << k;
        }
    // One base to the powers 2, 3, 4, ... in turn, as a fit raises a record's value: each power
    // is formed from the one before.
    for (std::size_t b = 0; b < 2000; ++b)
        for (int k = 2; k <= 40; ++k) {
            EvalError error = 0;
            // The exponent must stay the inner loop. With the loops exchanged the base would
            // change at each call, and no power would follow the one before it.
            const Real a = Power(bases[b], Real(k), error);
            if (error != 0) continue;
            ASSERT_TRUE(SameBits(a, detail::PowerOfMagnitudeByPairs(bases[b], k)))
                << double(bases[b]) << " ^ " << k;
        }
}

// Every kind of exponent by the integers where they apply and by the pairs otherwise.
TEST(Power, OfMagnitudeEqualsThePairsForEveryExponent) {
    std::mt19937_64 random(5);
    for (int round = 0; round < 20000; ++round) {
        const Real m = Real(0.3) + Real(random() % 100000) / 37000;
        // Usually below 40, every seventh round up to 699. With bases from 0.3 to about 3, |y ln
        // x| stays under 850, so calling the detail functions directly, without a range check, is
        // within their range.
        Real y = Real(random() % (round % 7 == 0 ? 700 : 40));
        // Eighths are exact in binary, so one draw in eight leaves the exponent whole and the
        // others give it a true fraction.
        if (round % 5 == 0) y += Real(random() % 8) / 8;
        if (round % 3 == 0) y = -y;
        if (y == 0) continue;
        ASSERT_TRUE(SameBits(detail::PowerOfMagnitude(m, y), detail::PowerOfMagnitudeByPairs(m, y)))
            << double(m) << " ^ " << double(y);
    }
}

// The bound the integer way relies on: the pair of WholePower lies within k 2^-124 of the
// exact power, measured against exact integers for random bases and exponents up to 300.
TEST(Power, PairsOfWholePowersStayWithinTheirBound) {
    using boost::multiprecision::cpp_int;
    std::mt19937_64 random(9);
    // Splits a value into an integer significand and the exponent of its last bit, so that |v| is
    // the significand times 2 to the returned number. For 1 that is 2^63 and -63. The first eight
    // bytes hold the significand; the sign is not in them.
    const auto bits = [](Real v, std::uint64_t& significand) {
        std::memcpy(&significand, &v, 8);
        return detail::BinaryExponent(v) - 63;
    };
    for (int round = 0; round < 3000; ++round) {
        const Real m = std::ldexp(Real(random() | (1ULL << 63)), -63 + int(random() % 7) - 3);
        const int k = 2 + int(random() % 299);
        Real hi = 0, lo = 0;
        detail::WholePowerPair(m, std::uint64_t(k), hi, lo);
        std::uint64_t sm = 0, sh = 0, sl = 0;
        const int em = bits(m, sm), eh = bits(hi, sh);
        // A zero has no binary exponent. Its significand stays 0, and borrowing the exponent of hi
        // keeps it from affecting the minimum below.
        const int el = lo == 0 ? eh : bits(std::fabs(lo), sl);
        // The smallest of the three exponents becomes the common unit. The shifts that follow are
        // then never negative, and both sides are whole numbers without rounding.
        const int low = std::min({k * em, eh, el});
        cpp_int power = 1;
        for (int i = 0; i < k; ++i)
            power *= sm;
        power <<= k * em - low;
        cpp_int pair = cpp_int(sh) << (eh - low);
        const cpp_int rest = cpp_int(sl) << (el - low);
        // The low part may be negative, when hi was rounded up. Its magnitude was taken above, so
        // the sign has to be applied here.
        if (lo < 0)
            pair -= rest;
        else
            pair += rest;
        const cpp_int difference = cpp_int(pair > power ? pair - power : power - pair);
        // The bound |pair - power| <= k 2^-124 power, multiplied by 2^124 so that it is checked in
        // integers without a division.
        ASSERT_LE(difference << 124, power * k) << double(m) << " ^ " << k;
    }
}

// Powers with a fraction a column at a time give Power's bits at every base: exponents of
// either sign, below one and large, bases of every binary exponent the range rule lets
// through without logarithms (so 2^(e f) splits at many integers), in pieces and across them.
TEST(Power, FractionalPowersByTheColumnEqualPower) {
    std::mt19937_64 random(17);
    for (Real y : {2.5L, -2.5L, 0.3L, -0.75L, 19.75L, 1 / 3.0L, 1234.5678L, -7.125L, 0.999L}) {
        const detail::Exponent exponent = detail::PrepareExponent(y);
        // A negative bound would mean that no base is certain to be in range, and would spoil the
        // modulus used below to draw exponents.
        ASSERT_GE(exponent.safeBound, 0);
        // Capped at 16382 so that the smallest bases are still normal numbers; below 2^-16382 the
        // denormals begin.
        const int widest = std::min(exponent.safeBound, 16382);
        std::vector<Real> x;
        for (int i = 0; i < 301; ++i) {
            // Spreads the binary exponents evenly over both signs: with widest = 10 the modulus is
            // 21 and e runs from -10 to 10.
            const int e = int(random() % std::uint64_t(2 * widest + 1)) - widest;
            x.push_back(i % 4 == 0 ? Real(0.5) + Real(random() % 100000) / 100000
                                   : std::ldexp(Real(random() | (1ULL << 63)), e - 63));
        }
        std::vector<Real> out(x.size());
        // The column call has no place for codes, so it may only be given bases that cannot fail.
        // The check below that the single call returns 0 confirms that the bases drawn meet this.
        detail::FractionalPowerColumn(x.data(), int(x.size()), exponent, out.data());
        for (std::size_t i = 0; i < x.size(); ++i) {
            EvalError error = -1;
            const Real single = Power(x[i], y, error);
            ASSERT_EQ(error, 0) << double(x[i]) << " ^ " << double(y);
            ASSERT_TRUE(SameBits(out[i], single)) << double(x[i]) << " ^ " << double(y);
        }
    }
}
