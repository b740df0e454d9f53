/*
 * Adds coefficient times term from index 1 upward and stops at the first term that fails, so on an
 * error the caller gets the partial sum before it.
 */
#include "fit/fitted_value.h"

namespace zor {

Real FittedValue(const FunctionForm& form, int terms,
                 const std::array<Real, MaxTerms + 1>& coefficients, const VariableArray& variables,
                 EvalError& error) {
    Real y = 0;
    error = 0;
    for (int t = 1; t <= terms && t <= MaxTerms; ++t) {
        const Real value = EvaluateExpression(form[std::size_t(t)], variables, error);
        if (error != 0) return y;
        y = coefficients[std::size_t(t)] * value + y;
    }
    return y;
}

} // namespace zor
