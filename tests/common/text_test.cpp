/*
 * Checks the conversions between UTF-8, Unicode and CP437, then the string helpers that work on
 * such text. Byte values are written as hex escapes, so that expectations don't depend on the
 * conversion under test. The tests share no state and need no order.
 */
#include "common/cp437.h"
#include "common/text.h"

#include <gtest/gtest.h>

using namespace zor;
using namespace zor::literals;

TEST(Cp437, GermanLettersAndSymbolsRoundTrip) {
    const std::string t = "Größe Übel Σ≈ ß ä"_cp;
    // The literal is split because a hex escape takes in every hex digit after it, here the e and
    // the b.
    EXPECT_EQ(t, "Gr\x94\xE1"
                 "e \x9A"
                 "bel \xE4\xF7 \xE1 \x84");
    EXPECT_EQ(Cp437ToUtf8(t), "Größe Übel Σ≈ ß ä");
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << b;
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte, true)), b == 0 ? ' ' : byte) << b;
    }
}

TEST(Cp437, InvalidUtf8BecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToCp437("a\xC3(b"), "a?(b");
    // A sequence cut short gives one mark per byte, whereas the valid but unmappable euro sign
    // below gives one for its three bytes.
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

TEST(TextHelpers, EscapeControlsShowsWhatWouldActOnATerminal) {
    using namespace std::string_literals;
    // A control below 0x20 is shown as a caret and the character 0x40 higher: 0x1B gives ^[
    // (0x5B).
    struct Case {
        std::string text;
        QuotedEncoding encoding;
        std::string shown;
    } const cases[] = {
        {"a\x1B]52;c;aGk=\x07z", QuotedEncoding::Utf8, "a^[]52;c;aGk=^Gz"},
        {"\0\t\r\n\x1F\x7F"s, QuotedEncoding::Cp437, "^@^I^M^J^_^?"},
        // C1 controls exist only in Unicode; in CP437 those bytes are letters.
        {"\xC2\x9B"
         "1m \xC2\x80\xC2\xA0 Größe",
         QuotedEncoding::Utf8, "\\x9b1m \\x80\xC2\xA0 Größe"},
        {"\x9B\x81\x84", QuotedEncoding::Cp437, "\x9B\x81\x84"},
        {"\xC2", QuotedEncoding::Utf8, "\xC2"},
        {"X1^2", QuotedEncoding::Cp437, "X1^2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControls(c.text, c.encoding), c.shown) << c.shown;
}
