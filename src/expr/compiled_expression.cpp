/*
 * Translates an expression text once into register instructions, which can then be evaluated
 * repeatedly for different variable values. compile runs the Rewriter with a Recorder in place of
 * real arithmetic, so that each operation it asks for is written down, and evaluate carries the
 * list out until an error or the closing instruction. Register values and code share one store,
 * the code behind the registers. A recording that exceeds the limits is dropped and its text
 * rewritten at each evaluation. Results are written into the object itself, so two threads must
 * not evaluate the same object at once.
 */
#include "expr/compiled_expression.h"

#include "expr/rewriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zor {

namespace {

using namespace detail;

// The values of the functions computed last, by function and argument. SQR and SQRT are
// powers, cheaper than a look-up.
class FunctionValues {
  public:
    Real apply(Function function, const Real& x, EvalError& error) {
        if (function == Function::Sqr || function == Function::Sqrt)
            return ApplyFunction(function, x, error);
        std::uint64_t significand = 0;
        std::uint16_t top = 0;
        // The key is the bits of the argument, eight bytes of significand and two of sign and
        // exponent; further bytes of a Real are padding and must stay out of it. Zero and minus
        // zero therefore have separate keys.
        std::memcpy(&significand, &x, 8);
        std::memcpy(&top, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
        // Each key has exactly one possible slot, and a newcomer replaces what is there. A number
        // that came from a double has zeros in the low 11 bits of its significand, so these are
        // shifted out. For 1.0 the significand parts add nothing to the low four bits and top ends
        // in 15, for 2.0 it ends in 0, which puts the two in different slots for the same
        // function.
        Entry& entry =
            entries_[(significand >> 11 ^ significand >> 40 ^ top ^ std::uint64_t(function) * 7) %
                     Size];
        if (entry.used && entry.significand == significand && entry.top == top &&
            entry.function == function) {
            // The error is kept with the value, so an argument that failed before fails again in
            // the same way.
            error = entry.error;
            return entry.value;
        }
        entry.value = ApplyFunction(function, x, error);
        entry.error = error;
        entry.significand = significand;
        entry.top = top;
        entry.function = function;
        entry.used = true;
        return entry.value;
    }

  private:
    struct Entry {
        Real value = 0;
        std::uint64_t significand = 0;
        std::uint16_t top = 0;
        EvalError error = 0;
        Function function{};
        bool used = false;
    };
    static constexpr int Size = 16;
    Entry entries_[Size];
};
thread_local FunctionValues functionValues; // one for each thread of a batch run

} // namespace

Real detail::ApplyFunctionRemembered(Function function, const Real& x, EvalError& error) {
    return functionValues.apply(function, x, error);
}

// Values are registers; every operation becomes an instruction, value checks included.
struct Recorder {
    using Value = std::int16_t;
    explicit Recorder(CompiledExpression& compiled) : target(compiled) {}
    CompiledExpression& target;
    // The operations as recorded; they go behind the registers at the end.
    CompiledExpression::Instruction code[CompiledExpression::MaxInstructions];
    // Once set, recording goes on with placeholder results, and compile discards the whole of it.
    bool overflow = false;
    Value noValueRegister = -1;

    Value newRegister(Real value) {
        if (target.registerCount_ >= CompiledExpression::MaxRegisters) {
            overflow = true;
            return 0;
        }
        target.registerValue(target.registerCount_) = value;
        return Value(target.registerCount_++);
    }
    // The meaning of what, a and b depends on kind: a is a register for most kinds but the error
    // code for Fail, and what is an exponent slot for RaiseLiteral and the function for Call.
    void emit(Operation kind, std::uint8_t what, Value a, Value b, Value result) {
        if (target.codeLength_ >= CompiledExpression::MaxInstructions) {
            overflow = true;
            return;
        }
        code[target.codeLength_++] = {kind, what, a, b, result};
    }

    Value constant(Real value) {
        const Value r = newRegister(value);
        // Slots count from the first register after the variables. Operation results use up
        // numbers too, so a late constant may lie beyond StoreSlots; it is then not marked and
        // takes the general path.
        const int c = r - VariableCount;
        // A literal with the bits of NoValue would fail the operator's check; it keeps the
        // general path.
        if (!overflow && c >= 0 && c < StoreSlots && !(value == NoValue())) {
            target.exponents_[c] = detail::PrepareExponent(value);
            literal[c] = true;
        }
        return r;
    }
    bool isLiteral(Value r) const {
        const int c = r - VariableCount;
        return c >= 0 && c < StoreSlots && literal[c];
    }
    bool literal[StoreSlots] = {};
    // Variables count from 1 and registers from 0, so variable 3 is register 2.
    Value variable(int n) { return Value(n - 1); }
    Value noValue() {
        if (noValueRegister < 0) noValueRegister = newRegister(NoValue());
        return noValueRegister;
    }
    // The value is unknown while recording, so the check becomes an instruction and the rewriter
    // is told that all is well.
    EvalError checkSingle(Value value) {
        // A literal is never NoValue.
        if (!isLiteral(value)) emit(CheckSingle, 0, value, 0, 0);
        return 0;
    }
    EvalError apply(char op, Value left, Value right, Value& result) {
        // Each result gets a register of its own, so no instruction overwrites an operand or a
        // literal. With 2 as the first constant, X1^2 puts 2 in register VariableCount and the
        // result in the next, and records RaiseLiteral with slot 0.
        result = newRegister(0);
        if (op == '^' && isLiteral(right)) {
            emit(RaiseLiteral, std::uint8_t(right - VariableCount), left, right, result);
            return 0;
        }
        const Operation kind = op == '^'   ? Raise
                               : op == '*' ? Multiply
                               : op == '/' ? Divide
                               : op == '+' ? Add
                                           : Subtract;
        emit(kind, 0, left, right, result);
        return 0;
    }
    EvalError function(Function function, Value x, Value& result) {
        result = newRegister(0);
        emit(Call, std::uint8_t(function), x, 0, result);
        return 0;
    }
};

void CompiledExpression::compile(std::string_view text) {
    codeLength_ = 0;
    registerCount_ = VariableCount;
    Recorder recorder(*this);
    detail::Rewriter<Recorder> rewriter(recorder);
    Recorder::Value result = 0;
    const EvalError error = rewriter.run(text, result);
    // An error in the text is not reported here but recorded as the last instruction, so that
    // evaluate meets the errors of the operations before it first.
    if (error != 0)
        recorder.emit(Fail, 0, error, 0, 0);
    else
        recorder.emit(Finish, 0, result, 0, 0);
    // The stores bound a text of the working capacity well below the limits; should that ever
    // fail, the text is rewritten each time instead.
    byRewriting_ = recorder.overflow;
    // The code can be placed only now that the number of registers is final: with three registers
    // besides the variables it starts at 3 * sizeof(Real).
    if (!byRewriting_)
        std::memcpy(store_ + sizeof(Real) * std::size_t(registerCount_ - VariableCount),
                    recorder.code, sizeof(Instruction) * std::size_t(codeLength_));
    if (byRewriting_) {
        textLength_ = int(std::min(text.size(), sizeof text_));
        std::memcpy(text_, text.data(), std::size_t(textLength_));
    }
    // A term that is a number (the constant term 1) is its value at every evaluation.
    constant_ = !byRewriting_ && codeLength_ == 1 && recorder.code[0].kind == Finish &&
                recorder.code[0].a >= VariableCount;
}

Real CompiledExpression::evaluate(const VariableArray& variables, EvalError& error) {
    if (constant_) {
        error = 0;
        return registerValue(code()[0].a);
    }
    if (byRewriting_)
        return EvaluateByRewriting({text_, std::size_t(textLength_)}, variables, error);
    Real* const r = &registerValue(VariableCount);
    // Registers below VariableCount are the variables themselves, read in place.
    const Real* const x = variables.data();
    const auto get = [r, x](std::int16_t k) -> const Real& {
        return k < VariableCount ? x[k] : r[k - VariableCount];
    };
    // Only the last base is remembered, and -1 matches no register. Powers of X1, X1, X2 in this
    // order take at most two logarithms, those of X1, X2, X1 up to three.
    std::int16_t lnRegister = -1;
    Real lnValue = 0;
    // Every register holds one value per evaluation, so the logarithm of a base used again
    // (X1^2 ... X1^7) is the one computed for it before.
    const auto lnOf = [&](std::int16_t reg, Real magnitude) {
        if (reg != lnRegister) {
            lnValue = std::log(magnitude);
            lnRegister = reg;
        }
        return lnValue;
    };
    // The loop needs no end test because compile closes the list with Finish or Fail.
    for (const Instruction* p = code();; ++p) {
        switch (p->kind) {
        case RaiseLiteral: {
            const Real& a = get(p->a);
            // Only the base is tested, as constant never marks NoValue as a literal.
            if (detail::IsNoValue(a)) {
                error = kValueNotAssigned;
                return 0;
            }
            EvalError e = 0;
            r[p->result - VariableCount] = PowerWith(
                a, exponents_[p->what], e, [&](Real magnitude) { return lnOf(p->a, magnitude); });
            if (e != 0) {
                error = e;
                return 0;
            }
            break;
        }
        case Raise:
        case Multiply:
        case Divide:
        case Add:
        case Subtract: {
            // The same steps as the rewriting's operator: NoValue first, then the operation.
            const Real& a = get(p->a);
            const Real& b = get(p->b);
            if (detail::IsNoValue(a) || detail::IsNoValue(b)) {
                error = kValueNotAssigned;
                return 0;
            }
            EvalError e = 0;
            Real& out = r[p->result - VariableCount];
            switch (p->kind) {
            case Raise:
                out = PowerWith(a, b, e, [&](Real magnitude) { return lnOf(p->a, magnitude); });
                break;
            case Multiply:
                out = CheckedMultiply(a, b, e);
                break;
            case Divide:
                out = CheckedDivide(a, b, e);
                break;
            case Add:
                out = a + b;
                e = detail::CheckSum(out);
                break;
            default:
                out = a - b;
                e = detail::CheckSum(out);
                break;
            }
            if (e != 0) {
                error = e;
                return 0;
            }
            break;
        }
        case CheckSingle:
            // An unassigned value gives a different error here than as an operand of an operator.
            if (detail::IsNoValue(get(p->a))) {
                error = kArgumentUnreadable;
                return 0;
            }
            break;
        case Call: {
            EvalError e = 0;
            // The remembered values belong to the thread, so expressions evaluated on it profit
            // from each other's calls.
            const Real value = functionValues.apply(Function(p->what), get(p->a), e);
            if (e != 0) {
                error = e;
                return 0;
            }
            r[p->result - VariableCount] = value;
            break;
        }
        case Fail:
            error = p->a;
            return 0;
        // This is Finish; its register may be a variable, so get is needed here too.
        default:
            error = 0;
            return get(p->a);
        }
    }
}

} // namespace zor
