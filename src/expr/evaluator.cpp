#include "expr/evaluator.h"

#include "expr/compiled_expression.h"
#include "expr/rewriter.h"

#include <cstdint>
#include <cstring>

namespace zor {

void ClearVariables(VariableArray& variables) {
    variables.fill(NoValue());
}

namespace {

// Values are numbers; the first error ends the evaluation.
struct PlainDomain {
    using Value = Real;
    const VariableArray* variables = nullptr;

    Real constant(Real value) { return value; }
    Real variable(int n) { return (*variables)[std::size_t(n - 1)]; }
    Real noValue() { return NoValue(); }
    EvalError checkSingle(Real value) { return value == NoValue() ? kArgumentUnreadable : 0; }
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
thread_local PlainDomain plainDomain;
thread_local detail::Rewriter<PlainDomain> plainRewriter(plainDomain);

} // namespace

Real EvaluateByRewriting(std::string_view text, const VariableArray& variables, EvalError& error) {
    plainDomain.variables = &variables;
    Real result = 0;
    error = plainRewriter.run(text, result);
    return error != 0 ? 0 : result;
}

namespace {

// The compiled forms of the texts evaluated last. A fit cycles through the function value and
// its terms, so the entry after the last hit is tried first.
struct CacheEntry {
    char text[WorkingTextCapacity];
    int length = -1;
    CompiledExpression compiled;
};
constexpr int CacheSize = 32;
// Each thread of a batch run keeps its own.
thread_local CacheEntry cache[CacheSize];
thread_local int lastHit = 0;
thread_local int nextVictim = 0;

// The texts are short: compared eight bytes at a time in place, without a library call.
inline bool Holds(const CacheEntry& entry, std::string_view text) {
    if (entry.length != int(text.size())) return false;
    const char* a = entry.text;
    const char* b = text.data();
    std::size_t n = text.size();
    for (; n >= 8; n -= 8, a += 8, b += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; --n)
        if (*a++ != *b++) return false;
    return true;
}

CompiledExpression& CompiledFor(std::string_view text) {
    const int following = (lastHit + 1) % CacheSize;
    if (Holds(cache[following], text)) {
        lastHit = following;
        return cache[following].compiled;
    }
    // A caller that evaluates one text for many values (a single value, a plot's points).
    if (Holds(cache[lastHit], text)) return cache[lastHit].compiled;
    for (int i = 0; i < CacheSize; ++i) {
        const int k = (lastHit + i) % CacheSize;
        if (Holds(cache[k], text)) {
            lastHit = k;
            return cache[k].compiled;
        }
    }
    CacheEntry& entry = cache[nextVictim];
    lastHit = nextVictim;
    nextVictim = (nextVictim + 1) % CacheSize;
    std::memcpy(entry.text, text.data(), text.size());
    entry.length = int(text.size());
    entry.compiled.compile(text);
    return entry.compiled;
}

} // namespace

Real EvaluateExpression(std::string_view text, const VariableArray& variables, EvalError& error) {
    if (text.size() > std::size_t(WorkingTextCapacity))
        return EvaluateByRewriting(text, variables, error);
    return CompiledFor(text).evaluate(variables, error);
}

const CompiledExpression* CompiledExpressionFor(std::string_view text) {
    if (text.size() > std::size_t(WorkingTextCapacity)) return nullptr;
    return &CompiledFor(text);
}

void ShowEvalError(Ui& ui, EvalError code) {
    const auto message = EvalErrorMessage(code);
    if (!message.empty()) ui.error(message);
}

} // namespace zor
