/*
 * Pins the conversion between UTF-8 and code page 437 in both directions, malformed input
 * included, and the blank and upper-case helpers.
 */
#include "common/cp437.h"
#include "common/text.h"

#include <gtest/gtest.h>

using namespace zor;
using namespace zor::literals;

TEST(Cp437, GermanLettersAndSymbolsRoundTrip) {
    const std::string t = "Größe Übel Σ≈ ß ä"_cp;
    // The literal is split because a hex escape would take a following e or b as another digit.
    EXPECT_EQ(t, "Gr\x94\xE1"
                 "e \x9A"
                 "bel \xE4\xF7 \xE1 \x84");
    EXPECT_EQ(Cp437ToUtf8(t), "Größe Übel Σ≈ ß ä");
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << b;
        // With the second argument set, byte 0 comes back as a blank; the other 255 bytes still
        // return unchanged.
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte, true)), b == 0 ? ' ' : byte) << b;
    }
}

TEST(Cp437, InvalidUtf8BecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToCp437("a\xC3(b"), "a?(b");
    EXPECT_EQ(Utf8ToCp437("\xE2\x82"), "??");
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));     // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_TRUE(IsValidUtf8("Größe"));
    EXPECT_EQ(Utf8ToCp437("€"), "?");
}

TEST(TextHelpers, BlanksAndCase) {
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank(" \t "));
    std::string s = " a b  c ";
    RemoveBlanks(s);
    EXPECT_EQ(s, "abc");
    std::string u = "sin(x1)+\x84z"; // a-umlaut stays
    UpperCase(u);
    EXPECT_EQ(u, "SIN(X1)+\x84Z");
}
