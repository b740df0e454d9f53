#include "expr/math_functions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h>
#include <utility>

namespace zor {

namespace {

// Whole when the truncation toward zero equals the value. Done on the full extended value, so
// magnitudes of 2^63 and more (all whole) need no 32-bit truncation.
using detail::IsWhole;

bool OutsideLogLimit(Real logarithm) {
    return logarithm > LogLimit || logarithm < -LogLimit;
}

// The same of an argument, or it is not a number: decided from its bits, so that it goes to
// the library by its bytes and not through the FPU, whose store of it the call would wait
// for. A NaN takes this way too; the function gives it the same code as a value beyond.
static_assert(LogLimit == 11000, "0xABE0000000000000 * 2^(13 - 63) is the limit");
bool BeyondLogLimit(const Real& x) {
    const int field = detail::ExponentField(x);
    return field > 16383 + 13 ||
           (field == 16383 + 13 && detail::SignificandOf(x) > 0xABE0000000000000ULL);
}

Real Fail(EvalError& error, EvalError code) {
    error = code;
    return 0;
}

} // namespace

Real Power(Real x, Real y, EvalError& error) {
    return PowerWith(x, y, error, [](Real magnitude) { return std::log(magnitude); });
}

namespace {

static_assert(LDBL_MANT_DIG == 64, "the exact products split a 64-bit significand");

// An extended value and the rest of an exact product: the number is hi + lo, |lo| at most half
// a unit in the last place of hi.
struct Twofold {
    Real hi;
    Real lo;
};

// Veltkamp's split into two halves of 32 significant bits, whose products are exact.
void Split(Real a, Real& high, Real& low) {
    const Real c = a * Real(4294967297.0L); // 2^32 + 1
    high = c - (c - a);
    low = a - high;
}

// Dekker's exact product: a * b = hi + lo. The powers the range rule lets through keep every
// part far from overflow and underflow.
Twofold ExactProduct(Real a, Real b) {
    Real ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    const Real p = a * b;
    const Real e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

// a * a = hi + lo, with one split.
Twofold ExactSquare(Real a) {
    Real ah, al;
    Split(a, ah, al);
    const Real p = a * a;
    const Real e = ((ah * ah - p) + 2 * (ah * al)) + al * al;
    return {p, e};
}

// (x.hi + x.lo)^2 to about 2^-124 relative, normalised again.
Twofold Square(Twofold x) {
    const Twofold p = ExactSquare(x.hi);
    const Real e = p.lo + 2 * (x.hi * x.lo);
    const Real hi = p.hi + e;
    return {hi, e - (hi - p.hi)};
}

// (x.hi + x.lo) * (y.hi + y.lo) to about 2^-124 relative, normalised again.
Twofold Multiply(Twofold x, Twofold y) {
    const Twofold p = ExactProduct(x.hi, y.hi);
    const Real e = p.lo + (x.hi * y.lo + x.lo * y.hi);
    const Real hi = p.hi + e;
    return {hi, e - (hi - p.hi)};
}

// m^k for a whole k >= 1, every product carried exactly.
[[gnu::always_inline]] inline Twofold WholePower(Real m, std::uint64_t k) {
    Twofold base{m, 0};
    Twofold power{1, 0};
    bool first = true;
    for (;;) {
        if (k & 1) {
            power = first ? base : Multiply(power, base);
            first = false;
        }
        k >>= 1;
        if (k == 0) return power;
        base = Square(base);
    }
}

// m^k for a normal m > 0 and 2 <= k < 2^16, as the pair arithmetic of WholePower rounds it,
// from the significand as an integer, by repeated squaring.
// The base raised last and its power: a fit raises a record's value to 2, 3, ... 19 in turn,
// and each of these is one product from the one before.
struct LastPower {
    unsigned char base[10] = {};
    std::uint32_t k = 0;
    detail::Wide of, power;
};
thread_local LastPower last; // one for each thread of a batch run

} // namespace

void detail::ForgetLastPower() {
    last = LastPower{};
}

namespace {

// m^k by repeated squaring of the Wide of m.
[[gnu::always_inline]] inline detail::Wide WidePower(detail::Wide base, std::uint32_t k) {
    detail::Wide power{};
    bool first = true;
    for (;;) {
        if (k & 1) {
            power = first ? base : detail::Times(power, base);
            first = false;
        }
        k >>= 1;
        if (k == 0) return power;
        base = detail::Times(base, base);
    }
}

bool RoundedWholePower(Real m, std::uint32_t k, Real& result) {
    if (detail::BinaryExponent(m) == detail::NoExponent) return false;
    if (last.k != 0 && k == last.k + 1 && std::memcmp(last.base, &m, 10) == 0) {
        last.power = detail::Times(last.power, last.of);
        last.k = k;
        return detail::RoundWide(last.power, k, result);
    }
    const detail::Wide base = detail::WideOf(m);
    std::memcpy(last.base, &m, 10);
    last.of = base;
    last.power = WidePower(base, k);
    last.k = k;
    return detail::RoundWide(last.power, k, result);
}

// A whole 1 <= k < 2^64 as an integer, from its significand: the conversion instruction would
// switch the rounding mode of the FPU back and forth, which costs more than the power.
std::uint64_t WholeBits(Real k) {
    return detail::SignificandOf(k) >> (63 - detail::BinaryExponent(k));
}

// 1 / (hi + lo), the remainder of the first quotient corrected once.
Real Reciprocal(Twofold x) {
    const Real q = 1 / x.hi;
    const Twofold qh = ExactProduct(q, x.hi);
    const Real remainder = ((1 - qh.hi) - qh.lo) - q * x.lo;
    return q + q * remainder;
}

template <bool Integers> Real PowerOf(Real magnitude, const detail::Exponent& y) {
    if (y.half) return std::sqrt(magnitude); // SQRT, rounded correctly
    // Only a base within about 1e-15 of 1 takes an exponent this large; rare enough for powl.
    if (y.huge) return std::pow(magnitude, y.y);
    if constexpr (Integers) {
        Real rounded = 0;
        if (y.fraction == 0 && !y.negative && y.k >= 2 && y.k < (1u << 16) &&
            RoundedWholePower(magnitude, std::uint32_t(y.k), rounded))
            return rounded;
    }
    // y = whole + f with |f| < 1, and magnitude = m 2^e with m in [0.5, 1):
    // magnitude^y = magnitude^whole * 2^(e f) * m^f. The first factor is exact but for its one
    // rounding; e f is split exactly into an integer and a rest below 1 in magnitude; m^f has
    // |f ln m| < 0.7. No rounding meets a large argument.
    Twofold power{1, 0};
    if (y.k >= 1) {
        power = WholePower(magnitude, y.k);
        if (y.negative) power = {Reciprocal(power), 0};
    }
    const Real f = y.fraction;
    if (f == 0) return power.hi + power.lo;
    int e = 0;
    const Real m = std::frexp(magnitude, &e);
    const Twofold ef = ExactProduct(Real(e), f);
    const Real integer = std::trunc(ef.hi);
    const Real rest = (ef.hi - integer) + ef.lo; // |rest| < 1
    // 2^rest m^f in one exponential: its argument stays below 1.4 in magnitude.
    constexpr Real ln2 = 0.693147180559945309417232121458176568L;
    const Real fraction = std::exp(rest * ln2 + f * std::log(m));
    return std::ldexp(power.hi * fraction + power.lo * fraction, int(integer));
}

// A value's bytes from its significand and its exponent field (with the sign).
Real FromBits(std::uint64_t significand, std::uint16_t top) {
    unsigned char bytes[10];
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &top, 2);
    return detail::RealFromBytes(bytes);
}

} // namespace

void detail::FractionalPowerColumn(const Real* x, int count, const Exponent& y, Real* out) {
    constexpr Real ln2 = 0.693147180559945309417232121458176568L;
    const Real f = y.fraction;
    // A column at a time, in pieces: each call of the library gets its argument from memory,
    // so that no call waits for the FPU's store of the one before.
    constexpr int piece = 64;
    Real m[piece], hi[piece], lo[piece], integer[piece], rest[piece], argument[piece];
    int lastE = 1 << 30;
    Real lastInteger = 0, lastRest = 0;
    for (int from = 0; from < count; from += piece) {
        const int n = std::min(piece, count - from);
        for (int j = 0; j < n; ++j) {
            const Real magnitude = x[from + j];
            Twofold power{1, 0};
            if (y.k >= 1) {
                power = WholePower(magnitude, y.k);
                if (y.negative) power = {Reciprocal(power), 0};
            }
            hi[j] = power.hi;
            lo[j] = power.lo;
            // frexp of a normal value, from its bits: the significand in [0.5, 1).
            const int e = ExponentField(magnitude) - 16382;
            m[j] = FromBits(SignificandOf(magnitude), 16382);
            if (e != lastE) {
                const Twofold ef = ExactProduct(Real(e), f);
                lastInteger = std::trunc(ef.hi);
                lastRest = (ef.hi - lastInteger) + ef.lo;
                lastE = e;
            }
            integer[j] = lastInteger;
            rest[j] = lastRest;
        }
        for (int j = 0; j < n; ++j)
            argument[j] = std::log(m[j]);
        for (int j = 0; j < n; ++j)
            argument[j] = rest[j] * ln2 + f * argument[j];
        for (int j = 0; j < n; ++j)
            argument[j] = std::exp(argument[j]);
        for (int j = 0; j < n; ++j) {
            const Real v = hi[j] * argument[j] + lo[j] * argument[j];
            const int scale = int(integer[j]);
            // ldexp rounds v 2^scale once, as the product by the power of two does.
            out[from + j] = scale >= -16382 && scale <= 16383
                                ? v * FromBits(std::uint64_t(1) << 63, std::uint16_t(scale + 16383))
                                : std::ldexp(v, scale);
        }
    }
}

detail::Wide detail::WideOf(Real m) {
    return {static_cast<unsigned __int128>(SignificandOf(m)) << 64, BinaryExponent(m) - 63 - 64};
}

detail::Exponent detail::PrepareExponent(Real y) {
    Exponent e;
    e.y = y;
    e.zero = y == 0;
    e.one = y == 1;
    e.half = y == Real(0.5);
    e.belowOne = std::fabs(y) < 1;
    e.whole = IsWhole(y);
    e.even = IsWhole(y / 2);
    e.finite = std::isfinite(y);
    e.negative = y < 0;
    e.wholePart = e.whole ? y : std::trunc(y);
    e.fraction = y - e.wholePart;
    const Real k = std::fabs(e.wholePart);
    e.huge = k >= Real(18446744073709551616.0L);
    if (!e.huge && k >= 1) e.k = WholeBits(k);
    // The product |y| * (n + 1) grows with n, so the bound is found from an estimate by
    // stepping while the rule's own comparison says so. No normal exponent exceeds 16384.
    if (e.finite && !e.zero) {
        const Real a = std::fabs(y);
        const Real limit = detail::SafeExponent;
        constexpr int most = 16400;
        const auto passes = [&](int n) { return a * Real(n + 1) <= limit; };
        const Real estimate = std::floor(limit / a) - 1;
        int n = estimate > most ? most : estimate < -1 ? -1 : int(estimate);
        while (n < most && passes(n + 1))
            ++n;
        while (n >= 0 && !passes(n))
            --n;
        e.safeBound = n;
    }
    return e;
}

Real detail::PowerOfMagnitude(Real magnitude, const Exponent& y) {
    return PowerOf<true>(magnitude, y);
}

Real detail::PowerOfMagnitudeByPairs(Real magnitude, Real y) {
    return PowerOf<false>(magnitude, PrepareExponent(y));
}

Real detail::WholePowerOfNormal(const Real& value, std::uint32_t k) {
    // The Wide of a value does not see its sign.
    Real rounded = 0;
    if (RoundWide(WidePower(WideOf(value), k), k, rounded)) return rounded;
    return PowerOfMagnitudeByPairs(std::fabs(value), Real(k));
}

void detail::WholePowerPair(Real m, std::uint64_t k, Real& hi, Real& lo) {
    const Twofold p = WholePower(m, k);
    hi = p.hi;
    lo = p.lo;
}

Real detail::MultiplyByLogarithms(Real x, Real y, EvalError& error) {
    if (OutsideLogLimit(std::log(std::fabs(x)) + std::log(std::fabs(y))))
        return Fail(error, kProductOutOfRange);
    return x * y;
}

Real detail::DivideByLogarithms(Real x, Real y, EvalError& error) {
    if (OutsideLogLimit(std::log(std::fabs(x)) - std::log(std::fabs(y))))
        return Fail(error, kQuotientOutOfRange);
    return x / y;
}

namespace {

// The exponents of SQR and SQRT, decided once.
const detail::Exponent& Two() {
    static const detail::Exponent two = detail::PrepareExponent(2);
    return two;
}
const detail::Exponent& Half() {
    static const detail::Exponent half = detail::PrepareExponent(Real(0.5));
    return half;
}

constexpr std::string_view functionNames[FunctionCount] = {
    "SQR",  "SQRT", "SIN",    "COS",    "TAN",    "COT",    "EXP",
    "LN",   "LOG",  "ARCSIN", "ARCCOS", "ARCTAN", "ARCCOT", "SINH",
    "COSH", "TANH", "COTH",   "ARSINH", "ARCOSH", "ARTANH", "ARCOTH",
};

Real Arsinh(Real x, EvalError& error) {
    const Real square = x * x;
    if (std::isinf(square) && !std::isinf(x)) {
        // sqrt(x*x + 1) + x is 2x for a huge positive x and cancels to 0 for a negative one.
        if (x < 0) return Fail(error, kArsinhOutOfRange);
        return std::log(Real(2)) + std::log(x);
    }
    const Real a = std::sqrt(square + 1) + x;
    if (a <= 0) return Fail(error, kArsinhOutOfRange);
    return std::log(a);
}

Real Arcosh(Real x, EvalError& error) {
    const Real t = x * x - 1;
    if (std::isinf(t) && !std::isinf(x)) {
        if (x < 0) return Fail(error, kArcoshOutOfRange);
        return std::log(Real(2)) + std::log(x);
    }
    if (t <= 0) return Fail(error, kArcoshOutOfRange);
    const Real a = std::sqrt(t) + x;
    if (a <= 0) return Fail(error, kArcoshOutOfRange);
    return std::log(a);
}

// ARTANH and ARCOTH: 0.5 ln q, any failure of the quotient replaced by the function's code.
Real HalfLogOfQuotient(Real numerator, Real denominator, EvalError& error, EvalError code) {
    const Real q = CheckedDivide(numerator, denominator, error);
    if (error != 0 || q <= 0) return Fail(error, code);
    return Real(0.5) * std::log(q);
}

} // namespace

bool FindFunction(std::string_view name, Function& function) {
    for (int i = 0; i < FunctionCount; ++i) {
        if (functionNames[i] == name) {
            function = static_cast<Function>(i);
            return true;
        }
    }
    return false;
}

namespace {

[[gnu::always_inline]] inline Real Compute(Function function, Real x, EvalError& error) {
    switch (function) {
    case Function::Sqr:
        return PowerWith(x, Two(), error, [](Real magnitude) { return std::log(magnitude); });
    case Function::Sqrt: {
        // A normal positive value passes every check of the power: its root, told by its bits.
        const int field = detail::ExponentField(x);
        if (field != 0 && field != 0x7FFF && (detail::SignificandOf(x) >> 63) &&
            !(reinterpret_cast<const unsigned char*>(&x)[9] & 0x80))
            return std::sqrt(x);
        return PowerWith(x, Half(), error, [](Real magnitude) { return std::log(magnitude); });
    }
    case Function::Sin:
        return std::sin(x);
    case Function::Cos:
        return std::cos(x);
    case Function::Tan:
        if (x == 0) return 0;
        if (IsWhole(x / HalfPi())) return Fail(error, kTanInvalidArgument);
        return std::sin(x) / std::cos(x);
    case Function::Cot:
        if (IsWhole(x / Pi())) return Fail(error, kCotInvalidArgument);
        return std::cos(x) / std::sin(x);
    case Function::Exp:
        if (BeyondLogLimit(x)) return Fail(error, kExpOutOfRange);
        return std::exp(x);
    case Function::Ln:
        if (x <= 0) return Fail(error, kLnNotPositive);
        return std::log(x);
    case Function::Log:
        if (x <= 0) return Fail(error, kLogNotPositive);
        return std::log(x) / std::log(Real(10));
    case Function::Arcsin:
        if (x < -1 || x > 1) return Fail(error, kArcsinInvalidArgument);
        if (x == 1) return HalfPi();
        if (x == -1) return -HalfPi();
        return std::atan(x / std::sqrt(1 - x * x));
    case Function::Arccos:
        if (x < -1 || x > 1) return Fail(error, kArccosInvalidArgument);
        if (x == 1) return 0;
        if (x == -1) return Pi();
        return HalfPi() - std::atan(x / std::sqrt(1 - x * x));
    case Function::Arctan:
        return std::atan(x);
    case Function::Arccot:
        return HalfPi() - std::atan(x);
    case Function::Sinh:
        if (BeyondLogLimit(x)) return Fail(error, kSinhOutOfRange);
        return (std::exp(x) - std::exp(-x)) / 2;
    case Function::Cosh:
        if (BeyondLogLimit(x)) return Fail(error, kCoshOutOfRange);
        return (std::exp(x) + std::exp(-x)) / 2;
    case Function::Tanh: {
        if (BeyondLogLimit(x)) return Fail(error, kTanhOutOfRange);
        const Real r = CheckedDivide(std::exp(x) - std::exp(-x), std::exp(x) + std::exp(-x), error);
        return error != 0 ? 0 : r;
    }
    case Function::Coth: {
        if (BeyondLogLimit(x)) return Fail(error, kCothOutOfRange);
        const Real r = CheckedDivide(std::exp(x) + std::exp(-x), std::exp(x) - std::exp(-x), error);
        return error != 0 ? 0 : r;
    }
    case Function::Arsinh:
        return Arsinh(x, error);
    case Function::Arcosh:
        return Arcosh(x, error);
    case Function::Artanh:
        return HalfLogOfQuotient(x + 1, 1 - x, error, kArtanhOutOfRange);
    case Function::Arcoth:
        return HalfLogOfQuotient(x + 1, x - 1, error, kArcothOutOfRange);
    }
    return Fail(error, kSyntaxError);
}

// The code a function fails with when its result is not finite (COT just above zero): its
// own, or for the four without one the evaluator's "argument not in the domain".
EvalError CodeOf(Function function) {
    static constexpr EvalError codes[FunctionCount] = {
        kPowerOutOfRange,     kPowerOutOfRange,       kArgumentOutOfDomain,   kArgumentOutOfDomain,
        kTanInvalidArgument,  kCotInvalidArgument,    kExpOutOfRange,         kLnNotPositive,
        kLogNotPositive,      kArcsinInvalidArgument, kArccosInvalidArgument, kArgumentOutOfDomain,
        kArgumentOutOfDomain, kSinhOutOfRange,        kCoshOutOfRange,        kTanhOutOfRange,
        kCothOutOfRange,      kArsinhOutOfRange,      kArcoshOutOfRange,      kArtanhOutOfRange,
        kArcothOutOfRange,
    };
    return codes[int(function)];
}

} // namespace

Real ApplyFunction(Function function, Real x, EvalError& error) {
    error = 0;
    const Real result = Compute(function, x, error);
    if (error == 0 && !std::isfinite(result)) return Fail(error, CodeOf(function));
    return result;
}

namespace {

template <Function F> bool ColumnOf(const Real* x, int count, Real* out, EvalError* codes) {
    bool fails = false;
    for (int i = 0; i < count; ++i) {
        EvalError error = 0;
        const Real result = Compute(F, x[i], error);
        if (error == 0 && !std::isfinite(result)) {
            out[i] = 0;
            error = CodeOf(F);
        } else {
            out[i] = result;
        }
        codes[i] = error;
        fails = fails || error != 0;
    }
    return fails;
}

template <std::size_t... F>
bool ColumnOf(Function function, const Real* x, int count, Real* out, EvalError* codes,
              std::index_sequence<F...>) {
    using Column = bool (*)(const Real*, int, Real*, EvalError*);
    static constexpr Column columns[] = {&ColumnOf<Function(F)>...};
    return columns[std::size_t(function)](x, count, out, codes);
}

} // namespace

bool ApplyFunctionColumn(Function function, const Real* x, int count, Real* out, EvalError* codes) {
    return ColumnOf(function, x, count, out, codes, std::make_index_sequence<FunctionCount>());
}

bool SineAndCosineColumns(const Real* x, int count, Real* sines, Real* cosines,
                          EvalError* sineCodes, EvalError* cosineCodes) {
    bool fails = false;
    for (int i = 0; i < count; ++i) {
        Real s = 0, c = 0;
        ::sincosl(x[i], &s, &c);
        const bool sine = std::isfinite(s), cosine = std::isfinite(c);
        sines[i] = sine ? s : 0;
        cosines[i] = cosine ? c : 0;
        sineCodes[i] = sine ? 0 : CodeOf(Function::Sin);
        cosineCodes[i] = cosine ? 0 : CodeOf(Function::Cos);
        fails = fails || !sine || !cosine;
    }
    return fails;
}

Real ApplyFunction(std::string_view name, Real x, EvalError& error) {
    Function function{};
    if (!FindFunction(name, function)) {
        error = kSyntaxError;
        return 0;
    }
    return ApplyFunction(function, x, error);
}

} // namespace zor
