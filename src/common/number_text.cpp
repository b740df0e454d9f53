#include "common/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace zor {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The C locale, so that "." is the decimal point whatever the program's locale is.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Value of a text that the grammar accepted, through strtold. No allocation for the lengths
// that occur in expressions and data lines.
Real ValueOf(std::string_view number) {
    char buffer[320];
    if (number.size() < sizeof buffer) {
        std::memcpy(buffer, number.data(), number.size());
        buffer[number.size()] = '\0';
        return strtold_l(buffer, nullptr, CLocale());
    }
    const std::string copy(number);
    return strtold_l(copy.c_str(), nullptr, CLocale());
}

// 10^0 .. 10^27, each exact in the extended format (5^27 < 2^64).
constexpr int ExactPowers = 27;
const Real* PowersOfTen() {
    static const auto powers = [] {
        std::array<Real, ExactPowers + 1> p{};
        p[0] = 1;
        for (int k = 1; k <= ExactPowers; ++k)
            p[std::size_t(k)] = p[std::size_t(k - 1)] * 10;
        return p;
    }();
    return powers.data();
}

// The one decimal grammar behind both conversions; they differ only in the exponent bound
// (maxExponent is the largest magnitude allowed) and in the range of the value.
NumberConversion Convert(std::string_view text, int maxExponent) {
    const std::size_t n = text.size();
    const auto failAt = [](std::size_t index) { return NumberConversion{0, int(index) + 1}; };
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    const std::size_t start = i;
    const bool negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    bool point = false;
    // The significant digits as a whole number while they fit, and the digits after the point.
    std::uint64_t mantissa = 0;
    int significant = 0, fraction = 0;
    const auto take = [&](char c) {
        if (mantissa == 0 && c == '0') return;
        if (++significant <= 19) mantissa = mantissa * 10 + std::uint64_t(c - '0');
    };
    while (i < n && IsDigit(text[i])) {
        take(text[i]);
        ++i;
        digits = true;
    }
    if (i < n && text[i] == '.') {
        ++i;
        point = true;
        while (i < n && IsDigit(text[i])) {
            take(text[i]);
            ++fraction;
            ++i;
            digits = true;
        }
    }
    if (!digits && !point) return failAt(i);
    long exponent = 0;
    bool negativeExponent = false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        negativeExponent = i < n && text[i] == '-';
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (i >= n || !IsDigit(text[i])) return failAt(i);
        while (i < n && IsDigit(text[i])) {
            if (exponent <= 100000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
    }
    if (i < n) return failAt(i);
    if (exponent > maxExponent) return failAt(n);
    if (!digits) return {0, 0}; // a bare point, as the data files' repair produces it
    // Both factors exact, so the one rounding of a product or quotient is the correctly
    // rounded value strtold gives, bit for bit, at a fraction of its cost.
    const long scale = (negativeExponent ? -exponent : exponent) - fraction;
    if (significant <= 19 && scale >= -ExactPowers && scale <= ExactPowers) {
        const Real whole = Real(mantissa);
        const Real value =
            scale >= 0 ? whole * PowersOfTen()[scale] : whole / PowersOfTen()[-scale];
        return {negative ? -value : value, 0};
    }
    const Real value = ValueOf(text.substr(start));
    if (std::isinf(value)) return failAt(n);
    return {value, 0};
}

} // namespace

NumberConversion ConvertNumber(std::string_view text) {
    return Convert(text, 4998);
}

NumberConversion ConvertNumber48(std::string_view text) {
    NumberConversion c = Convert(text, 63);
    if (!c.ok()) return c;
    // The 6-byte real: 39 fraction bits after a hidden one, magnitudes 2^-128 to almost 2^127.
    const Real largest = std::ldexp(Real(2) - std::ldexp(Real(1), -39), 126);
    const Real smallest = std::ldexp(Real(1), -128);
    const Real magnitude = std::fabs(c.value);
    if (magnitude > largest) return {0, int(text.size()) + 1};
    if (magnitude < smallest) c.value = 0;
    return c;
}

namespace {

std::string WithDecimalPoint(std::string_view text) {
    std::string copy(text);
    if (const auto comma = copy.find(','); comma != std::string::npos) copy[comma] = '.';
    return copy;
}

} // namespace

NumberConversion ConvertTypedNumber(std::string_view text) {
    return ConvertNumber(WithDecimalPoint(text));
}

bool IsValidNumberInput(std::string_view text, int minLength, int maxLength) {
    const auto length = static_cast<long>(text.size());
    if (length < minLength || length > maxLength) return false;
    return ConvertNumber48(WithDecimalPoint(text)).ok();
}

bool IsValidIntegerInput(std::string_view text, int minLength, int maxLength) {
    return IsValidNumberInput(text, minLength, maxLength) &&
           text.find_first_of(".,Ee") == std::string_view::npos;
}

namespace {

// Decimal digits of an extended value by integer arithmetic on its significand: exact, as the
// texts must be, and far cheaper than printf's long double path. A finite magnitude is
// m * 2^e with a 64-bit m; its digits are floor(m * 2^e * 10^p) for the p that keeps as many
// as asked, and whether that floor cut anything decides printf's ties.
static_assert(std::numeric_limits<Real>::digits == 64 &&
                  std::numeric_limits<Real>::max_exponent == 16384,
              "the digits take the x87 extended format apart");

using Wide = unsigned __int128;

struct Significand {
    std::uint64_t m = 0;
    int e = 0;
};

Significand Unpack(Real magnitude) {
    unsigned char bytes[sizeof(Real)];
    std::memcpy(bytes, &magnitude, sizeof bytes);
    Significand s;
    std::memcpy(&s.m, bytes, sizeof s.m);
    const int biased = (bytes[8] | (bytes[9] << 8)) & 0x7fff;
    // A denormal (biased 0) has the exponent of the smallest normal, without its leading one.
    s.e = (biased == 0 ? 1 : biased) - 16383 - 63;
    return s;
}

// base^0 .. base^(count - 1).
template <class T, unsigned base, std::size_t count> constexpr std::array<T, count> Powers() {
    std::array<T, count> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < count; ++k)
        p[k] = p[k - 1] * base;
    return p;
}

constexpr auto kPowersOfFive = Powers<std::uint64_t, 5, 28>();
constexpr int kFiveStep = 27; // 5^27 is the largest power of five in 64 bits
constexpr auto kPowersOfTenWords = Powers<std::uint64_t, 10, 20>();
constexpr auto kPowersOfTen = Powers<Wide, 10, 39>();

Wide PowerOfTen(int k) {
    return kPowersOfTen[std::size_t(k)];
}

// A non-negative integer of up to 16384 + 64 bits (m * 2^16320, or m * 5^4975), lowest word
// first: only for magnitudes far from 1.
class LongNumber {
  public:
    explicit LongNumber(std::uint64_t m) : words_{m}, size_(1) {}

    void multiply(std::uint64_t factor) {
        Wide carry = 0;
        for (int i = 0; i < size_; ++i) {
            carry += Wide(words_[std::size_t(i)]) * factor;
            words_[std::size_t(i)] = std::uint64_t(carry);
            carry >>= 64;
        }
        if (carry != 0) words_[std::size_t(size_++)] = std::uint64_t(carry);
    }

    void shiftLeft(int bits) {
        const int wordShift = bits / 64, bitShift = bits % 64;
        words_[std::size_t(size_)] = 0;
        for (int i = size_; i >= 0; --i) {
            std::uint64_t w = words_[std::size_t(i)] << bitShift;
            if (bitShift != 0 && i > 0) w |= words_[std::size_t(i - 1)] >> (64 - bitShift);
            words_[std::size_t(i + wordShift)] = w;
        }
        for (int i = 0; i < wordShift; ++i)
            words_[std::size_t(i)] = 0;
        size_ += wordShift + 1;
        trim();
    }

    int bits() const { return size_ * 64 - __builtin_clzll(words_[std::size_t(size_ - 1)] | 1); }

    bool zero() const { return size_ == 1 && words_[0] == 0; }

    // floor(this / divisor) for a quotient below 2^128, by shifting and subtracting: the
    // divisor is long, the quotient short. The remainder is left in this.
    Wide divide(const LongNumber& divisor) {
        const int steps = bits() - divisor.bits();
        if (steps < 0) return 0;
        LongNumber shifted = divisor;
        shifted.shiftLeft(steps);
        Wide quotient = 0;
        for (int k = steps; k >= 0; --k) {
            if (!less(shifted)) {
                subtract(shifted);
                quotient |= Wide(1) << k;
            }
            shifted.halve();
        }
        return quotient;
    }

    // floor(this / 2^bits), which must fit in 128 bits; cut tells whether bits were lost.
    Wide shiftedRight(int bits, bool& cut) const {
        const int wordShift = bits / 64, bitShift = bits % 64;
        for (int i = 0; i < wordShift && i < size_; ++i)
            cut = cut || words_[std::size_t(i)] != 0;
        if (bitShift != 0 && wordShift < size_)
            cut = cut || (words_[std::size_t(wordShift)] << (64 - bitShift)) != 0;
        Wide out = 0;
        for (int i = std::min(size_ - 1, wordShift + (bitShift != 0 ? 2 : 1)); i >= wordShift;
             --i) {
            const Wide word = words_[std::size_t(i)];
            const int at = (i - wordShift) * 64 - bitShift;
            out |= at >= 0 ? word << at : word >> -at;
        }
        return out;
    }

  private:
    bool less(const LongNumber& other) const {
        if (size_ != other.size_) return size_ < other.size_;
        for (int i = size_ - 1; i >= 0; --i)
            if (words_[std::size_t(i)] != other.words_[std::size_t(i)])
                return words_[std::size_t(i)] < other.words_[std::size_t(i)];
        return false;
    }

    void subtract(const LongNumber& other) {
        std::uint64_t borrow = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t b = i < other.size_ ? other.words_[std::size_t(i)] : 0;
            const std::uint64_t a = words_[std::size_t(i)];
            const std::uint64_t d = a - b - borrow;
            borrow = (a < b || (a == b && borrow != 0)) ? 1 : 0;
            words_[std::size_t(i)] = d;
        }
        trim();
    }

    void halve() {
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t next = i + 1 < size_ ? words_[std::size_t(i + 1)] : 0;
            words_[std::size_t(i)] = (words_[std::size_t(i)] >> 1) | (next << 63);
        }
        trim();
    }

    void trim() {
        while (size_ > 1 && words_[std::size_t(size_ - 1)] == 0)
            --size_;
    }

    std::array<std::uint64_t, 264> words_;
    int size_;
};

// floor(m * 2^e * 10^p) for a result below 2^128, the slow way that holds for every exponent.
[[gnu::noinline]] Wide ScaledLong(Significand s, int p, bool& cut) {
    LongNumber n(s.m);
    if (p >= 0) {
        // m * 5^p * 2^(e + p)
        int five = p;
        for (; five >= kFiveStep; five -= kFiveStep)
            n.multiply(kPowersOfFive[kFiveStep]);
        n.multiply(kPowersOfFive[std::size_t(five)]);
        const int shift = s.e + p;
        if (shift >= 0) {
            n.shiftLeft(shift);
            return n.shiftedRight(0, cut);
        }
        return n.shiftedRight(-shift, cut);
    }
    // m * 2^(e + p) / 5^-p, the floor of the first factor taken first where it is a fraction.
    const int shift = s.e + p;
    if (shift >= 0)
        n.shiftLeft(shift);
    else
        n = LongNumber(std::uint64_t(n.shiftedRight(-shift, cut)));
    LongNumber five(1);
    int rest = -p;
    for (; rest >= kFiveStep; rest -= kFiveStep)
        five.multiply(kPowersOfFive[kFiveStep]);
    five.multiply(kPowersOfFive[std::size_t(rest)]);
    const Wide quotient = n.divide(five);
    cut = cut || !n.zero();
    return quotient;
}

// floor(m * 2^e * 10^p) for a result below 2^128; with Cut, cut tells whether the floor cut
// anything (printf's ties need it, the texts rounded half up do not).
template <bool Cut = true> Wide Scaled(Significand s, int p, bool& cut) {
    cut = false;
    if (p >= 0 && p <= kFiveStep) {
        const Wide n = Wide(s.m) * kPowersOfFive[std::size_t(p)];
        const int shift = s.e + p;
        if (shift >= 0 && shift < 64) return n << shift;
        if (shift < 0 && shift > -128) {
            if constexpr (Cut) cut = (n << (128 + shift)) != 0;
            return n >> -shift;
        }
    } else if (p < 0 && p >= -kFiveStep) {
        const std::uint64_t five = kPowersOfFive[std::size_t(-p)];
        const int shift = s.e + p;
        if (shift <= 0 && shift > -64) {
            const std::uint64_t a = s.m >> -shift;
            if constexpr (Cut) cut = (shift < 0 && (s.m << (64 + shift)) != 0) || a % five != 0;
            return a / five;
        }
        if (shift > 0 && shift < 64) {
            const Wide a = Wide(s.m) << shift;
            if constexpr (Cut) cut = a % five != 0;
            return a / five;
        }
    }
    return ScaledLong(s, p, cut);
}

// The first `count` (1 to 21) significant digits of a finite non-zero magnitude, truncated,
// as a number of exactly `count` digits, and the decimal exponent of the first one.
struct LeadingDigits {
    Wide digits = 0;
    int exponent10 = 0;
    bool cut = false; // digits followed the kept ones
};

// n % 10, and n divided by 10: in 64 bits where n fits, since 128 bits take a library call.
int TakeLastDigit(Wide& n) {
    if ((n >> 64) == 0) {
        const auto w = std::uint64_t(n);
        n = w / 10;
        return int(w % 10);
    }
    const Wide q = n / 10;
    const int digit = int(n - q * 10);
    n = q;
    return digit;
}

template <bool Cut = true> LeadingDigits DigitsOf(Real magnitude, int count) {
    Significand s = Unpack(magnitude);
    const int width = 64 - __builtin_clzll(s.m);
    // magnitude lies in [2^(e2-1), 2^e2); log10(2) a little low: the estimate is the exponent
    // or one below it, and the loops below mend either way.
    const int e2 = s.e + width;
    LeadingDigits d;
    d.exponent10 = int((std::int64_t(e2 - 1) * 1292913986) >> 32);
    const Wide low = PowerOfTen(count - 1), high = PowerOfTen(count);
    for (;;) {
        d.digits = Scaled<Cut>(s, count - 1 - d.exponent10, d.cut);
        if (d.digits >= low) break;
        --d.exponent10;
    }
    while (d.digits >= high) {
        const int digit = TakeLastDigit(d.digits);
        if constexpr (Cut) d.cut = digit != 0 || d.cut;
        ++d.exponent10;
    }
    return d;
}

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two digits of v < 100 before end.
void WritePair(char* end, std::uint32_t v) {
    std::memcpy(end - 2, kTwoDigits + 2 * v, 2);
}

// Writes the `count` decimal digits of n (leading zeros included) ending before `end`:
// eight at a time in 32-bit halves, which divide by constants cheaply.
void WriteDigits(char* end, Wide n, int count) {
    constexpr std::uint64_t kTen8 = 100000000, kTen16 = kTen8 * kTen8;
    if (count > 16) {
        WriteDigits(end, n % kTen16, 16);
        WriteDigits(end - 16, n / kTen16, count - 16);
        return;
    }
    auto w = std::uint64_t(n);
    for (; count >= 8; count -= 8, end -= 8) {
        const auto eight = std::uint32_t(w % kTen8);
        w /= kTen8;
        const std::uint32_t high = eight / 10000, low = eight % 10000;
        WritePair(end, low % 100);
        WritePair(end - 2, low / 100);
        WritePair(end - 4, high % 100);
        WritePair(end - 6, high / 100);
    }
    auto v = std::uint32_t(w);
    for (; count >= 2; count -= 2, end -= 2) {
        WritePair(end, v % 100);
        v /= 100;
    }
    if (count == 1) end[-1] = char('0' + v);
}

// The `count` (1 to 9) digits of v < 10^count with a point after the first, from out on.
// v times 2^57 / 10^(count - 1), rounded up, holds the first digit above bit 57 and the others
// as a binary fraction below it, each taken by a product with 10 or 100; the rounding up
// stays below the last digit's unit while 10^(2 count - 1) < 2^57, which count <= 9 keeps.
void WritePointed(char* out, std::uint32_t v, int count) {
    constexpr int kBits = 57;
    constexpr std::uint64_t kMask = (std::uint64_t(1) << kBits) - 1;
    static constexpr std::array<std::uint64_t, 9> kScales = [] {
        std::array<std::uint64_t, 9> scales{};
        for (std::size_t k = 0; k < scales.size(); ++k)
            scales[k] =
                ((std::uint64_t(1) << kBits) + kPowersOfTenWords[k] - 1) / kPowersOfTenWords[k];
        return scales;
    }();
    std::uint64_t y = std::uint64_t(v) * kScales[std::size_t(count - 1)];
    *out++ = char('0' + (y >> kBits));
    *out++ = '.';
    int rest = count - 1;
    for (; rest >= 2; rest -= 2, out += 2) {
        y = (y & kMask) * 100;
        WritePair(out + 2, std::uint32_t(y >> kBits));
    }
    if (rest == 1) *out = char('0' + ((y & kMask) * 10 >> kBits));
}

// The digits rounded half up to `significant` of them, the exponent mended where all were 9s.
LeadingDigits RoundedHalfUp(Real magnitude, int significant) {
    LeadingDigits d = DigitsOf<false>(magnitude, significant + 1);
    if (TakeLastDigit(d.digits) >= 5 && ++d.digits == PowerOfTen(significant)) {
        TakeLastDigit(d.digits);
        ++d.exponent10;
    }
    return d;
}

// Scientific form with `significant` digits rounded half up, the exponent in 4 digits:
// 8 + significant characters from `out`, the end returned.
char* WriteScientific(char* out, Real x, int significant) {
    const LeadingDigits d = RoundedHalfUp(std::fabs(x), significant);
    out[0] = std::signbit(x) ? '-' : ' ';
    if (significant <= 9) {
        WritePointed(out + 1, std::uint32_t(d.digits), significant);
    } else {
        // The digits from out + 2, the first then moved before the point.
        WriteDigits(out + 2 + significant, d.digits, significant);
        out[1] = out[2];
        out[2] = '.';
    }
    out += 2 + significant;
    *out++ = 'E';
    *out++ = d.exponent10 < 0 ? '-' : '+';
    // Four digits hold every exponent of an extended value (|e| < 4952).
    const auto e = std::uint32_t(std::abs(d.exponent10));
    WritePair(out + 4, e % 100);
    WritePair(out + 2, e / 100);
    return out + 4;
}

Text Scientific(Real x, int significant) {
    char text[32];
    return Text(text, WriteScientific(text, x, significant));
}

Text NonFinite(Real x, std::size_t width) {
    Text out = std::isnan(x) ? " NAN" : (x < 0 ? "-INF" : " INF");
    if (out.size() < width) out.resize(width, ' ');
    return out;
}

} // namespace

Text FormatScientific(Real x, int significant) {
    if (!std::isfinite(x)) return NonFinite(x, std::size_t(8 + significant));
    if (x == 0) return " 0." + Text(std::size_t(significant - 1), '0') + "E+0000";
    return Scientific(x, significant);
}

void AppendScientific(Text& out, Real x, int significant) {
    // FormatScientific's texts, appended without a text of their own: a matrix of an
    // ill-conditioned fit holds hundreds of them.
    if (!std::isfinite(x)) {
        out += std::isnan(x) ? " NAN" : (x < 0 ? "-INF" : " INF");
        if (const auto width = std::size_t(8 + significant); width > 4) out.append(width - 4, ' ');
        return;
    }
    if (x == 0) {
        out += " 0.";
        out.append(std::size_t(significant - 1), '0');
        out += "E+0000";
        return;
    }
    char text[32];
    out.append(text, WriteScientific(text, x, significant));
}

Text FormatGeneral(Real x, int precision) {
    if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    char text[64];
    char* out = text;
    if (std::signbit(x)) *out++ = '-';
    if (x == 0) {
        *out++ = '0';
        return Text(text, out);
    }
    const int p = std::max(precision, 1);
    // Rounded to p digits half to even, as printf does in the default rounding mode.
    LeadingDigits d = DigitsOf(std::fabs(x), p + 1);
    const int last = int(d.digits % 10);
    d.digits /= 10;
    if ((last > 5 || (last == 5 && (d.cut || d.digits % 2 == 1))) && ++d.digits == PowerOfTen(p)) {
        d.digits /= 10;
        ++d.exponent10;
    }
    char digits[24];
    WriteDigits(digits + p, d.digits, p);
    int kept = p; // without the trailing zeros, which %g drops
    while (kept > 1 && digits[kept - 1] == '0')
        --kept;
    const int x10 = d.exponent10;
    if (x10 >= -4 && x10 < p) {
        if (x10 < 0) {
            *out++ = '0';
            *out++ = '.';
            for (int i = -1; i > x10; --i)
                *out++ = '0';
            std::memcpy(out, digits, std::size_t(kept));
            return Text(text, out + kept);
        }
        const int whole = x10 + 1;
        for (int i = 0; i < whole; ++i)
            *out++ = i < kept ? digits[i] : '0';
        if (kept > whole) {
            *out++ = '.';
            std::memcpy(out, digits + whole, std::size_t(kept - whole));
            out += kept - whole;
        }
        return Text(text, out);
    }
    *out++ = digits[0];
    if (kept > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, std::size_t(kept - 1));
        out += kept - 1;
    }
    *out++ = 'e';
    *out++ = x10 < 0 ? '-' : '+';
    const int e = std::abs(x10);
    const int width = e >= 1000 ? 4 : e >= 100 ? 3 : 2;
    WriteDigits(out + width, Wide(e), width);
    return Text(text, out + width);
}

Text FormatA(Real x) {
    return FormatScientific(x, 15);
}

Text FormatNumberForInput(Real x) {
    const Real magnitude = std::fabs(x);
    if (x == 0 || !std::isfinite(x) || magnitude >= Real(1e6L) || magnitude <= Real(1e-4L))
        return FormatNumberDigits(x, 5);
    // Fixed form with 7 decimals, rounded half up at the 8th.
    bool cut = false;
    const Wide eighths = Scaled(Unpack(magnitude), 8, cut);
    const Wide scaled = eighths / 10 + (eighths % 10 >= 5 ? 1 : 0);
    // 1E-4 < |x| < 1E6: at most 14 digits (with the carry to 1E6).
    int width = 8;
    while (width < 14 && scaled >= PowerOfTen(width))
        ++width;
    char text[24];
    char* end = text + 1 + width + 1;
    WriteDigits(end, scaled % PowerOfTen(7), 7);
    end[-8] = '.';
    WriteDigits(end - 8, scaled / PowerOfTen(7), width - 7);
    char* begin = text + 1;
    if (x < 0) *--begin = '-';
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.') --end;
    return Text(begin, end);
}

Text FormatNumberDigits(Real x, int significant) {
    if (x == 0) return "0.0";
    Text out = std::isfinite(x) ? Scientific(x, std::clamp(significant, 1, 18)) : NonFinite(x, 0);
    if (out[0] == ' ') out.erase(0, 1);
    return out;
}

} // namespace zor
