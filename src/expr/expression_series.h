#pragma once
// Expressions evaluated at many points at once, such as the samples of a curve: each recorded
// operation runs over all points before the next, and an operation whose variables hold the
// same values as at the last evaluation keeps its results. Point by point the values and
// codes are those EvaluateExpression gives.
#include "common/types.h"
#include "expr/compiled_expression.h"
#include "expr/evaluator.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace zor {

namespace detail {
// What a column of values holds, so that an operation over it can leave out the checks that
// no point needs.
struct ColumnFacts {
    bool noValue = false;  // some point holds NoValue
    bool special = false;  // some point is denormal, infinite or not a number
    bool same = false;     // every point holds the same bits
    int low = 0, high = 0; // the binary exponents of the other points
    // The zeros lie at points zeroFrom to zeroTo, if at all.
    int zeroFrom = 0, zeroTo = -1;
    bool zero() const { return zeroFrom <= zeroTo; }
    bool zeroIn(int from, int to) const { return zeroFrom <= to && from <= zeroTo; }
};
ColumnFacts FactsOf(const Real* values, int count);
// Copies of extended values by their bytes, without the FPU's slow loads and stores of them.
void FillValues(std::vector<Real>& column, Real value);
} // namespace detail

// The values of X1..X20 at each point, variable by variable.
class SeriesPoints {
  public:
    explicit SeriesPoints(int count);
    int count() const { return count_; }

    // Variable n (1..20) at every point; only a change of bits counts as a change.
    void set(int variable, const std::vector<Real>& values);
    void fill(int variable, Real value);

    // The variables at point i, as a single evaluation would read them.
    VariableArray point(int i) const;

    const Real* column(int variable) const;
    const detail::ColumnFacts& facts(int variable) const {
        return facts_[std::size_t(variable - 1)];
    }
    // Counts the changes of a variable.
    std::uint64_t generation(int variable) const { return generations_[std::size_t(variable - 1)]; }

    // Xn^k at every point as Power gives it, for an exponent with no fraction and
    // 2 <= k <= MaxSharedPower, with the facts of that column; null where some point could
    // fail or need a logarithm, or k is larger, and the caller raises point by point. The
    // powers of a variable come from one chain a point: each the one below it times the
    // value, a product the integer way, rounded once; all the powers the series expect
    // (expectPower) are formed in one pass, so the powers X1^2 .. X1^19 of the terms of a form
    // cost a product each.
    static constexpr std::uint32_t MaxSharedPower = 63;
    const Real* wholePower(int variable, const detail::Exponent& y,
                           detail::ColumnFacts& facts) const;

    // A function of Xn at every point as ApplyFunction gives it, with the facts of that column
    // and the code at each point (null where no point fails): formed once for the values the
    // variable holds, however many expressions call it (LN(X1), X1*LN(X1), LN(X1)^2). SIN and
    // COS of a variable that the series expect both are formed together.
    const Real* functionOf(int variable, Function function, detail::ColumnFacts& facts,
                           const EvalError*& codes) const;

    // What a series will ask for, told when it is made, so that the columns it shares with
    // others are formed together.
    void expectPower(int variable, std::uint32_t k) const;
    void expectFunction(int variable, Function function) const;

  private:
    int count_;
    std::vector<Real> columns_[VariableCount]; // empty until set: then noValues_
    mutable std::vector<Real> noValues_;
    detail::ColumnFacts facts_[VariableCount];
    std::uint64_t generations_[VariableCount] = {};
    struct Powers {
        std::uint64_t generation = ~std::uint64_t(0); // of the values they are powers of
        std::uint32_t reached = 0;                    // the chain holds the values ^ reached
        std::vector<std::uint64_t> base;              // the significands, 0 for a zero
        std::vector<detail::Wide> chain;
        std::uint64_t expected = 0; // bit k: a series raises the variable to k
        std::uint64_t formed = 0;   // bit k: columns[k] holds the values ^ k
        std::vector<std::unique_ptr<std::vector<Real>>> columns; // by exponent
        std::vector<detail::ColumnFacts> facts;                  // by exponent
    };
    mutable Powers powers_[VariableCount];
    struct FunctionColumn {
        std::uint64_t generation = ~std::uint64_t(0); // of the values it is the function of
        std::vector<Real> values;
        std::vector<EvalError> codes; // empty where no point fails
        detail::ColumnFacts facts;
    };
    mutable std::unique_ptr<FunctionColumn> functions_[VariableCount][FunctionCount];
    mutable std::uint32_t expectedFunctions_[VariableCount] = {}; // bit: the function
    FunctionColumn& functionColumn(std::size_t v, Function function) const;
};

class ExpressionSeries {
  public:
    ExpressionSeries(std::string_view text, const SeriesPoints& points);

    // Evaluates at every point. value(i) is the value at point i where errors() is null or
    // errors()[i] is 0; otherwise errors()[i] is the code.
    void evaluate();
    Real value(int i) const {
        if (!deferred_) return values_[i];
        // The last operation, a product that cannot fail, is left to the reader: its value is
        // formed here instead of being stored and read again. A zero factor gives +0.
        const Real& x = factors_[0][same_ ? 0 : i];
        const Real& y = factors_[1][i];
        if ((zeroFactor_[0].zero() && detail::SignificandOf(x) == 0) ||
            (zeroFactor_[1].zero() && detail::SignificandOf(y) == 0))
            return 0;
        return x * y;
    }
    // to := value(i); a stored value by its bytes, which costs less than through the FPU.
    void copyValue(int i, Real& to) const {
        if (deferred_)
            to = value(i);
        else
            std::memcpy(&to, &values_[i], 10);
    }
    const EvalError* errors() const { return anyError_ ? errors_.data() : nullptr; }
    // Bit n - 1: the evaluation reads Xn.
    std::uint32_t variablesRead() const { return byRewriting_ ? ~std::uint32_t(0) : reads_; }

    // When the value is the product of a factor that is the same nonzero value at every point
    // and another: that first factor, else null; the other's values and facts. Where the other
    // is not zero, the value is their plain product.
    const Real* sameFactor() const {
        return deferred_ && same_ && !zeroFactor_[0].zero() ? factors_[0] : nullptr;
    }
    const Real* otherFactor() const { return factors_[1]; }
    // The values as a column, when they are not a product left to the reader.
    const Real* column() const { return deferred_ ? nullptr : values_; }
    const detail::ColumnFacts& otherFacts() const { return zeroFactor_[1]; }

    // s_j := c * value(i + j) + s_j for j < 4, each as that statement alone forms it.
    // Inlined, so that the sums stay in the FPU, whose eight registers hold them with the
    // factors; each 80-bit value read from memory costs more than an operation.
    [[gnu::always_inline]] void accumulate4(Real c, int i, Real& s0, Real& s1, Real& s2,
                                            Real& s3) const {
        if (deferred_ && same_ && !zeroFactor_[0].zeroIn(0, 0) &&
            !zeroFactor_[1].zeroIn(i, i + 3)) {
            // No zero factor: the product of the checked operation is the plain one.
            const Real x = factors_[0][0];
            const Real* y = factors_[1] + i;
            s0 = c * (x * y[0]) + s0;
            s1 = c * (x * y[1]) + s1;
            s2 = c * (x * y[2]) + s2;
            s3 = c * (x * y[3]) + s3;
            return;
        }
        s0 = c * value(i) + s0;
        s1 = c * value(i + 1) + s1;
        s2 = c * value(i + 2) + s2;
        s3 = c * value(i + 3) + s3;
    }

  private:
    struct Step {
        CompiledExpression::Instruction instruction;
        std::uint32_t variables;      // bit n - 1: the result depends on Xn
        std::vector<EvalError> codes; // per point, where the step can fail at some
        bool failed = false;
    };
    struct Register {
        std::vector<Real> values;     // constants and results; variables are the points' columns
        const Real* shared = nullptr; // a column of the points' powers instead of values
        detail::ColumnFacts facts;
        bool operand = false; // read by a later step, which needs its facts
    };
    const Real* column(int reg) const;
    const detail::ColumnFacts& facts(int reg) const;
    void run(Step& step);
    bool fastProduct(const detail::ColumnFacts& a, const detail::ColumnFacts& b) const;

    const SeriesPoints& points_;
    std::vector<Step> steps_;
    std::vector<Register> registers_;
    detail::Exponent exponents_[StoreSlots];
    std::uint32_t reads_ = 0; // the variables read
    std::uint64_t seen_[VariableCount] = {};
    bool evaluated_ = false;
    // A text whose recording did not fit is rewritten at each point.
    bool byRewriting_ = false;
    std::string text_;
    std::vector<Real> rewritten_;
    const Real* values_ = nullptr;
    std::vector<EvalError> errors_;
    std::vector<EvalError> codes_; // of a step's column, before they are told
    bool anyError_ = false;
    // The product whose result is the value, when the reader forms it.
    int last_ = -1; // the step of that product, or -1
    bool deferred_ = false;
    bool wasDeferred_ = false; // its column was not formed at the last evaluation
    const Real* factors_[2] = {};
    detail::ColumnFacts zeroFactor_[2]; // the factors' facts, for their zeros
    bool same_ = false;                 // the first factor is the same at every point
};

} // namespace zor
