#pragma once
// The expression evaluator: rewrites a normalised expression text step by step, with numbers
// in the Z store, parenthesised parts in the R store and single operations in the M store,
// and applies the operators in the fixed order ^ * / + -.
#include "common/types.h"
#include "common/ui.h"
#include "expr/eval_errors.h"
#include "expr/math_functions.h"

#include <array>
#include <string_view>

namespace zor {

inline constexpr int VariableCount = 20;
inline constexpr int StoreSlots = 20;
// The working text never grows beyond this; a longer one ends in code 60.
inline constexpr int WorkingTextCapacity = 255;

namespace detail {
inline constexpr unsigned char NoValueBytes[10] = {0xD3, 0x56, 0x71, 0x7A, 0x77,
                                                   0x08, 0xE1, 0xE6, 0x69, 0x80};
} // namespace detail

// The marker of a missing value, -1.23E-4900, from its stored bytes. Compared for equality.
inline Real NoValue() {
    return detail::RealFromBytes(detail::NoValueBytes);
}

namespace detail {
// v == NoValue(), from the stored bits: no other encoding of an extended value equals it.
inline bool IsNoValue(const Real& v) {
    return std::memcmp(&v, NoValueBytes, 10) == 0;
}
} // namespace detail

// Values of X1..X20; element 0 is X1.
using VariableArray = std::array<Real, VariableCount>;

// Sets every slot of the variables to NoValue.
void ClearVariables(VariableArray& variables);

// True for exactly + - * / ^ (not for parentheses).
inline bool IsOperator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

// Evaluates a normalised expression with the given variable values. Returns the value with
// error 0, or sets error to a code (1..22, 50..63) and the value is without meaning.
// Any text is safe: a text longer than the working capacity ends in code 60. Allocates nothing.
// Not re-entrant: the stores are program-wide.
Real EvaluateExpression(std::string_view text, const VariableArray& variables, EvalError& error);

// Shows the message of the code in an error box; nothing for a code without a message.
void ShowEvalError(Ui& ui, EvalError code);

} // namespace zor
