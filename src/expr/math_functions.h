#pragma once
// The numeric functions of the expression language, the power operator and the guarded
// multiplication and division. Every operation sets error to 0 first; on an error it sets the
// code and returns 0.
#include "common/types.h"
#include "expr/eval_errors.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zor {

namespace detail {
inline Real RealFromBytes(const unsigned char (&bytes)[10]) {
    Real r = 0;
    std::memcpy(&r, bytes, 10);
    return r;
}
} // namespace detail

// π and π/2 from their stored bytes (least significant first), never from a decimal literal.
inline Real Pi() {
    static constexpr unsigned char bytes[10] = {0x35, 0xC2, 0x68, 0x21, 0xA2,
                                                0xDA, 0x0F, 0xC9, 0x00, 0x40};
    return detail::RealFromBytes(bytes);
}
inline Real HalfPi() {
    static constexpr unsigned char bytes[10] = {0x35, 0xC2, 0x68, 0x21, 0xA2,
                                                0xDA, 0x0F, 0xC9, 0xFF, 0x3F};
    return detail::RealFromBytes(bytes);
}

// Bound of the natural logarithm of a result's magnitude: well inside the extended range.
inline constexpr Real LogLimit = 11000;

// x^y, also behind SQR and SQRT. Codes 1 to 4.
Real Power(Real x, Real y, EvalError& error);

namespace detail {
// Forgets the power the last whole power started from (each thread keeps one), so that what
// follows is computed as if nothing came before.
void ForgetLastPower();
// The 64-bit significand and the biased exponent field (without the sign) of an extended
// value, read where it is stored: 0 for zeros and denormals, 0x7FFF for infinities and NaNs.
inline std::uint64_t SignificandOf(const Real& v) {
    std::uint64_t significand = 0;
    std::memcpy(&significand, &v, 8);
    return significand;
}
inline int ExponentField(const Real& v) {
    std::uint16_t top = 0;
    std::memcpy(&top, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
    return top & 0x7FFF;
}

// The unbiased binary exponent of a normal x (2^e <= |x| < 2^(e+1)), or NoExponent for zero,
// denormals, infinities and NaNs, which take the logarithm rule.
inline constexpr int NoExponent = 1 << 20;
inline int BinaryExponent(Real x) {
    const int biased = ExponentField(x);
    if (biased == 0 || biased == 0x7FFF) return NoExponent;
    return biased - 16383;
}
// Products and quotients whose binary exponent keeps the logarithm more than a unit inside
// ±LogLimit (15868 * ln 2 = 10998.9) are decided without logarithms; every decision equals the
// logarithm rule's.
inline constexpr int SafeExponent = 15866;

// Whole: the truncation toward zero equals the value (infinities are whole, NaNs are not),
// read from the bits, because the truncation instruction switches the rounding mode twice.
inline bool IsWhole(Real v) {
    const std::uint64_t significand = SignificandOf(v);
    const int biased = ExponentField(v);
    if (biased == 0x7FFF) return significand == 0x8000000000000000ULL;
    const int e = biased - 16383;
    if (e >= 63) return true;
    if (e < 0) return significand == 0;
    return (significand << (e + 1)) == 0; // the bits below the units
}

// What Power decides from its exponent alone, so that a literal exponent is looked at once,
// when the text is compiled, and not at every evaluation.
struct Exponent {
    Real y = 0;
    Real wholePart = 0;  // y truncated toward zero
    Real fraction = 0;   // y - wholePart, exact
    std::uint64_t k = 0; // |wholePart| for 1 <= |wholePart| < 2^64, else 0
    bool zero = false, one = false, half = false;
    bool belowOne = false;            // |y| < 1
    bool whole = false, even = false; // y and y / 2 whole
    bool finite = false, negative = false;
    bool huge = false; // |wholePart| >= 2^64
    // The largest n (or -1) with |y| * (n + 1) <= SafeExponent as the range rule computes it:
    // a base of binary exponent e with |e| <= safeBound passes the rule without a logarithm.
    int safeBound = -1;
};
Exponent PrepareExponent(Real y);

// The value of magnitude^y for a magnitude > 0 whose power passed the range rule. A whole
// exponent below 2^64 is raised by repeated squaring with every product carried exactly as
// a pair of extended values and rounded once at the end (within half a unit in the last
// place); any other splits into that whole power, a power of two and m^f with m in [0.5, 1)
// and |f| < 1, so that no rounding meets a large argument (within a few units). Where
// e^(y * ln magnitude) loses digits in proportion to |y * ln magnitude|, these do not.
// A positive whole exponent is found from the significand as an integer, with the same result.
Real PowerOfMagnitude(Real magnitude, const Exponent& y);
inline Real PowerOfMagnitude(Real magnitude, Real y) {
    return PowerOfMagnitude(magnitude, PrepareExponent(y));
}
// Whole powers the integer way: a positive number sig * 2^exp with 128 significant bits, bit
// 127 of sig set. m^k formed by k - 1 or fewer products of these lies below the exact power
// by less than k 2^-125 of it (each product is truncated, below the exact one by less than
// 2^-126 of it); the pair arithmetic of the repeated squaring lies within k 2^-124 of it on
// either side, as the tests measure. Where no halfway point between two extended values lies
// within k 2^-117 of the integer power, both round to the same value; nearer to one (about
// k powers in 2^53) RoundWide says no, and the pairs decide.
struct Wide {
    unsigned __int128 sig = 0;
    int exp = 0;
};
Wide WideOf(Real normalPositive); // exact
inline Wide Times(const Wide& a, const Wide& b) {
    using U = unsigned __int128;
    const std::uint64_t a1 = std::uint64_t(a.sig >> 64), a0 = std::uint64_t(a.sig);
    const std::uint64_t b1 = std::uint64_t(b.sig >> 64), b0 = std::uint64_t(b.sig);
    const U p11 = U(a1) * b1;
    const U p10 = b0 == 0 ? 0 : U(a1) * b0;
    const U p01 = a0 == 0 ? 0 : &a == &b ? p10 : U(a0) * b1;
    const U mid = U(std::uint64_t(p10)) + std::uint64_t(p01);
    U top = p11 + (p10 >> 64) + (p01 >> 64) + (mid >> 64);
    int exp = a.exp + b.exp + 128;
    if (!(top >> 127)) {
        top = top << 1 | (std::uint64_t(mid) >> 63);
        --exp;
    }
    return {top, exp};
}

// The rounding of a Wide power sig = high * 2^64 + low to the significand and biased exponent
// of an extended value, or false where the pairs must decide (or the result is not normal).
inline bool RoundWideBits(std::uint64_t high, std::uint64_t low, int exp, std::uint32_t k,
                          std::uint64_t& significand, int& biased) {
    const std::uint64_t half = std::uint64_t(1) << 63;
    const std::uint64_t margin = std::uint64_t(k) << 10;
    if ((low > half ? low - half : half - low) <= margin) return false;
    int exponent = exp + 64 + 63;
    if (low > half && ++high == 0) {
        high = half;
        ++exponent;
    }
    biased = exponent + 16383;
    significand = high;
    return biased >= 1 && biased <= 0x7FFE;
}

inline bool RoundWide(const Wide& power, std::uint32_t k, Real& result) {
    std::uint64_t top = 0;
    int biased = 0;
    if (!RoundWideBits(std::uint64_t(power.sig >> 64), std::uint64_t(power.sig), power.exp, k, top,
                       biased))
        return false;
    unsigned char bytes[10];
    std::memcpy(bytes, &top, 8);
    const std::uint16_t high = std::uint16_t(biased);
    std::memcpy(bytes + 8, &high, 2);
    std::memcpy(&result, bytes, 10);
    return true;
}

// One step of a chain of powers: (high, low, exp) := Times of it and the Wide of a normal value
// of significand b and Wide exponent bExp, whose low half is zero; two products instead of
// three, the halves kept apart so that they stay in registers. The same bits as Times.
inline void TimesSignificand(std::uint64_t& high, std::uint64_t& low, int& exp, std::uint64_t b,
                             int bExp) {
    using U = unsigned __int128;
    const U p11 = U(high) * b;
    const U p01 = U(low) * b;
    U top = p11 + (p01 >> 64);
    exp += bExp + 128;
    if (!(top >> 127)) {
        top = top << 1 | (std::uint64_t(p01) >> 63);
        --exp;
    }
    high = std::uint64_t(top >> 64);
    low = std::uint64_t(top);
}

// PowerOfMagnitude at each of count normal positive values whose power passes the range rule,
// for a finite exponent with a fraction, other than 0.5 and below 2^64 in magnitude: the same
// bits, the library's logarithms and exponentials called a column at a time.
void FractionalPowerColumn(const Real* x, int count, const Exponent& y, Real* out);

// PowerOfMagnitude of the magnitude of a normal value whose power passes the range rule, for
// a whole 2 <= k < 2^16, by repeated squaring the integer way (the pairs where it cannot
// decide). The value is read where it is: its magnitude is taken from its bits.
Real WholePowerOfNormal(const Real& value, std::uint32_t k);

// The same by the pairs of extended values alone: the reference of the integer way.
Real PowerOfMagnitudeByPairs(Real magnitude, Real y);
// The pair hi + lo of m^k (k >= 1) that the repeated squaring forms, for measuring its error.
void WholePowerPair(Real m, std::uint64_t k, Real& hi, Real& lo);
} // namespace detail

// Power with the natural logarithm of |x| supplied by lnOfMagnitude(|x|), which is asked at most
// once, and only where the binary exponents leave the range rule open. A caller that knows
// the logarithm of a base already may hand it in; the result is the same as Power's as long
// as it is the same logarithm.
template <class Ln>
Real PowerWith(Real x, const detail::Exponent& exponent, EvalError& error, Ln&& lnOfMagnitude) {
    const Real y = exponent.y;
    const auto fail = [&error](EvalError code) {
        error = code;
        return Real(0);
    };
    bool haveLn = false;
    Real ln = 0;
    const auto lnOnce = [&](Real magnitude) {
        if (!haveLn) ln = lnOfMagnitude(magnitude);
        haveLn = true;
        return ln;
    };
    // The rule p := y * ln|x| against ±LogLimit. |ln m| < (|e| + 1) ln 2 for 2^e <= m, so a
    // small enough |y| * (|e| + 1) decides it the way the logarithm would, without it.
    const auto outOfRange = [&](Real magnitude) {
        const int e = detail::BinaryExponent(magnitude);
        if (e != detail::NoExponent && std::abs(e) <= exponent.safeBound) return false;
        const Real p = y * lnOnce(magnitude);
        return p > LogLimit || p < -LogLimit;
    };
    // A non-finite exponent keeps e^(y ln|x|), so that its value (a NaN for 1^inf) is the one
    // it always was.
    const auto value = [&](Real magnitude) {
        if (!exponent.finite) return std::exp(y * lnOnce(magnitude));
        if (exponent.half) return std::sqrt(magnitude); // SQRT, rounded correctly
        return detail::PowerOfMagnitude(magnitude, exponent);
    };
    error = 0;
    if (x == 0) return 0;
    if (exponent.zero) return 1;
    if (x < 0 && exponent.belowOne) return fail(kPowerRootOfNegative);
    if (exponent.one) return x;
    if (x < 0) {
        if (!exponent.whole) return fail(kPowerNoRealSolution);
        if (outOfRange(-x)) return fail(kPowerOutOfRange);
        const Real r = value(-x);
        return exponent.even ? r : -r;
    }
    if (x > 0) {
        if (outOfRange(x)) return fail(kPowerOutOfRange);
        return value(x);
    }
    return fail(kPowerGeneralError);
}

template <class Ln> Real PowerWith(Real x, Real y, EvalError& error, Ln&& lnOfMagnitude) {
    return PowerWith(x, detail::PrepareExponent(y), error, lnOfMagnitude);
}

namespace detail {
// The logarithm rule itself, for operands near the bound or not normal; error is 0 on entry.
Real MultiplyByLogarithms(Real x, Real y, EvalError& error);
Real DivideByLogarithms(Real x, Real y, EvalError& error);
} // namespace detail

// x*y with the range check ln|x| + ln|y| within ±LogLimit; a zero operand gives 0. Code 12.
inline Real CheckedMultiply(Real x, Real y, EvalError& error) {
    error = 0;
    if (x == 0 || y == 0) return 0;
    // |x*y| lies in [2^(ex+ey), 2^(ex+ey+2)).
    const int ex = detail::BinaryExponent(x), ey = detail::BinaryExponent(y);
    if (ex != detail::NoExponent && ey != detail::NoExponent &&
        ex + ey >= -detail::SafeExponent - 2 && ex + ey <= detail::SafeExponent)
        return x * y;
    return detail::MultiplyByLogarithms(x, y, error);
}

// x/y: y = 0 gives code 13; x = 0 gives 0; ln|x| - ln|y| beyond ±LogLimit gives code 14.
inline Real CheckedDivide(Real x, Real y, EvalError& error) {
    error = 0;
    if (y == 0) {
        error = kDivisionByZero;
        return 0;
    }
    if (x == 0) return 0;
    // |x/y| lies in (2^(ex-ey-1), 2^(ex-ey+1)).
    const int ex = detail::BinaryExponent(x), ey = detail::BinaryExponent(y);
    if (ex != detail::NoExponent && ey != detail::NoExponent && ex - ey >= -detail::SafeExponent &&
        ex - ey <= detail::SafeExponent)
        return x / y;
    return detail::DivideByLogarithms(x, y, error);
}

// The 21 functions, in the order their names are compared.
enum class Function : unsigned char {
    Sqr,
    Sqrt,
    Sin,
    Cos,
    Tan,
    Cot,
    Exp,
    Ln,
    Log,
    Arcsin,
    Arccos,
    Arctan,
    Arccot,
    Sinh,
    Cosh,
    Tanh,
    Coth,
    Arsinh,
    Arcosh,
    Artanh,
    Arcoth,
};
inline constexpr int FunctionCount = 21;

// The function of an upper-case name, or false when the name is none of the 21.
bool FindFunction(std::string_view name, Function& function);

// Applies a function with its checks (codes 5 to 11 and 15 to 22, or 1 to 4 for SQR and SQRT).
Real ApplyFunction(Function function, Real x, EvalError& error);

// ApplyFunction at each of count values: out[i] its value, codes[i] its code. The function is
// decided once for the column. Returns whether some value fails.
bool ApplyFunctionColumn(Function function, const Real* x, int count, Real* out, EvalError* codes);

// SIN and COS of each of count values from one reduction of the argument: the same bits and
// codes as ApplyFunction gives each (the library forms both from the same reduced argument).
bool SineAndCosineColumns(const Real* x, int count, Real* sines, Real* cosines,
                          EvalError* sineCodes, EvalError* cosineCodes);

// Applies the function of that name. A name that is none of the 21 ends in kSyntaxError; the
// evaluator passes it on.
Real ApplyFunction(std::string_view name, Real x, EvalError& error);

} // namespace zor
