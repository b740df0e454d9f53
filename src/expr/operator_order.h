#pragma once
// Where the fixed operator order (^ * / + -) reads differently from the school rule.
#include <string>
#include <string_view>

namespace zor {

// True when a normalised expression holds, within one parenthesis-free part, a "/" with a
// "*" after it in the same product or a subtracting "-" with a "+" after it: there 1/2*X1
// means 1/(2*X1) and 5-2+1 means 5-(2+1). A "-" at the start of a part or after an operator
// is a sign.
bool OrderDiffersFromSchoolRule(std::string_view text);

// The expression as the fixed order reads it, written for the school rule: parentheses added
// where the two differ ("X1/11*2*PI" gives "X1/(11*2*PI)", "5-2+1" gives "5-(2+1)"), the
// rest as it stands. A text whose parentheses do not match is given back unchanged.
std::string SchoolReading(std::string_view text);

} // namespace zor
