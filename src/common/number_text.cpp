#include "common/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// True when the exact decimal expansion of a finite non-zero magnitude has at most 39
// significant digits, so that printing 40 of them involves no rounding.
bool HasShortExpansion(Real magnitude) {
    int exponent2 = 0;
    const Real fraction = std::frexp(magnitude, &exponent2); // magnitude = fraction * 2^exponent2
    auto mantissa = static_cast<unsigned long long>(std::ldexp(fraction, 64));
    int shift = exponent2 - 64;
    int bits = 64;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        ++shift;
        --bits;
    }
    // An integer below 2^125 has fewer than 39 digits; m * 2^-s has as many as m * 5^s.
    if (shift >= 0) return exponent2 <= 125;
    return bits * 0.30103 + (-shift) * 0.69898 + 1 <= 39;
}

// The first `count` (at most 30) significant digits of a finite non-zero magnitude, truncated,
// and the decimal exponent of the first one. printf writes the exact decimal value rounded at
// the 40th digit; that rounding reaches the digits we keep only through a run of nines after
// them, which prints as zeros, and only then the full exact expansion is needed.
// An unsigned number of four 64-bit words, lowest first: enough for a significand times 10^50.
using Wide = std::array<std::uint64_t, 4>;

void MultiplyWide(Wide& w, std::uint64_t factor) {
    unsigned __int128 carry = 0;
    for (std::uint64_t& word : w) {
        carry += static_cast<unsigned __int128>(word) * factor;
        word = static_cast<std::uint64_t>(carry);
        carry >>= 64;
    }
}

// floor(w / 2^shift) when it fits in 64 bits.
bool ShiftedWord(const Wide& w, int shift, std::uint64_t& out) {
    const int word = shift / 64, bit = shift % 64;
    for (int i = word + 2; i < 4; ++i)
        if (w[std::size_t(i)] != 0) return false;
    const std::uint64_t low = w[std::size_t(word)];
    const std::uint64_t high = word + 1 < 4 ? w[std::size_t(word + 1)] : 0;
    if (bit == 0) {
        if (high != 0) return false;
        out = low;
        return true;
    }
    if ((high >> bit) != 0) return false;
    out = (low >> bit) | (high << (64 - bit));
    return true;
}

// floor(m * 10^p / 2^shift) for 0 <= p <= 50 and 0 <= shift < 192, if it fits in 64 bits.
bool ScaledFloor(std::uint64_t m, int p, int shift, std::uint64_t& out) {
    constexpr std::uint64_t Ten19 = 10000000000000000000ULL;
    Wide w{m, 0, 0, 0};
    for (; p >= 19; p -= 19)
        MultiplyWide(w, Ten19);
    std::uint64_t rest = 1;
    for (; p > 0; --p)
        rest *= 10;
    MultiplyWide(w, rest);
    return ShiftedWord(w, shift, out);
}

// The digits of TruncatedDigits by integer arithmetic on the significand, which is exact and
// costs far less than printf; false where the value lies outside the range it handles.
bool TruncatedDigitsExactly(Real magnitude, int count, char* digits, int& exponent10) {
    if (count < 1 || count > 19) return false;
    int e2 = 0;
    const Real fraction = std::frexp(magnitude, &e2); // magnitude = fraction * 2^e2
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    const int shift = 64 - e2; // magnitude = m / 2^shift
    if (shift < 0 || shift >= 192) return false;
    // magnitude lies in [2^(e2-1), 2^e2): the estimate is the exponent or one below it.
    int e10 = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398119521L));
    std::uint64_t low = 1;
    for (int i = 1; i < count; ++i)
        low *= 10;
    for (int attempt = 0; attempt < 2; ++attempt, ++e10) {
        const int p = count - 1 - e10;
        if (p < 0 || p > 50) return false;
        std::uint64_t q = 0;
        if (!ScaledFloor(m, p, shift, q) || q < low) return false;
        // count digits when q < 10^count, that is q / 10 < low.
        if (q / 10 >= low) continue;
        for (int i = count - 1; i >= 0; --i) {
            digits[i] = char('0' + q % 10);
            q /= 10;
        }
        exponent10 = e10;
        return true;
    }
    return false;
}

void TruncatedDigits(Real magnitude, int count, char* digits, int& exponent10) {
    if (TruncatedDigitsExactly(magnitude, count, digits, exponent10)) return;
    char shortText[64];
    // First with four digits more than kept, which printf writes faster: its rounding at the
    // last of them reaches the kept ones only through nines, which print as zeros there.
    std::snprintf(shortText, sizeof shortText, "%.*Le", count + 3, magnitude);
    {
        const char* e = std::strchr(shortText, 'e');
        char found[64];
        int seen = 0;
        for (const char* p = shortText; p < e; ++p)
            if (IsDigit(*p)) found[seen++] = *p;
        bool carried = true;
        for (int i = count; i < seen; ++i)
            carried = carried && found[i] == '0';
        if (!carried && e) {
            std::memcpy(digits, found, std::size_t(count));
            exponent10 = std::atoi(e + 1);
            return;
        }
    }
    std::snprintf(shortText, sizeof shortText, "%.39Le", magnitude);
    const char* text = shortText;
    const char* e = std::strchr(shortText, 'e');
    int seen = 0;
    bool onlyZerosAfter = true;
    for (const char* p = shortText; p < e; ++p) {
        if (!IsDigit(*p)) continue;
        if (seen >= count && *p != '0') onlyZerosAfter = false;
        ++seen;
    }
    std::string longText;
    if (onlyZerosAfter && !HasShortExpansion(magnitude)) {
        // Every extended value has fewer than 11600 significant decimal digits.
        longText.resize(11700);
        std::snprintf(longText.data(), longText.size(), "%.11600Le", magnitude);
        text = longText.c_str();
        e = std::strchr(text, 'e');
    }
    int k = 0;
    for (const char* p = text; p < e && k < count; ++p)
        if (IsDigit(*p)) digits[k++] = *p;
    exponent10 = std::atoi(e + 1);
}

// Adds one to the decimal digit string; returns true when it carried out of the first digit
// (the digits are then all zeros).
bool Increment(char* digits, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Scientific form with `significant` digits rounded half up, the exponent in 4 digits.
Text Scientific(Real x, int significant) {
    char digits[32];
    int exponent10 = 0;
    TruncatedDigits(std::fabs(x), significant + 1, digits, exponent10);
    if (digits[significant] >= '5' && Increment(digits, significant)) {
        digits[0] = '1';
        ++exponent10;
    }
    Text out;
    out += std::signbit(x) ? '-' : ' ';
    out += digits[0];
    out += '.';
    out.append(digits + 1, significant - 1);
    out += 'E';
    out += exponent10 < 0 ? '-' : '+';
    // Four digits hold every exponent of an extended value (|e| < 4952).
    const int e = std::abs(exponent10);
    out += char('0' + e / 1000 % 10);
    out += char('0' + e / 100 % 10);
    out += char('0' + e / 10 % 10);
    out += char('0' + e % 10);
    return out;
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

Text FormatA(Real x) {
    return FormatScientific(x, 15);
}

Text FormatNumberForInput(Real x) {
    const Real magnitude = std::fabs(x);
    if (x == 0 || !std::isfinite(x) || magnitude >= Real(1e6L) || magnitude <= Real(1e-4L))
        return FormatNumberDigits(x, 5);
    // Fixed form with 7 decimals: the digits down to the 8th decimal decide the rounding.
    // 1E-4 < |x| < 1E6, so the leading digit stands at 10^-4 to 10^5: at most 14 digits.
    char digits[32];
    int exponent10 = 0;
    TruncatedDigits(magnitude, 14, digits, exponent10);
    const int kept = exponent10 + 8; // digits down to 10^-7; the next one rounds
    std::string scaled;              // |x| * 10^7, truncated, with leading zeros
    if (exponent10 < 0) scaled.assign(std::size_t(-exponent10 - 1), '0');
    scaled.append(digits, std::size_t(kept));
    if (digits[kept] >= '5' && Increment(scaled.data(), int(scaled.size())))
        scaled.insert(scaled.begin(), '1');
    if (scaled.size() < 8) scaled.insert(0, 8 - scaled.size(), '0');
    Text out = x < 0 ? "-" : "";
    out.append(scaled, 0, scaled.size() - 7);
    out += '.';
    out.append(scaled, scaled.size() - 7, 7);
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

Text FormatNumberDigits(Real x, int significant) {
    if (x == 0) return "0.0";
    Text out = std::isfinite(x) ? Scientific(x, std::clamp(significant, 1, 18)) : NonFinite(x, 0);
    if (out[0] == ' ') out.erase(0, 1);
    return out;
}

} // namespace zor
