#include "expr/evaluator.h"

#include "expr/rewriter.h"

namespace zor {

VariableArray VariableValues = [] {
    VariableArray v;
    ClearVariables(v);
    return v;
}();

void ClearVariables(VariableArray& variables) {
    variables.fill(NoValue());
}

EvalError detail::ApplyOperatorValues(char op, Real left, Real right, Real& result) {
    if (left == NoValue() || right == NoValue()) return 58;
    EvalError error = 0;
    switch (op) {
    case '^':
        result = Power(left, right, error);
        break;
    case '*':
        result = CheckedMultiply(left, right, error);
        break;
    case '/':
        result = CheckedDivide(left, right, error);
        break;
    case '+':
        result = left + right;
        break;
    default:
        result = left - right;
        break;
    }
    return error;
}

namespace {

// Values are numbers; the first error ends the evaluation.
struct PlainDomain {
    using Value = Real;
    const VariableArray* variables = nullptr;

    Real constant(Real value) { return value; }
    Real variable(int n) { return (*variables)[std::size_t(n - 1)]; }
    Real noValue() { return NoValue(); }
    EvalError checkSingle(Real value) { return value == NoValue() ? 59 : 0; }
    EvalError apply(char op, Real left, Real right, Real& result) {
        return detail::ApplyOperatorValues(op, left, right, result);
    }
    EvalError function(Function function, Real x, Real& result) {
        EvalError error = 0;
        result = ApplyFunction(function, x, error);
        return error;
    }
};

// The program-wide stores and working text.
PlainDomain plainDomain;
detail::Rewriter<PlainDomain> plainRewriter(plainDomain);

} // namespace

Real EvaluateExpression(std::string_view text, const VariableArray& variables, EvalError& error) {
    plainDomain.variables = &variables;
    Real result = 0;
    error = plainRewriter.run(text, result);
    return error != 0 ? 0 : result;
}

Real EvaluateExpression(std::string_view text, EvalError& error) {
    return EvaluateExpression(text, VariableValues, error);
}

namespace {

// CP437: \x84 ä, \x94 ö, \xE1 ß. The texts are the program's own, spelling included.
constexpr std::string_view functionMessages[23] = {
    "",
    "x^y: Wurzel aus einer negativen Zahl",
    "x^y: keine reelle L\x94sung",
    "x^y: au\xE1"
    "erhalb der Rechengenauigkeit",
    "x^y: allgemeiner Fehler",
    "ln(x): Argument kleiner Null",
    "tan(x): unzul\x84ssiges Argument",
    "cot(x): unzul\x84ssiges Argument",
    "arcsin(x): unzul\x84ssiges Argument (0<=x<=1)",
    "arccos(x): unzul\x84ssiges Argument (0<=x<=1)",
    "log(x): Argument kleiner Null",
    "exp(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
    "x*y: au\xE1"
    "erhalb der Rechengenauuigkeit",
    "Division durch Null",
    "x/y: au\xE1"
    "erhalb der Rechengenauuigkeit",
    "sinh(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
    "cosh(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
    "tanh(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
    "coth(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
    "arsinh(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
    "arcosh(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
    "artanh(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
    "arcoth(x): au\xE1"
    "erhalb der Rechengenauuigkeit",
};

constexpr std::string_view evaluatorMessages[14] = {
    "Anzahl der M- Speicher zu gro\xE1",
    "Argument einer Funktion nicht im Wertebereich",
    "Keine Reelle L\x94sung (Wurzel)",
    "Allgemeine Fehler",
    "Z- Speicher overflow",
    "R- Speicher overflow",
    "Funktion Auswerten kann die Zahl nicht erkennen",
    "Zahl konnte nicht interpretiert werden",
    "Wert nicht zugewiesen",
    "Argument 1 nicht lesbar",
    "Syntax Error",
    "Syntax Error in Klammerebenen",
    "Keine Operation angegeben",
    "Kann die Variable nicht identifizieren",
};

} // namespace

std::string_view EvalErrorMessage(EvalError code) {
    if (code >= 1 && code <= 22) return functionMessages[code];
    if (code >= 50 && code <= 63) return evaluatorMessages[code - 50];
    return {};
}

void ShowEvalError(Ui& ui, EvalError code) {
    const auto message = EvalErrorMessage(code);
    if (!message.empty()) ui.error(message);
}

} // namespace zor
