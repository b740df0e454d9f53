#pragma once
// Shared numeric and text types of the engine.
#include <cstdint>
#include <string>

namespace zor {

// 80-bit x87 extended precision on x86-64; every computation of the engine uses it.
using Real = long double;
static_assert(sizeof(Real) >= 10, "Real must be the 80-bit extended type");

// Error code of the expression language: 0 success, 1..22 numeric functions, 50..63 evaluator.
using EvalError = std::int16_t;

// Engine texts are code page 437 bytes, one byte a character.
using Text = std::string;

} // namespace zor
