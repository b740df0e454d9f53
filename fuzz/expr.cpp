// Any bytes as an expression: normalise, check, evaluate, format. The recorded and replayed
// form must give exactly what the plain rewriting gives.
#include "common/number_text.h"
#include "expr/compiled_expression.h"
#include "expr/evaluator.h"
#include "expr/syntax_check.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zor;

namespace {

// Builds one of four fixed variable sets, so a failing input replays with the same numbers.
// Clearing comes first because case 2 leaves the odd entries as ClearVariables set them.
VariableArray VariableSet(int which) {
    VariableArray v;
    ClearVariables(v);
    for (int i = 0; i < VariableCount; ++i) {
        switch (which) {
        case 0:
            // Small values of both signs: entry 0 is -2, entry 5 is -0.15 and entry 6 is 0.22.
            v[std::size_t(i)] = Real(i) * 0.37L - 2;
            break;
        case 1:
            // Zeros for divisions, and powers of two with exponents from -8000 to 7999; entry 1 is
            // 2^-7003.
            v[std::size_t(i)] = i % 3 == 0 ? 0 : std::ldexp(Real(1), (i * 997) % 16000 - 8000);
            break;
        case 2:
            if (i % 2 == 0) v[std::size_t(i)] = -Real(i) - 0.5L;
            break;
        default: {
            // The edges of the range: sums beyond it, quotients of values below normal.
            const Real edges[] = {1.1e4932L, -1.1e4932L, std::ldexp(Real(1), -16400), 1e4900L, 1};
            // Entries five apart are equal, so adding two that hold 1.1e4932 overflows the 80-bit
            // format, which ends near 1.19e4932.
            v[std::size_t(i)] = edges[i % 5];
            break;
        }
        }
    }
    return v;
}

// Any two NaNs match. Otherwise the 10 bytes of an 80-bit value must agree, so +0 and -0 differ,
// while the padding after them is ignored.
bool Same(Real a, Real b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, 10) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 255) size = 255;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    Text text = raw;
    NormaliseExpression(text);
    (void)CheckLeftOver(raw);
    (void)CheckLeftOver(text);
    // One object compiles both texts in turn, so nothing kept from the first may change the second
    // result.
    CompiledExpression compiled;
    for (const Text* t : {&raw, static_cast<const Text*>(&text)}) {
        compiled.compile(*t);
        for (int set = 0; set < 4; ++set) {
            const VariableArray vars = VariableSet(set);
            EvalError plainError = 0, compiledError = 0, cachedError = 0;
            const Real plain = EvaluateByRewriting(*t, vars, plainError);
            const Real replayed = compiled.evaluate(vars, compiledError);
            const Real cached = EvaluateExpression(*t, vars, cachedError);
            // The values must match even when an error is reported, not just the error codes.
            if (plainError != compiledError || plainError != cachedError ||
                !Same(plain, replayed) || !Same(plain, cached))
                std::abort();
            if (plainError == 0) {
                // No value that is not finite leaves the evaluator.
                if (!std::isfinite(plain)) std::abort();
                if (FormatA(plain).size() != 23) std::abort();
                (void)FormatNumberForInput(plain);
            }
        }
    }
    (void)ConvertNumber(raw);
    (void)ConvertNumber48(raw);
    (void)IsValidIntegerInput(raw, 1, 20);
    return 0;
}
