#pragma once
// An expression's rewriting recorded once and replayed for every set of variable values.
// The rewriting depends only on the text; the values decide only which error comes first, so
// a replay of the recorded operations gives the same value and the same code as rewriting
// the text again. EvaluateExpression uses it through a small cache.
#include "common/types.h"
#include "expr/evaluator.h"

#include <cstdint>
#include <string_view>

namespace zor {

namespace detail {
// What a recorded instruction does.
enum Operation : std::uint8_t {
    // registers a, b -> result, each with the NoValue check (58) first
    Raise,
    RaiseLiteral, // register a to the literal exponent `what` -> result
    Multiply,
    Divide,
    Add,
    Subtract,
    CheckSingle, // register a must not be NoValue (59)
    Call,        // function `what` of register a -> result
    Fail,        // the text's own error: code a
    Finish,      // the value is register a
};

// ApplyFunction, with the values of the functions computed last kept: the terms of a form
// often share one (LN(X1), X1*LN(X1), LN(X1)^2), and a function of the same argument gives
// the same value and code again.
Real ApplyFunctionRemembered(Function function, const Real& x, EvalError& error);
} // namespace detail

class CompiledExpression {
  public:
    // Enough for any text the working buffer holds: the stores bound the operations.
    static constexpr int MaxInstructions = 512;
    static constexpr int MaxRegisters = 512;

    // Records the rewriting of the text. Allocates nothing.
    void compile(std::string_view text);

    // The value and code that the rewriting of the text gives with these variables.
    // Uses the object's registers: one evaluation at a time per object.
    Real evaluate(const VariableArray& variables, EvalError& error);

    struct Instruction {
        std::uint8_t kind;
        std::uint8_t what; // operator character or function
        std::int16_t a;
        std::int16_t b;
        std::int16_t result;
    };

  private:
    friend struct Recorder;
    friend class ExpressionSeries;
    static constexpr int StoredRegisters = MaxRegisters - VariableCount;
    // Register r from VariableCount on: a constant or a result (below it, the variables).
    Real& registerValue(int r) { return reinterpret_cast<Real*>(store_)[r - VariableCount]; }
    const Real& registerValue(int r) const {
        return reinterpret_cast<const Real*>(store_)[r - VariableCount];
    }
    const Instruction* code() const {
        return reinterpret_cast<const Instruction*>(
            store_ + sizeof(Real) * std::size_t(registerCount_ - VariableCount));
    }

    int codeLength_ = 0;
    int registerCount_ = 0;
    // Set when the recording did not fit: the text is then rewritten on every evaluation.
    bool byRewriting_ = false;
    bool constant_ = false; // the text is a number
    int textLength_ = 0;
    // The decisions of the literal exponents, by constant: a number is a constant before
    // the first operation is recorded, so constant c is register VariableCount + c.
    detail::Exponent exponents_[StoreSlots];
    // The registers from VariableCount on, then the operations, moved behind them once
    // recorded: a short text touches one short stretch, and a cache of compiled texts no
    // more pages than it holds texts.
    alignas(Real) unsigned char store_[sizeof(Real) * StoredRegisters +
                                       sizeof(Instruction) * MaxInstructions];
    char text_[WorkingTextCapacity];
};

// The compiled form of a text from the cache EvaluateExpression uses, valid until the next
// evaluation or look-up; null for a text beyond the working capacity.
const CompiledExpression* CompiledExpressionFor(std::string_view text);

// The plain rewriting of the text, step by step: the reference the compiled form must equal.
Real EvaluateByRewriting(std::string_view text, const VariableArray& variables, EvalError& error);

} // namespace zor
