#pragma once
// Where the fixed operator order (^ * / + -) reads differently from the school rule.
#include <string_view>

namespace zor {

// True when a normalised expression holds, within one parenthesis-free part, a "/" with a
// "*" after it in the same product or a subtracting "-" with a "+" after it: there 1/2*X1
// means 1/(2*X1) and 5-2+1 means 5-(2+1). A "-" at the start of a part or after an operator
// is a sign.
bool OrderDiffersFromSchoolRule(std::string_view text);

} // namespace zor
