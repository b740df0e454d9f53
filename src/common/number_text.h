#pragma once
// Numbers as text: the program's decimal readers and its two number formats.
// Every grammar is checked by hand, independent of the locale; only the value of an
// accepted text comes from strtold in the C locale.
#include "common/types.h"

#include <string_view>

namespace zor {

struct NumberConversion {
    Real value = 0;
    // 0 when the text converted; otherwise the 1-based position of the first character that
    // could not be used, or length + 1 when the text ended too early or its value is out of range.
    int errorPos = 0;
    bool ok() const { return errorPos == 0; }
};

// The program's standard 80-bit conversion (data files, typed values, the evaluator's literals):
// leading blanks, an optional sign, digits with an optional "." (at least a digit or the point),
// an optional exponent of "E"/"e", an optional sign and digits whose value lies strictly between
// -4999 and 4999. Nothing may follow; a decimal comma is not accepted. A value beyond the
// extended range fails; one too small for it becomes a denormal or 0.
NumberConversion ConvertNumber(std::string_view text);

// The number input line's 48-bit conversion: as above, but the exponent's magnitude is at most
// 63 and the value's magnitude at most that of the 6-byte real (about 1.7E38); smaller
// magnitudes than its smallest one become 0.
NumberConversion ConvertNumber48(std::string_view text);

// A number typed into a dialog's number line: ConvertNumber with the text's first "," read as
// ".", the same reading the line's validity rule makes, so that what the line accepts also
// converts (German users type 1,5).
NumberConversion ConvertTypedNumber(std::string_view text);

// The validity rule of a number input line: length within [minLength, maxLength] and the text,
// with its first "," read as ".", converts as a 48-bit number.
bool IsValidNumberInput(std::string_view text, int minLength, int maxLength);

// The validity rule of an integer input line: that of the number input line, and the text holds
// none of ".", ",", "E", "e".
bool IsValidIntegerInput(std::string_view text, int minLength, int maxLength);

// A(x): exactly 23 characters, a sign position (blank for zero, negative zero and positive
// values), one digit, ".", 14 digits, "E", the exponent's sign and 4 exponent digits. Rounded
// to 15 significant digits, half up on the exact decimal value of x.
Text FormatA(Real x);

// The same form with `significant` digits (2 to 20) in place of 15: 8 + significant characters.
Text FormatScientific(Real x, int significant);

// FormatScientific appended to out, without a text of its own for each number of a table.
void AppendScientific(Text& out, Real x, int significant);

// printf's "%.*Lg" in the C locale and the default rounding mode (half to even on the exact
// value), for `precision` up to 21, at a fraction of printf's cost for long double.
Text FormatGeneral(Real x, int precision);

// The short text that pre-fills a number input line: for |x| >= 1E6 or |x| <= 1E-4 the
// 13-character exponent form (5 significant digits), otherwise 7 decimals with trailing zeros
// and then a trailing point removed; blanks removed; zero (of either sign) is "0.0".
// Rounding is half up on the exact decimal value.
Text FormatNumberForInput(Real x);

// The exponent form of FormatNumberForInput with `significant` digits (1 to 18), for a text
// that must tell close values apart; zero is "0.0".
Text FormatNumberDigits(Real x, int significant);

} // namespace zor
