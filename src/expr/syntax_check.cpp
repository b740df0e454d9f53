#include "expr/syntax_check.h"

#include "common/text.h"
#include "expr/evaluator.h"
#include "expr/rewriter.h"

#include <string>

namespace zor {

void NormaliseExpression(Text& text) {
    UpperCase(text);
    RemoveBlanks(text);
}

namespace {

struct Removal {
    std::string_view word;
    std::size_t removed; // characters taken away per occurrence, from its start
};

// Longer words go before the shorter ones they contain.
constexpr Removal wordSteps[] = {
    {"PI", 2},      {"SQR(", 4},    {"SQRT(", 4},   {"ARCSIN(", 7}, {"ARCCOS(", 7}, {"ARCTAN(", 7},
    {"ARCCOT(", 7}, {"ARSINH(", 7}, {"ARCOSH(", 7}, {"ARTANH(", 7}, {"ARCOTH(", 7}, {"SINH(", 5},
    {"COSH(", 5},   {"TANH(", 5},   {"COTH(", 5},   {"SIN(", 4},    {"COS(", 4},    {"TAN(", 4},
    {"COT(", 4},    {"EXP(", 4},    {"E", 1},       {"LN(", 3},     {"LOG(", 4},
};

constexpr std::string_view symbolSteps[] = {"^", "*", "/", "+", "-", ".", "(", ")", "0",
                                            "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// The characters a text holds. Removing never adds one, so a word with a character the text
// did not hold at first is never found in it: its step can be left out.
struct Characters {
    bool present[256] = {};
    explicit Characters(std::string_view text) {
        for (char c : text)
            present[static_cast<unsigned char>(c)] = true;
    }
    bool hold(std::string_view word) const {
        for (char c : word)
            if (!present[static_cast<unsigned char>(c)]) return false;
        return true;
    }
};

void RemoveEvery(std::string& copy, std::string_view word, std::size_t removed) {
    for (auto at = copy.find(word); at != std::string::npos; at = copy.find(word))
        copy.erase(at, removed);
}

constexpr std::string_view variableNames[VariableCount] = {
    "X1",  "X2",  "X3",  "X4",  "X5",  "X6",  "X7",  "X8",  "X9",  "X10",
    "X11", "X12", "X13", "X14", "X15", "X16", "X17", "X18", "X19", "X20"};

// X20 down to X1, so that X12 is one name; a name goes only where an operator, ")" or the end
// follows it, and the first occurrence that is not followed so ends the search for that name.
void RemoveVariables(std::string& copy, const Characters& characters) {
    for (int n = VariableCount; n >= 1; --n) {
        const std::string_view name = variableNames[n - 1];
        if (!characters.hold(name)) continue;
        for (auto at = copy.find(name); at != std::string::npos; at = copy.find(name)) {
            const auto after = at + name.size();
            if (after < copy.size() && !IsOperator(copy[after]) && copy[after] != ')') break;
            copy.erase(at, name.size());
        }
    }
}

} // namespace

Text CheckLeftOver(std::string_view text) {
    std::string copy(text);
    const Characters characters(text);
    for (const auto& step : wordSteps)
        if (characters.hold(step.word)) RemoveEvery(copy, step.word, step.removed);
    RemoveVariables(copy, characters);
    for (auto symbol : symbolSteps)
        if (characters.hold(symbol)) RemoveEvery(copy, symbol, 1);
    return copy;
}

bool CheckExpression(Ui& ui, std::string_view text) {
    const Text leftOver = CheckLeftOver(text);
    if (leftOver.empty()) return true;
    ui.error(EscapeControls(leftOver, QuotedEncoding::Cp437) + " ist nicht auswertbar");
    return false;
}

namespace {

// The rewriting without values: a value is only whether it refers to nothing, which the
// text alone decides (the variables are taken as set).
struct TextDomain {
    using Value = bool; // true: no value
    Value constant(Real) { return false; }
    Value variable(int) { return false; }
    Value noValue() { return true; }
    EvalError checkSingle(Value none) { return none ? kArgumentUnreadable : 0; }
    EvalError apply(char, Value left, Value right, Value& result) {
        result = false;
        return left || right ? kValueNotAssigned : 0;
    }
    EvalError function(Function, Value, Value& result) {
        result = false;
        return 0;
    }
};

} // namespace

EvalError TextError(std::string_view text) {
    TextDomain domain;
    detail::Rewriter<TextDomain> rewriter(domain);
    bool result = false;
    return rewriter.run(text, result);
}

} // namespace zor
