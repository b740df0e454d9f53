#include "expr/compiled_expression.h"

#include "expr/rewriter.h"

#include <algorithm>
#include <cstring>

namespace zor {

namespace {

enum Kind : std::uint8_t {
    Operate,     // registers a, b -> result, with the NoValue check (58)
    CheckSingle, // register a must not be NoValue (59)
    Call,        // function `what` of register a -> result
    Fail,        // the text's own error: code a
    Finish,      // the value is register a
};

} // namespace

// Values are registers; every operation becomes an instruction, value checks included.
struct Recorder {
    using Value = std::int16_t;
    CompiledExpression& target;
    bool overflow = false;
    Value noValueRegister = -1;

    Value newRegister(Real value) {
        if (target.registerCount_ >= CompiledExpression::MaxRegisters) {
            overflow = true;
            return 0;
        }
        target.registers_[target.registerCount_] = value;
        return Value(target.registerCount_++);
    }
    void emit(Kind kind, std::uint8_t what, Value a, Value b, Value result) {
        if (target.codeLength_ >= CompiledExpression::MaxInstructions) {
            overflow = true;
            return;
        }
        target.code_[target.codeLength_++] = {kind, what, a, b, result};
    }

    Value constant(Real value) { return newRegister(value); }
    Value variable(int n) {
        bool known = false;
        for (int i = 0; i < target.usedVariableCount_; ++i)
            known = known || target.usedVariables_[i] == n - 1;
        if (!known) target.usedVariables_[target.usedVariableCount_++] = std::int8_t(n - 1);
        return Value(n - 1);
    }
    Value noValue() {
        if (noValueRegister < 0) noValueRegister = newRegister(NoValue());
        return noValueRegister;
    }
    EvalError checkSingle(Value value) {
        emit(CheckSingle, 0, value, 0, 0);
        return 0;
    }
    EvalError apply(char op, Value left, Value right, Value& result) {
        result = newRegister(0);
        emit(Operate, std::uint8_t(op), left, right, result);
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
    usedVariableCount_ = 0;
    Recorder recorder{*this};
    detail::Rewriter<Recorder> rewriter(recorder);
    Recorder::Value result = 0;
    const EvalError error = rewriter.run(text, result);
    if (error != 0)
        recorder.emit(Fail, 0, error, 0, 0);
    else
        recorder.emit(Finish, 0, result, 0, 0);
    // The stores bound a text of the working capacity well below the limits; should that ever
    // fail, the text is rewritten each time instead.
    byRewriting_ = recorder.overflow;
    if (byRewriting_) {
        textLength_ = int(std::min(text.size(), sizeof text_));
        std::memcpy(text_, text.data(), std::size_t(textLength_));
    }
}

Real CompiledExpression::evaluate(const VariableArray& variables, EvalError& error) {
    if (byRewriting_)
        return EvaluateByRewriting({text_, std::size_t(textLength_)}, variables, error);
    Real* const r = registers_;
    for (int i = 0; i < usedVariableCount_; ++i)
        r[usedVariables_[i]] = variables[std::size_t(usedVariables_[i])];
    const Real noValue = NoValue();
    for (const Instruction* p = code_;; ++p) {
        switch (p->kind) {
        case Operate: {
            Real value = 0;
            if (const EvalError e =
                    detail::ApplyOperatorValues(char(p->what), r[p->a], r[p->b], value)) {
                error = e;
                return 0;
            }
            r[p->result] = value;
            break;
        }
        case CheckSingle:
            if (r[p->a] == noValue) {
                error = 59;
                return 0;
            }
            break;
        case Call: {
            EvalError e = 0;
            const Real value = ApplyFunction(Function(p->what), r[p->a], e);
            if (e != 0) {
                error = e;
                return 0;
            }
            r[p->result] = value;
            break;
        }
        case Fail:
            error = p->a;
            return 0;
        default:
            error = 0;
            return r[p->a];
        }
    }
}

} // namespace zor
