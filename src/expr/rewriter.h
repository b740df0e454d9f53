#pragma once
// The rewriting of an expression text, shared by the plain evaluator and the recorder of the
// compiled form. The rewriting depends only on the text; a Domain decides what a value is:
// a number (plain evaluation) or a register of a recorded program.
//
// A Domain provides:
//   using Value;
//   Value constant(Real);                 a number, PI or e
//   Value variable(int n);                Xn, 1 <= n <= 20
//   Value noValue();                      a reference to nothing
//   EvalError checkSingle(Value);         59 when the value is NoValue
//   EvalError apply(char op, Value, Value, Value& out);       58, then the operator's checks
//   EvalError function(Function, Value, Value& out);
// Value errors end a plain evaluation; a recorder notes them and goes on, as the text alone
// decides what happens next.
#include "common/number_text.h"
#include "expr/evaluator.h"
#include "expr/math_functions.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace zor::detail {

// A sum or a difference beyond the extended range. + and - have no code of their own: 53 is
// the evaluator's general error, the one whose message names no other operation.
inline EvalError CheckSum(Real sum) {
    return std::isfinite(sum) ? 0 : kGeneralError;
}

// An operator on two values: 58 when either is NoValue, then the checks of ^ * / + -.
inline EvalError ApplyOperatorValues(char op, Real left, Real right, Real& result) {
    if (left == NoValue() || right == NoValue()) return kValueNotAssigned;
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
        return CheckSum(result);
    default:
        result = left - right;
        return CheckSum(result);
    }
    return error;
}

// A fixed text buffer rewritten in place; it never allocates.
class WorkText {
  public:
    bool assign(std::string_view text) {
        if (text.size() > WorkingTextCapacity) return false;
        std::memcpy(chars_, text.data(), text.size());
        length_ = int(text.size());
        return true;
    }
    int size() const { return length_; }
    char operator[](int i) const { return chars_[i]; }
    std::string_view view(int from, int to) const {
        return {chars_ + from, std::size_t(to - from)};
    }
    std::string_view view() const { return view(0, length_); }
    int find(char c, int from = 0) const {
        for (int i = from; i < length_; ++i)
            if (chars_[i] == c) return i;
        return -1;
    }
    int find(std::string_view s) const {
        for (int i = 0; i + int(s.size()) <= length_; ++i)
            if (std::memcmp(chars_ + i, s.data(), s.size()) == 0) return i;
        return -1;
    }
    int count(char c) const {
        int n = 0;
        for (int i = 0; i < length_; ++i)
            n += chars_[i] == c;
        return n;
    }
    void erase(int at, int n) {
        std::memmove(chars_ + at, chars_ + at + n, std::size_t(length_ - at - n));
        length_ -= n;
    }
    // False when the text would grow beyond the capacity; it is then unchanged.
    bool insert(int at, std::string_view s) {
        const int n = int(s.size());
        if (length_ + n > WorkingTextCapacity) return false;
        std::memmove(chars_ + at + n, chars_ + at, std::size_t(length_ - at));
        std::memcpy(chars_ + at, s.data(), s.size());
        length_ += n;
        return true;
    }
    bool replace(int at, int n, std::string_view s) {
        if (length_ - n + int(s.size()) > WorkingTextCapacity) return false;
        erase(at, n);
        return insert(at, s);
    }

  private:
    char chars_[WorkingTextCapacity];
    int length_ = 0;
};

// "Z7", "M12": a store letter and a slot number from 1 to 20.
struct Reference {
    char text[4];
    int length;
    Reference(char store, int slot) {
        text[0] = store;
        if (slot < 10) {
            text[1] = char('0' + slot);
            length = 2;
        } else {
            text[1] = char('0' + slot / 10);
            text[2] = char('0' + slot % 10);
            length = 3;
        }
    }
    std::string_view view() const { return {text, std::size_t(length)}; }
};

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsReferenceLetter(char c) {
    return c == 'X' || c == 'Y' || c == 'Z' || c == 'M' || c == 'R';
}

// A slot number: digits only. Anything else, or a number too large for a 16-bit integer,
// is not a whole number.
inline bool ReadSlotNumber(std::string_view text, int& number) {
    if (text.empty()) return false;
    long n = 0;
    for (char c : text) {
        if (!IsDigit(c)) return false;
        n = n * 10 + (c - '0');
        if (n > 32767) return false;
    }
    number = int(n);
    return true;
}

template <class Domain> class Rewriter {
  public:
    using Value = typename Domain::Value;

    explicit Rewriter(Domain& domain) : domain_(domain) {}

    // Runs the four steps; result is the value of the last part. Returns the first code a
    // step raised (a recorder's value checks do not stop it).
    EvalError run(std::string_view text, Value& result) {
        zCount_ = 0;
        rCount_ = 0;
        mCount_ = 0;
        if (!text_.assign(text)) return kSyntaxError;
        if (EvalError e = negatedVariables()) return e;
        if (EvalError e = numbers()) return e;
        if (EvalError e = balance()) return e;
        return parentheses(result);
    }

  private:
    static constexpr EvalError TooLong = kSyntaxError;

    // Step 1: -X becomes -1*X.
    EvalError negatedVariables() {
        for (int i = 0; i + 1 < text_.size(); ++i)
            if (text_[i] == '-' && text_[i + 1] == 'X' && !text_.insert(i + 1, "1*"))
                return TooLong;
        return 0;
    }

    EvalError storeConstant(Real value, int at, int length) {
        if (++zCount_ > StoreSlots) return kZStoreOverflow;
        z_[zCount_ - 1] = domain_.constant(value);
        if (!text_.replace(at, length, Reference('Z', zCount_).view())) return TooLong;
        return 0;
    }

    // Step 2: PI, E and the numbers move into the Z store.
    EvalError numbers() {
        for (;;) {
            for (int at = text_.find("PI"); at >= 0; at = text_.find("PI"))
                if (EvalError e = storeConstant(Pi(), at, 2)) return e;
            for (int pass = 0, passes = text_.size(); pass < passes; ++pass) {
                const int at = text_.find('E');
                if (at < 0) break;
                // An E that ends the text is the constant too.
                if (at + 1 < text_.size() && !IsOperator(text_[at + 1])) break;
                if (EvalError e = storeConstant(std::exp(Real(1)), at, 1)) return e;
            }
            const int digit = firstNumberDigit();
            if (digit < 0) return 0;
            int start = digit;
            if (digit > 0 && text_[digit - 1] == '-' &&
                (digit == 1 || IsOperator(text_[digit - 2]) || text_[digit - 2] == '('))
                start = digit - 1;
            if (zCount_ + 1 > StoreSlots)
                return kZStoreOverflow; // counted before the number is read
            const std::string_view rest = text_.view(start, text_.size());
            NumberConversion number = ConvertNumber(rest);
            int length = int(rest.size());
            if (!number.ok()) {
                if (number.errorPos > int(rest.size())) return kSyntaxError;
                length = number.errorPos - 1;
                number = ConvertNumber(rest.substr(0, std::size_t(length)));
                if (!number.ok()) return kSyntaxError;
            }
            if (EvalError e = storeConstant(number.value, start, length)) return e;
        }
    }

    // A digit belongs to a reference only where a store letter stands right before it, or a
    // digit that itself follows a store letter (the 2 of Z12).
    int firstNumberDigit() const {
        for (int i = 0; i < text_.size(); ++i) {
            if (!IsDigit(text_[i])) continue;
            if (i >= 1 && IsReferenceLetter(text_[i - 1])) continue;
            if (i >= 2 && IsDigit(text_[i - 1]) && IsReferenceLetter(text_[i - 2])) continue;
            return i;
        }
        return -1;
    }

    // Step 3.
    EvalError balance() {
        if (!text_.insert(0, "(") || !text_.insert(text_.size(), ")")) return TooLong;
        if (text_.count('(') != text_.count(')')) return kParenthesisError;
        return 0;
    }

    // Step 4: innermost parentheses first, each part into the R store.
    EvalError parentheses(Value& result) {
        const int parts = text_.count('(');
        int lastLength = 0;
        for (int k = 0; k < parts; ++k) {
            const int close = text_.find(')');
            int open = close - 1;
            while (open >= 0 && text_[open] != '(')
                --open;
            if (close < 0 || open < 0) return kParenthesisError;
            Value value{};
            if (EvalError e = flat(text_.view(open + 1, close), value)) return e;
            text_.erase(open, close - open + 1);
            if (++rCount_ > StoreSlots) return kRStoreOverflow;
            r_[rCount_ - 1] = value;
            const Reference reference('R', rCount_);
            if (!text_.insert(open, reference.view())) return TooLong;
            lastLength = reference.length;
            if (open > 0 && !IsOperator(text_[open - 1])) {
                int before = open - 1;
                while (before >= 0 && text_[before] != '(' && !IsOperator(text_[before]))
                    --before;
                const int nameStart = before + 1;
                if (open - nameStart >= 2) {
                    Function function{};
                    if (!FindFunction(text_.view(nameStart, open), function)) return kSyntaxError;
                    if (EvalError e = domain_.function(function, value, value)) return e;
                    r_[rCount_ - 1] = value;
                    text_.erase(nameStart, open - nameStart);
                }
            }
            result = value;
        }
        // Parentheses in the wrong order can leave parts outside the last one.
        if (text_.size() != lastLength) return kParenthesisError;
        return 0;
    }

    Value lookup(char store, int slot) {
        if (slot < 1 || slot > StoreSlots) return domain_.noValue();
        switch (store) {
        case 'X':
            return domain_.variable(slot);
        case 'Z':
            return slot <= zCount_ ? z_[slot - 1] : domain_.noValue();
        case 'R':
            return slot <= rCount_ ? r_[slot - 1] : domain_.noValue();
        case 'M':
            return slot <= mCount_ ? m_[slot - 1] : domain_.noValue();
        default:
            return domain_.noValue();
        }
    }

    // A parenthesis-free part of references and operators.
    EvalError flat(std::string_view part, Value& result) {
        WorkText& segment = segment_;
        segment.assign(part);
        mCount_ = 0;
        static constexpr char order[5] = {'^', '*', '/', '+', '-'};
        int counts[5];
        for (int i = 0; i < 5; ++i)
            counts[i] = segment.count(order[i]);
        if (segment.size() < 4) {
            int slot = 0;
            if (segment.size() < 2 || !ReadSlotNumber(segment.view(1, segment.size()), slot))
                return kNumberNotRecognised;
            result = lookup(segment[0], slot);
            return domain_.checkSingle(result);
        }
        bool applied = false;
        for (int i = 0; i < 5; ++i) {
            for (int n = 0; n < counts[i]; ++n) {
                const int p = segment.find(order[i]);
                if (p < 0) break;
                int leftStart = p;
                while (leftStart > 0 && !IsOperator(segment[leftStart - 1]))
                    --leftStart;
                int rightEnd = p + 1;
                while (rightEnd < segment.size() && !IsOperator(segment[rightEnd]))
                    ++rightEnd;
                if (mCount_ + 1 > StoreSlots) return kTooManyMStores;
                // The slot is counted once its value exists, so an M reference in the text
                // never reads the slot being computed.
                Value value{};
                if (EvalError e = applyOperator(segment, leftStart, rightEnd, p, value)) return e;
                m_[mCount_++] = value;
                segment.replace(leftStart, rightEnd - leftStart, Reference('M', mCount_).view());
                result = value;
                applied = true;
            }
        }
        return applied ? 0 : kTooManyMStores;
    }

    EvalError applyOperator(const WorkText& segment, int leftStart, int rightEnd, int p,
                            Value& result) {
        int leftSlot = 0;
        int rightSlot = 0;
        if (leftStart + 1 >= p) return kNoOperation;
        if (!ReadSlotNumber(segment.view(leftStart + 1, p), leftSlot)) return kUnknownVariable;
        if (p + 2 >= rightEnd || !ReadSlotNumber(segment.view(p + 2, rightEnd), rightSlot))
            return kNumberNotInterpreted;
        const Value left = lookup(segment[leftStart], leftSlot);
        const Value right = lookup(segment[p + 1], rightSlot);
        return domain_.apply(segment[p], left, right, result);
    }

    Domain& domain_;
    WorkText text_;
    WorkText segment_;
    Value z_[StoreSlots];
    Value r_[StoreSlots];
    Value m_[StoreSlots];
    int zCount_ = 0;
    int rCount_ = 0;
    int mCount_ = 0;
};

} // namespace zor::detail
