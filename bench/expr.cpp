// Nanoseconds per evaluation of a fixed set of expressions: ZOR (replayed recording), ZOR's
// plain rewriting, muparser (double) and hand-written long double code; ratios at the end.
// The hand-written code is what a person writes: x*x*x for X1^3, Horner's rule for the
// polynomial, the C library's functions elsewhere. The C library's power function in their
// place ("libm") is the reference the goal keeps: the evaluator's powers are exact to half a
// unit in the last place, which neither x*x*x nor Horner's rule are.
#include "expr/compiled_expression.h"
#include "expr/evaluator.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#ifdef ZOR_HAVE_MUPARSER
#include <muParser.h>
#endif

using namespace zor;

namespace {

struct Subject {
    const char* name;
    const char* zor;
    const char* muparser;
    Real (*hand)(Real x1, Real x2);
    // The same with the C library's power function where the expression has a power.
    Real (*libm)(Real x1, Real x2);
    // x^y as e^(y ln x), the formula of the range rule, without the checks.
    Real (*sameMath)(Real x1, Real x2);
};

// Needs a positive x, since the logarithm of a negative one is NaN and so is the result. X1 and X2
// below deliver only positive values.
Real Pow(Real x, Real y) {
    return std::exp(y * std::log(x));
}

const Subject subjects[] = {
    {"constant", "2.5", "2.5", [](Real, Real) { return Real(2.5); },
     [](Real, Real) { return Real(2.5); }, [](Real, Real) { return Real(2.5); }},
    {"power", "X1^3", "X1^3", [](Real x1, Real) { return x1 * x1 * x1; },
     [](Real x1, Real) { return std::pow(x1, Real(3)); }, [](Real x1, Real) { return Pow(x1, 3); }},
    {"fraction", "X2^2.5", "X2^2.5", [](Real, Real x2) { return x2 * x2 * std::sqrt(x2); },
     [](Real, Real x2) { return std::pow(x2, Real(2.5)); },
     [](Real, Real x2) { return Pow(x2, Real(2.5)); }},
    {"sin_times", "SIN(X1)*X2", "sin(X1)*X2", [](Real x1, Real x2) { return std::sin(x1) * x2; },
     [](Real x1, Real x2) { return std::sin(x1) * x2; },
     [](Real x1, Real x2) { return std::sin(x1) * x2; }},
    {"ln", "LN(X2)", "ln(X2)", [](Real, Real x2) { return std::log(x2); },
     [](Real, Real x2) { return std::log(x2); }, [](Real, Real x2) { return std::log(x2); }},
    {"polynomial", "1.5+2*X1+3*X1^2+4*X1^3+5*X1^4+6*X1^5+7*X1^6+8*X1^7",
     "1.5+2*X1+3*X1^2+4*X1^3+5*X1^4+6*X1^5+7*X1^6+8*X1^7",
     [](Real x, Real) {
         return ((((((8 * x + 7) * x + 6) * x + 5) * x + 4) * x + 3) * x + 2) * x + Real(1.5);
     },
     [](Real x, Real) {
         return Real(1.5) + 2 * x + 3 * std::pow(x, Real(2)) + 4 * std::pow(x, Real(3)) +
                5 * std::pow(x, Real(4)) + 6 * std::pow(x, Real(5)) + 7 * std::pow(x, Real(6)) +
                8 * std::pow(x, Real(7));
     },
     [](Real x, Real) {
         return Real(1.5) + 2 * x + 3 * Pow(x, 2) + 4 * Pow(x, 3) + 5 * Pow(x, 4) + 6 * Pow(x, 5) +
                7 * Pow(x, 6) + 8 * Pow(x, 7);
     }},
};

// Values cycled through so that nothing is folded at compile time.
constexpr int ValueCount = 64;
// Runs from 0.1 at i = 0 to 0.919 at i = 63, and X2 from 1.5 to 5.91, so every logarithm and power
// in the table stays defined.
Real X1(int i) {
    return Real(0.1) + Real(i) * Real(0.013);
}
Real X2(int i) {
    return Real(1.5) + Real(i) * Real(0.07);
}

using Evaluator = Real (*)(std::string_view, const VariableArray&, EvalError&);

// One evaluation with the next values, by an evaluator and by hand.
struct ZorStep {
    Evaluator evaluate;
    Text text; // callers pass their texts, not C strings
    VariableArray vars;
    int i = 0;
    // All variables are cleared once here; after that only the first two slots change, the only
    // ones the expressions name.
    ZorStep(Evaluator e, const Subject* s) : evaluate(e), text(s->zor) { ClearVariables(vars); }
    void operator()() {
        vars[0] = X1(i);
        vars[1] = X2(i);
        i = (i + 1) % ValueCount;
        EvalError error = 0;
        benchmark::DoNotOptimize(evaluate(text, vars, error));
        benchmark::DoNotOptimize(error);
    }
};

struct HandStep {
    Real (*f)(Real, Real);
    int i = 0;
    void operator()() {
        Real x1 = X1(i), x2 = X2(i);
        // From here the compiler must treat both inputs as unknown, so it cannot work out the
        // result of f in advance.
        benchmark::DoNotOptimize(x1);
        benchmark::DoNotOptimize(x2);
        i = (i + 1) % ValueCount;
        benchmark::DoNotOptimize(f(x1, x2));
    }
};

// The cached replay and the plain rewriting, timed the same way.
template <Evaluator Evaluate> void Zor(benchmark::State& state, const Subject* s) {
    // Built before the loop, so that making the text and clearing the variables stay out of the
    // measured time.
    ZorStep step(Evaluate, s);
    for (auto _ : state)
        step();
}

void Hand(benchmark::State& state, Real (*f)(Real, Real)) {
    HandStep step{f};
    for (auto _ : state)
        step();
}

#ifdef ZOR_HAVE_MUPARSER
void Muparser(benchmark::State& state, const Subject* s) {
    mu::Parser parser;
    double x1 = 0, x2 = 0;
    // The parser keeps the addresses of x1 and x2, so assigning to them in the loop is enough for
    // the next Eval to see new values. Both must outlive its last evaluation.
    parser.DefineVar("X1", &x1);
    parser.DefineVar("X2", &x2);
    parser.SetExpr(s->muparser);
    int i = 0;
    for (auto _ : state) {
        x1 = double(X1(i));
        x2 = double(X2(i));
        i = (i + 1) % ValueCount;
        benchmark::DoNotOptimize(parser.Eval());
    }
}
#endif

// One evaluation through the cache against the library's functions.
constexpr double kEvaluatorGoal = 1.5;

} // namespace

int main(int argc, char** argv) {
    for (const Subject& s : subjects) {
        benchmark::RegisterBenchmark((std::string("zor/") + s.name).c_str(),
                                     Zor<EvaluateExpression>, &s);
        benchmark::RegisterBenchmark((std::string("rewriting/") + s.name).c_str(),
                                     Zor<EvaluateByRewriting>, &s);
        benchmark::RegisterBenchmark((std::string("hand/") + s.name).c_str(), Hand, s.hand);
        benchmark::RegisterBenchmark((std::string("libm/") + s.name).c_str(), Hand, s.libm);
        benchmark::RegisterBenchmark((std::string("samemath/") + s.name).c_str(), Hand, s.sameMath);
#ifdef ZOR_HAVE_MUPARSER
        benchmark::RegisterBenchmark((std::string("muparser/") + s.name).c_str(), Muparser, &s);
#endif
    }
    InitializeWithRepetitions(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-12s %10s %10s %14s %12s %14s %10s\n", "expression", "zor/hand", "zor/libm",
                "zor/samemath", "zor/muparser", "rewriting/hand", "zor ns");
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    for (const Subject& s : subjects) {
        const auto get = [&](const char* kind) {
            return reporter.get(std::string(kind) + "/" + s.name);
        };
        std::printf("%-12s %10.2f %10.2f %14.2f %12.2f %14.2f %10.1f\n", s.name,
                    ratio(get("zor"), get("hand")), ratio(get("zor"), get("libm")),
                    ratio(get("zor"), get("samemath")), ratio(get("zor"), get("muparser")),
                    ratio(get("rewriting"), get("hand")), get("zor"));
    }
    std::puts("");
    for (const Subject& s : subjects) {
        ZorStep zor(EvaluateExpression, &s);
        HandStep libm{s.libm};
        PrintGoal(
            ("EvaluateExpression " + std::string(s.zor) + ", zor / libm").substr(0, 44).c_str(),
            PairedRatio(zor, libm), kEvaluatorGoal);
    }
    benchmark::Shutdown();
    return 0;
}
