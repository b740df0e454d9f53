#include "common/number_text.h"
#include "support/german_locale.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace zor;

namespace {

struct Conversion {
    const char* text;
    int errorPos; // 0: converts
    Real value;
};

TEST(ConvertNumber, AcceptsOnlyTheDecimalGrammar) {
    const Conversion cases[] = {
        {"1.5", 0, 1.5L},     {"  -1.5", 0, -1.5L},
        {"+.5", 0, 0.5L},     {".5", 0, 0.5L},
        {"5.", 0, 5},         {"0.", 0, 0},
        {".", 0, 0}, // what the data files' repair leaves of a bare point: "0." or "."
        {"1e5", 0, 1e5L},     {"2.5E-3", 0, 2.5e-3L},
        {"0.1", 0, 0.1L},     {"1E4998", 7, 0},     // beyond the extended range
        {"0E4998", 0, 0},     {"1E-4998", 0, 0},    // too small: becomes 0
        {"1E4999", 7, 0},                           // exponent not below 4999
        {"1E-4999", 8, 0},    {"1E0004998", 10, 0}, // a fine exponent, but the value overflows
        {"1E-0004998", 0, 0}, {"1.1E4932", 0, 1.1e4932L},
        {"2E4932", 7, 0},     {"inf", 1, 0},
        {"nan", 1, 0},        {"0x10", 2, 0},
        {"1,5", 2, 0},        {"1.5 ", 4, 0}, // a trailing blank does not convert
        {"", 1, 0},           {" ", 2, 0},
        {"-", 2, 0},          {"E5", 1, 0},
        {"1E", 3, 0},         {"1E+", 4, 0},
        {"1E5x", 4, 0},       {"1.2.3", 4, 0},
        {"--1", 2, 0},        {"1 2", 2, 0},
    };
    for (const auto& c : cases) {
        const NumberConversion r = ConvertNumber(c.text);
        EXPECT_EQ(r.errorPos, c.errorPos) << '"' << c.text << '"';
        if (c.errorPos == 0) {
            EXPECT_EQ(r.value, c.value) << c.text;
        }
    }
}

// Every text's value is strtold's bit for bit, on both sides of the digit counts and scales
// where the conversion changes its way (19 significant digits, 10^27) and for halfway cases.
TEST(ConvertNumber, GivesStrtoldsBits) {
    std::vector<std::string> texts = {
        "0.1",
        "-0.0",
        "0.000000",
        "9999999999999999999",
        "18446744073709551615",
        "1.8446744073709551617",
        "123456789012345678.9",
        "1e27",
        "1e28",
        "1e-27",
        "1e-28",
        "9999999999999999999e27",
        "9999999999999999999e-27",
        "0.00000000000000000000000000001",
        "4.9406564584124654e-324",
        "1.00000000000000000001",
        "36028797018963967",
        "9223372036854775807.5",
        "0.30000000000000000000",
        "5e-1",
        "-2.5E+3",
        "12345678.90123",
    };
    std::mt19937_64 random(5);
    for (int k = 0; k < 20000; ++k) {
        const int digits = 1 + int(random() % 21);
        std::string text = random() % 2 ? "-" : "";
        const int point = int(random() % std::uint64_t(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += char('0' + random() % 10);
        }
        if (random() % 3 == 0) text += "E" + std::to_string(int(random() % 70) - 35);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const NumberConversion r = ConvertNumber(text);
        ASSERT_TRUE(r.ok()) << text;
        const Real expected = std::strtold(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&r.value, &expected, 10), 0) << text;
    }
}

TEST(ConvertNumber, IgnoresTheProgramsLocale) {
    // A locale whose decimal point is a comma: the installed one, or one built for the test.
    if (!test::SetGermanLocale(ZOR_BINARY_DIR "/test-locales")) GTEST_SKIP() << "no German locale";
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    const NumberConversion point = ConvertNumber("1.5");
    const NumberConversion comma = ConvertNumber("1,5");
    const Text formatted = FormatA(1.5L);
    const Text input = FormatNumberForInput(-3.25L);
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(point.ok());
    EXPECT_EQ(point.value, 1.5L);
    EXPECT_FALSE(comma.ok());
    EXPECT_EQ(formatted, " 1.50000000000000E+0000");
    EXPECT_EQ(input, "-3.25");
}

TEST(NumberInput, AcceptsWhatA48BitNumberHolds) {
    struct Case {
        const char* text;
        bool number;
        bool integer;
    };
    const Case cases[] = {
        {"1,5", true, false}, // the check reads a comma as a point
        {"1.5", true, false},
        {"-2", true, true},
        {"12", true, true},
        {"-3", true, true},
        {"3E4", true, false},
        {"2.5e-3", true, false},
        {"   7", true, true},
        {"1.5.2", false, false},
        {"1,5,2", false, false},
        {"1E", false, false},
        {"3 4", false, false},
        {"abc", false, false},
        {"", false, false},
        {" ", false, false},
        {"1E38", true, false},
        {"1.7E38", true, false},
        {"1.8E38", false, false},
        {"1E39", false, false},
        {"1E-63", true, false},
        {"1E-70", false, false},
        {"1E64", false, false},
        {"2.0", true, false},
        {"1E1", true, false},
        {"12345678901234567890", true, true},
        {"123456789012345678901", false, false}, // longer than 20 characters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidNumberInput(c.text, 1, 20), c.number) << '"' << c.text << '"';
        EXPECT_EQ(IsValidIntegerInput(c.text, 1, 20), c.integer) << '"' << c.text << '"';
    }
    // The block-length line holds at most two characters.
    EXPECT_TRUE(IsValidIntegerInput("12", 1, 2));
    EXPECT_FALSE(IsValidIntegerInput("2,5", 1, 2));
    EXPECT_FALSE(IsValidIntegerInput("123", 1, 2));
    EXPECT_FALSE(IsValidIntegerInput("", 1, 2));
    EXPECT_EQ(ConvertNumber48("1E-45").value, 0); // below the smallest 48-bit number
}

TEST(NumberInput, WhatTheLineAcceptsAlsoConvertsWithFullPrecision) {
    for (const char* text : {"1,5", "-0,25", "1,5E3", "1.5"}) {
        ASSERT_TRUE(IsValidNumberInput(text, 1, 20)) << text;
        EXPECT_TRUE(ConvertTypedNumber(text).ok()) << text;
    }
    EXPECT_EQ(ConvertTypedNumber("1,5").value, 1.5L);
    EXPECT_EQ(ConvertTypedNumber("-0,25").value, -0.25L);
    // Only the first comma is a point, as in the check; the 80-bit range, not the 48-bit one.
    EXPECT_FALSE(ConvertTypedNumber("1,5,2").ok());
    EXPECT_TRUE(ConvertTypedNumber("1E300").ok());
    EXPECT_EQ(ConvertTypedNumber("0,1").value, ConvertNumber("0.1").value);
}

struct Formatted {
    Real x;
    const char* text;
};

TEST(FormatA, Writes23CharactersRoundedHalfUpOnTheExactValue) {
    Real smallest = 0;
    {
        const unsigned char bytes[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::memcpy(&smallest, bytes, 10);
    }
    const Formatted cases[] = {
        {1.5L, " 1.50000000000000E+0000"},
        {-0.00123L, "-1.23000000000000E-0003"},
        {0, " 0.00000000000000E+0000"},
        {-0.0L, " 0.00000000000000E+0000"},
        {1 / 3.0L, " 3.33333333333333E-0001"},
        {2 / 3.0L, " 6.66666666666667E-0001"},
        {0.00390625L, " 3.90625000000000E-0003"},
        // Exact binary values whose 16th digit is a final 5: half up, not half to even.
        {std::ldexp(1.0L, -22), " 2.38418579101563E-0007"}, // 2.384185791015625E-7
        {1234567890123445.0L, " 1.23456789012345E+0015"},
        {9999999999999995.0L, " 1.00000000000000E+0016"},
        {9999999999999994.0L, " 9.99999999999999E+0015"},
        {-1e4000L, "-1.00000000000000E+4000"},
        {LDBL_MAX, " 1.18973149535723E+4932"},
        {smallest, " 3.64519953188247E-4951"},
        {-1.23e-4900L, "-1.23000000000000E-4900"},
        {100, " 1.00000000000000E+0002"},
        // 2^40 * 10^26: a long exact expansion whose digits after the 13th are all zeros.
        {std::ldexp(1e26L, 40), " 1.09951162777600E+0038"},
        {INFINITY, " INF                   "},
    };
    for (const auto& c : cases) {
        const Text t = FormatA(c.x);
        EXPECT_EQ(t, c.text);
        EXPECT_EQ(t.size(), 23u);
    }
}

TEST(FormatScientific, IsFormatAWithOtherDigits) {
    EXPECT_EQ(FormatScientific(1 / 3.0L, 9), " 3.33333333E-0001");
    EXPECT_EQ(FormatScientific(-2 / 3.0L, 9), "-6.66666667E-0001");
    EXPECT_EQ(FormatScientific(9.9999999996L, 9), " 1.00000000E+0001");
    EXPECT_EQ(FormatScientific(0, 4), " 0.000E+0000");
    EXPECT_EQ(FormatScientific(std::numeric_limits<Real>::quiet_NaN(), 9), " NAN" + Text(13, ' '));
    EXPECT_EQ(FormatScientific(1e300L, 20), " 1.0000000000000000000E+0300");
    for (Real x : {1.5L, -1e-40L, 123456.789L})
        EXPECT_EQ(FormatScientific(x, 15), FormatA(x));
    // Nines after the rounding digit that a shorter print would round into it.
    EXPECT_EQ(FormatScientific(1.2344999999L, 4), " 1.234E+0000");
    EXPECT_EQ(FormatScientific(-9.9949999999999L, 4), "-9.995E+0000");
    EXPECT_EQ(FormatScientific(1.23449L, 4), " 1.234E+0000");
    EXPECT_EQ(FormatScientific(1.23451L, 4), " 1.235E+0000");
    EXPECT_EQ(FormatScientific(0.99999999999L, 9), " 1.00000000E+0000");
    // Appended, the texts without digits are the same.
    constexpr Real kInf = std::numeric_limits<Real>::infinity();
    for (const Real x : {Real(0), -Real(0), kInf, -kInf, std::numeric_limits<Real>::quiet_NaN(),
                         -std::numeric_limits<Real>::quiet_NaN()})
        for (int significant : {1, 4, 9, 15, 20}) {
            Text appended = "<";
            AppendScientific(appended, x, significant);
            EXPECT_EQ(appended, "<" + FormatScientific(x, significant)) << x << " " << significant;
        }
}

// Values for the formatters' comparisons with printf: every binary exponent with random
// significands, denormals, both sides of powers of ten, exact ties at many lengths, runs of
// nines and zeros.
std::vector<Real> AwkwardValues() {
    std::mt19937_64 random(7);
    std::vector<Real> values;
    const auto fromBits = [](std::uint64_t m, int biased) {
        unsigned char bytes[16] = {};
        std::memcpy(bytes, &m, 8);
        bytes[8] = std::uint8_t(biased);
        bytes[9] = std::uint8_t(biased >> 8);
        Real x = 0;
        std::memcpy(&x, bytes, 10);
        return x;
    };
    constexpr std::uint64_t kLeadingOne = 1ULL << 63;
    // Every exponent near 1, where most numbers are; a sample of the others and both ends.
    for (int biased = 1; biased < 0x7fff;
         biased +=
         std::abs(biased - 0x3fff) < 300 || biased < 40 || biased > 0x7fff - 40 ? 1 : 97) {
        values.push_back(fromBits(random() | kLeadingOne, biased));
        values.push_back(fromBits(kLeadingOne, biased));
        values.push_back(fromBits(~0ULL, biased));
    }
    for (int i = 0; i < 320;
         ++i) // denormals of every width (no leading one, as the FPU makes them)
        values.push_back(fromBits(random() >> (1 + i % 63), 0));
    values.push_back(fromBits(1, 0));
    for (int k = -4950; k <= 4932; k += (k > -60 && k < 60) ? 1 : 331) {
        const Real power = std::pow(10.0L, Real(k));
        for (Real x : {power, std::nextafter(power, 0.0L), std::nextafter(power, 2 * power)})
            values.push_back(x);
    }
    // Odd multiples of small powers of two end in a 5: ties wherever their expansion ends
    // one digit after the rounding; and n * 10^z with n ending in 5, exact for small n.
    for (int k = 1; k <= 90; ++k)
        for (int bits : {1, 3, 10, 20, 33, 50, 64}) {
            const std::uint64_t m = (random() >> (64 - bits)) | 1;
            values.push_back(std::ldexp(Real(m), -k));
        }
    for (std::uint64_t n : {5ULL, 15ULL, 125ULL, 12345ULL, 999999995ULL, 123456789012345ULL})
        for (int z = 0; z <= 30; ++z)
            values.push_back(Real(n) * std::pow(10.0L, Real(z)));
    for (const char* nines :
         {"0.99999999999999999", "9.9949999999999999999", "9.99999999999999999999",
          "99999999999999999999", "1.00000000000000001", "1234567890123456789",
          "18446744073709551615", "9.5", "0.95"})
        values.push_back(std::strtold(nines, nullptr));
    for (int k = 1; k <= 64; ++k) {
        values.push_back(1 - std::ldexp(1.0L, -k));
        values.push_back(std::ldexp(1.0L, k) - 1);
    }
    std::vector<Real> both;
    for (Real x : values) {
        both.push_back(x);
        both.push_back(-x);
    }
    return both;
}

// printf's digits of |x| truncated, the first of them and `count` - 1 more (the exact
// decimal value cut, as printf writes it in the rounding mode toward zero), and the exponent.
std::string TruncatedDigits(Real x, int count, int& exponent) {
    const int mode = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    char text[64];
    std::snprintf(text, sizeof text, "%.*Le", count - 1, std::fabs(x));
    std::fesetround(mode);
    std::string digits;
    for (const char* p = text; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    exponent = std::atoi(std::strchr(text, 'e') + 1);
    return digits;
}

// FormatScientific's text from printf's truncated digits, rounded half up.
Text ScientificFromPrintf(const std::string& truncated, int exponent, bool negative,
                          int significant) {
    std::string kept = truncated.substr(0, std::size_t(significant));
    if (truncated[std::size_t(significant)] >= '5') {
        int i = significant - 1;
        for (; i >= 0 && kept[std::size_t(i)] == '9'; --i)
            kept[std::size_t(i)] = '0';
        if (i < 0) {
            kept[0] = '1';
            ++exponent;
        } else {
            ++kept[std::size_t(i)];
        }
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return (negative ? "-" : " ") + kept.substr(0, 1) + "." + kept.substr(1) + tail;
}

TEST(FormatScientific, AgreesWithPrintfsExactDigitsForEveryExponentAndPrecision) {
    for (const Real x : AwkwardValues()) {
        if (x == 0) continue;
        int exponent = 0;
        const std::string truncated = TruncatedDigits(x, 21, exponent);
        for (int significant = 1; significant <= 20; ++significant) {
            const Text expected =
                ScientificFromPrintf(truncated, exponent, std::signbit(x), significant);
            if (significant >= 2) {
                ASSERT_EQ(FormatScientific(x, significant), expected)
                    << significant << " digits of " << truncated << "E" << exponent;
                Text appended = "<";
                AppendScientific(appended, x, significant);
                ASSERT_EQ(appended, "<" + expected);
            }
            if (significant <= 18) {
                ASSERT_EQ(FormatNumberDigits(x, significant), expected.substr(expected[0] == ' '))
                    << significant << " digits of " << truncated << "E" << exponent;
            }
        }
    }
}

TEST(FormatGeneral, IsPrintfsLgForEveryExponentAndPrecision) {
    std::vector<Real> values = AwkwardValues();
    for (Real x : {0.0L, -0.0L, 1e-4L, 9.99999e-5L, 0.0001L, 123456.0L, 1e21L, 1e20L})
        values.push_back(x);
    for (const Real x : values)
        for (int precision : {0, 1, 2, 6, 9, 15, 17, 18, 19, 20, 21}) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*Lg", precision, x);
            ASSERT_EQ(FormatGeneral(x, precision), expected) << precision;
        }
    EXPECT_EQ(FormatGeneral(INFINITY, 21), "inf");
    EXPECT_EQ(FormatGeneral(-INFINITY, 21), "-inf");
    EXPECT_EQ(FormatGeneral(std::numeric_limits<Real>::quiet_NaN(), 21), "nan");
}

TEST(FormatNumberForInput, AgreesWithPrintfsExactDigits) {
    std::mt19937_64 random(11);
    std::vector<Real> values = AwkwardValues();
    std::uniform_real_distribution<double> exponent(-4, 6);
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::pow(10.0L, Real(exponent(random))) * (i % 2 ? -1 : 1));
    for (int k = -4; k < 6; ++k)
        for (int digits = 1; digits <= 14; ++digits) // ties and nines at the 8th decimal
            for (const char* tail : {"5", "49999999", "99999995", "4999"}) {
                std::string text = "1." + std::string(std::size_t(digits), '9') + tail;
                values.push_back(std::strtold(text.c_str(), nullptr) * std::pow(10.0L, Real(k)));
            }
    for (const Real x : values) {
        const Real magnitude = std::fabs(x);
        if (!(magnitude > 1e-4L && magnitude < 1e6L)) continue;
        const int mode = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        char text[64];
        std::snprintf(text, sizeof text, "%.8Lf", magnitude);
        std::fesetround(mode);
        // Half up at the 8th decimal, then the zeros and a bare point dropped.
        std::string fixed(text, std::strlen(text) - 1);
        if (text[std::strlen(text) - 1] >= '5') {
            int i = int(fixed.size()) - 1;
            for (; i >= 0 && (fixed[std::size_t(i)] == '9' || fixed[std::size_t(i)] == '.'); --i)
                if (fixed[std::size_t(i)] == '9') fixed[std::size_t(i)] = '0';
            if (i < 0)
                fixed.insert(0, "1");
            else
                ++fixed[std::size_t(i)];
        }
        while (fixed.back() == '0')
            fixed.pop_back();
        if (fixed.back() == '.') fixed.pop_back();
        ASSERT_EQ(FormatNumberForInput(x), (x < 0 ? "-" : "") + fixed) << text;
    }
}

TEST(FormatNumberForInput, WritesTheShortInputText) {
    const Formatted cases[] = {
        {0.5L, "0.5"},
        {2, "2"},
        {-3.25L, "-3.25"},
        {1 / 3.0L, "0.3333333"},
        {2 / 3.0L, "0.6666667"},
        {0.00012L, "0.00012"},
        {1234567, "1.2346E+0006"},
        {-1234567, "-1.2346E+0006"},
        {1234450, "1.2345E+0006"},  // half up on the exact value
        {0.00390625L, "0.0039063"}, // half up, also where it is exactly half
        {0.0001L, "1.0000E-0004"},
        {1e-5L, "1.0000E-0005"},
        {1e6L, "1.0000E+0006"},
        {999999.99999999L, "1000000"},
        {999999.5L, "999999.5"},
        {0.99999999L, "1"},
        {-0.99999996L, "-1"},
        {9.99999996L, "10"},
        {0.1L, "0.1"},
        {-0.00011L, "-0.00011"},
        {12345.678901L, "12345.678901"},
        {99999.5e6L, "1.0000E+0011"}, // the carry moves the exponent
        {0, "0.0"},
        {-0.0L, "0.0"},
        {static_cast<float>(0.1), "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumberForInput(c.x), c.text) << double(c.x);
}

} // namespace
