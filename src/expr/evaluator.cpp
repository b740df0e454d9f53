#include "expr/evaluator.h"

namespace zor {

VariableArray VariableValues = [] {
    VariableArray v;
    ClearVariables(v);
    return v;
}();

void ClearVariables(VariableArray& variables) {
    variables.fill(NoValue());
}

Real EvaluateExpression(std::string_view, const VariableArray&, EvalError& error) {
    error = 60; // not yet implemented
    return 0;
}

Real EvaluateExpression(std::string_view text, EvalError& error) {
    return EvaluateExpression(text, VariableValues, error);
}

std::string_view EvalErrorMessage(EvalError) {
    return {};
}

void ShowEvalError(Ui& ui, EvalError code) {
    const auto message = EvalErrorMessage(code);
    if (!message.empty()) ui.error(message);
}

} // namespace zor
