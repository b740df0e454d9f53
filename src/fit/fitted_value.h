#pragma once
// The fitted function at any point: sum of a_t * term t, the terms evaluated in order, for
// the plot's curves (the records' own fitted values are in fit/residuals.h).
#include "common/types.h"
#include "expr/evaluator.h"
#include "fit/function_form.h"

#include <array>

namespace zor {

// error is the code of the first term that fails; the sum may be infinite after an overflow.
Real FittedValue(const FunctionForm& form, int terms,
                 const std::array<Real, MaxTerms + 1>& coefficients, const VariableArray& variables,
                 EvalError& error);

} // namespace zor
