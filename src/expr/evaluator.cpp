#include "expr/evaluator.h"

#include "expr/compiled_expression.h"
#include "expr/rewriter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace zor {

void ClearVariables(VariableArray& variables) {
    variables.fill(NoValue());
}

namespace {

// Values are numbers; the first error ends the evaluation.
struct PlainDomain {
    using Value = Real;
    // Null until EvaluateByRewriting sets it; variable() reads through it, so it must be set
    // before a run.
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

// Points the shared domain at the caller's values, then lets the rewriter fill result and return
// the code. The pointer stays behind after the call but is replaced before the next run. On an
// error the value is 0, whatever result held.
Real EvaluateByRewriting(std::string_view text, const VariableArray& variables, EvalError& error) {
    plainDomain.variables = &variables;
    Real result = 0;
    error = plainRewriter.run(text, result);
    return error != 0 ? 0 : result;
}

namespace {

// The compiled forms of the texts evaluated last. A fit cycles through the function value and
// its terms, so the entry after the last hit is tried first.
// An entry begins a page of its own: the text, the exponents and a short text's registers and
// operations lie within it, so a fit touches one page a term.
struct alignas(4096) CacheEntry {
    char text[WorkingTextCapacity];
    int length = -1;
    CompiledExpression compiled;
};
constexpr int CacheSize = 32;
// Each thread of a batch run keeps its own, made where the thread first evaluates; its entries
// are built where they are first taken, in order, in storage nothing writes before. A run that
// evaluates little (zorfit --help, a short fit) touches no more of the cache's pages than it
// uses, and nothing of it before main, as a cache in static or thread storage would be.
struct Cache {
    alignas(CacheEntry) unsigned char storage[CacheSize][sizeof(CacheEntry)];
    int built = 0;
    int lastHit = 0;
    int nextVictim = 0;
    CacheEntry& entry(int i) { return *std::launder(reinterpret_cast<CacheEntry*>(storage[i])); }
};
static_assert(std::is_trivially_destructible_v<CacheEntry>, "entries are never destroyed");
thread_local std::unique_ptr<Cache> threadCache;

Cache& TheCache() {
    // Not make_unique: value-initialisation would write the whole storage.
    if (!threadCache) threadCache.reset(new Cache);
    return *threadCache;
}

// The texts are short: compared eight bytes at a time in place, without a library call.
inline bool Holds(const CacheEntry& entry, std::string_view text) {
    if (entry.length != int(text.size())) return false;
    const char* a = entry.text;
    const char* b = text.data();
    std::size_t n = text.size();
    // memcpy loads the words because neither text need be aligned. A text of 19 bytes takes two
    // words here and three single bytes below.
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
    Cache& c = TheCache();
    if (c.built > 0) {
        const int following = (c.lastHit + 1) % CacheSize;
        if (following < c.built && Holds(c.entry(following), text)) {
            c.lastHit = following;
            return c.entry(following).compiled;
        }
        // A caller that evaluates one text for many values (a single value, a plot's points).
        if (Holds(c.entry(c.lastHit), text)) return c.entry(c.lastHit).compiled;
        for (int i = 0; i < c.built; ++i) {
            const int k = (c.lastHit + i) % c.built;
            if (Holds(c.entry(k), text)) {
                c.lastHit = k;
                return c.entry(k).compiled;
            }
        }
    }
    if (c.nextVictim == c.built) {
        new (c.storage[c.built]) CacheEntry;
        ++c.built;
    }
    CacheEntry& entry = c.entry(c.nextVictim);
    c.lastHit = c.nextVictim;
    c.nextVictim = (c.nextVictim + 1) % CacheSize;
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
