/*
 * Evaluates one expression at a whole series of points, a column at a time. SeriesPoints holds a
 * column per variable with a generation count that moves on when the values really change, and
 * keeps powers and functions of variables for the expressions that share them. ExpressionSeries
 * copies the recorded steps of the compiled text, notes the variables behind each, and evaluate()
 * reruns the steps whose variables changed, in recorded order because later steps read earlier
 * results. ColumnFacts (exponent range, zeros, missing or unusual values) pass from step to step
 * and decide whether a plain loop gives the checked result.
 */
#include "expr/expression_series.h"

#include "expr/rewriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zor {

using namespace detail;

// The value takes 10 bytes and the rest of a Real is padding. The padding is zeroed here, so the
// elements are alike in full width; the comparisons below look at the 10 value bytes alone.
void detail::FillValues(std::vector<Real>& column, Real value) {
    unsigned char bytes[sizeof(Real)] = {};
    std::memcpy(bytes, &value, 10);
    for (Real& v : column)
        std::memcpy(&v, bytes, sizeof bytes);
}

// low and high are the binary exponents of the nonzero normal values: 1.0 has the field 16383 and
// counts as 0, 8.0 counts as 3. Without such a value they keep their defaults. Zeros of either
// sign go into zeroFrom and zeroTo and stay out of the range, so a caller must treat them apart.
ColumnFacts detail::FactsOf(const Real* values, int count) {
    ColumnFacts f;
    int low = INT_MAX, high = INT_MIN;
    f.same = true;
    // Everything from the 64 bits of the significand and the 16 of sign and exponent, read
    // once a value.
    const auto top = [](const Real& v) {
        std::uint16_t t = 0;
        std::memcpy(&t, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
        return t;
    };
    std::uint64_t noValueSignificand = 0;
    std::uint16_t noValueTop = 0;
    std::memcpy(&noValueSignificand, NoValueBytes, 8);
    std::memcpy(&noValueTop, NoValueBytes + 8, 2);
    const std::uint64_t firstSignificand = count > 0 ? SignificandOf(values[0]) : 0;
    const std::uint16_t firstTop = count > 0 ? top(values[0]) : 0;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t significand = SignificandOf(values[i]);
        const std::uint16_t t = top(values[i]);
        const int field = t & 0x7FFF;
        // Compared by bits: +0 and -0 count as different, two NaNs with the same bits as equal.
        f.same = f.same && significand == firstSignificand && t == firstTop;
        // The missing-value marker is itself a normal number: its top bytes 0x8069 give the field
        // 105, exponent -16278. It therefore enters low as well and does not set special, so a
        // caller has to test noValue separately.
        f.noValue = f.noValue || (significand == noValueSignificand && t == noValueTop);
        if (field == 0 && significand == 0) {
            if (!f.zero()) f.zeroFrom = i;
            f.zeroTo = i;
            continue;
        }
        // A denormal (field 0, significand not 0), an infinity or a NaN. The exponent rules do not
        // hold for these, so they are flagged and kept out of low and high.
        if (field == 0 || field == 0x7FFF) {
            f.special = true;
            continue;
        }
        low = std::min(low, field - 16383);
        high = std::max(high, field - 16383);
    }
    if (low <= high) {
        f.low = low;
        f.high = high;
    }
    return f;
}

SeriesPoints::SeriesPoints(int count) : count_(count) {
    // A variable holds NoValue at every point until it is set: one column of them for all.
    const Real none = NoValue();
    const ColumnFacts facts = FactsOf(&none, std::min(count, 1));
    for (ColumnFacts& f : facts_)
        f = facts;
}

// Gives the variable's own column once it has one, else the common column of NoValue, built at the
// first request. The address changes when the variable first gets its own column, so fetch it
// again after set() or fill().
const Real* SeriesPoints::column(int variable) const {
    const std::vector<Real>& column = columns_[std::size_t(variable - 1)];
    if (!column.empty() || count_ == 0) return column.data();
    if (noValues_.empty()) {
        noValues_.resize(std::size_t(count_));
        FillValues(noValues_, NoValue());
    }
    return noValues_.data();
}

// values must hold at least count_ elements. Setting the same bits again leaves the generation as
// it was, so the shared columns and steps built on this variable stay current and nothing is
// recomputed.
void SeriesPoints::set(int variable, const std::vector<Real>& values) {
    const Real* old = column(variable);
    bool same = true;
    for (int i = 0; i < count_ && same; ++i)
        same = std::memcmp(&old[i], &values[std::size_t(i)], 10) == 0;
    if (same) return;
    std::vector<Real>& column = columns_[std::size_t(variable - 1)];
    column.resize(std::size_t(count_));
    std::memcpy(column.data(), values.data(), std::size_t(count_) * sizeof(Real));
    facts_[std::size_t(variable - 1)] = FactsOf(column.data(), count_);
    ++generations_[std::size_t(variable - 1)];
}

void SeriesPoints::fill(int variable, Real value) {
    const Real* old = column(variable);
    bool same = true;
    for (int i = 0; i < count_ && same; ++i)
        same = std::memcmp(&old[i], &value, 10) == 0;
    if (same) return;
    std::vector<Real>& column = columns_[std::size_t(variable - 1)];
    column.resize(std::size_t(count_));
    FillValues(column, value);
    // The column is constant now, so one value gives its facts without a scan.
    facts_[std::size_t(variable - 1)] = FactsOf(column.data(), std::min(count_, 1));
    ++generations_[std::size_t(variable - 1)];
}

// Notes a power ahead of its use: bit k of the mask stands for x^k, and wholePower forms the noted
// powers together in one pass. x^0 and x^1 need no product, and powers above MaxSharedPower are
// not shared.
void SeriesPoints::expectPower(int variable, std::uint32_t k) const {
    if (k >= 2 && k <= MaxSharedPower)
        powers_[std::size_t(variable - 1)].expected |= std::uint64_t(1) << k;
}

// Lets functionOf know that both sine and cosine of a variable are wanted before it computes the
// first of them.
void SeriesPoints::expectFunction(int variable, Function function) const {
    expectedFunctions_[std::size_t(variable - 1)] |= std::uint32_t(1) << int(function);
}

// Gives the column x^k, or null when a point could fail or would need the range check by
// logarithms; the caller then raises the values itself. A 128-bit running product is kept for the
// points, so a higher power asked for later continues from it. With 2, 3 and 5 expected, a request
// for 3 forms all three in one pass, provided x^5 passes the range rule too.
const Real* SeriesPoints::wholePower(int variable, const Exponent& y, ColumnFacts& facts) const {
    const std::size_t v = std::size_t(variable - 1);
    const ColumnFacts& f = facts_[v];
    const std::uint32_t k = std::uint32_t(y.k);
    // No point may fail, none needs its logarithm for the range rule.
    const int widest = std::max(std::abs(f.low), std::abs(f.high));
    if (k > MaxSharedPower || f.noValue || f.special || widest > y.safeBound) return nullptr;
    const Real* x = column(variable);
    const std::size_t n = std::size_t(count_);
    Powers& p = powers_[v];
    // New values make the chain and the formed columns stale. The expectations stay, since they
    // come from the expressions and not from the values, and the column buffers are reused.
    if (p.generation != generations_[v]) {
        p.generation = generations_[v];
        p.reached = 0;
        p.formed = 0;
        p.base.resize(n);
        p.chain.resize(n);
        p.facts.resize(MaxSharedPower + 1);
        for (std::size_t i = 0; i < n; ++i)
            p.base[i] = SignificandOf(x[i]);
    }
    if (p.formed >> k & 1) {
        facts = p.facts[k];
        return p.columns[k]->data();
    }
    // From the chain where it stands, or from the values again for a power below it; up to
    // the highest power expected that the range rule lets through without logarithms (a
    // base of binary exponent e passes for j where j (e + 1) <= SafeExponent, as
    // PrepareExponent decides).
    if (p.reached >= k) p.reached = 0;
    std::uint32_t last = k;
    for (std::uint32_t j = k + 1; j <= MaxSharedPower; ++j)
        if ((p.expected >> j & 1) && Real(j) * Real(widest + 1) <= Real(SafeExponent)) last = j;
    // The powers to write in this pass: expected or asked for, not yet formed, above reached and
    // at most last. With 2, 3 and 5 expected, reached 0 and last 5, these are 2, 3 and 5. Formed
    // columns are left out because their values are still current.
    const std::uint64_t store = ((p.expected | std::uint64_t(1) << k) & ~p.formed) &
                                (last == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << last) - 1) &
                                ~((std::uint64_t(2) << p.reached) - 1);
    Real* out[MaxSharedPower + 1] = {};
    int low[MaxSharedPower + 1], high[MaxSharedPower + 1];
    for (std::uint32_t j = 2; j <= last; ++j) {
        if (!(store >> j & 1)) continue;
        // The vectors sit behind pointers, so growing this list does not move values that a step
        // already refers to.
        if (p.columns.size() <= j) p.columns.resize(j + 1);
        if (!p.columns[j]) p.columns[j] = std::make_unique<std::vector<Real>>(n);
        out[j] = p.columns[j]->data();
        low[j] = INT_MAX;
        high[j] = INT_MIN;
    }
    // The base itself is the first power, so a fresh chain starts with the product for 2.
    const std::uint32_t from = p.reached == 0 ? 2 : p.reached + 1;
    // The values are written by their bytes; the FPU's stores of them cost more than the
    // power.
    const auto put = [](Real& to, std::uint64_t significand, int biased) {
        unsigned char bytes[10];
        std::memcpy(bytes, &significand, 8);
        const std::uint16_t top = std::uint16_t(biased);
        std::memcpy(bytes + 8, &top, 2);
        std::memcpy(&to, bytes, 10);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t b = p.base[i];
        if (b == 0) {
            for (std::uint32_t j = from; j <= last; ++j)
                if (out[j]) put(out[j][i], 0, 0); // Power gives +0 for a zero base
            continue;
        }
        const int field = ExponentField(x[i]);
        const bool negative = reinterpret_cast<const unsigned char*>(&x[i])[9] & 0x80;
        // The magnitude is the 128-bit integer hi:lo times 2^exp, with the significand in hi. For
        // 8.0 the field is 16386, so bExp is 3 - 63 - 64 = -124, and 2^127 * 2^-124 = 8.
        const int bExp = field - 16383 - 63 - 64;
        std::uint64_t hi = b, lo = 0;
        int exp = bExp;
        if (p.reached != 0) {
            hi = std::uint64_t(p.chain[i].sig >> 64);
            lo = std::uint64_t(p.chain[i].sig);
            exp = p.chain[i].exp;
        }
        for (std::uint32_t j = from; j <= last; ++j) {
            // The product is also formed for powers that are not stored, since the next one builds
            // on it.
            TimesSignificand(hi, lo, exp, b, bExp);
            if (!out[j]) continue;
            std::uint64_t significand = 0;
            int biased = 0;
            Real& to = out[j][i];
            if (RoundWideBits(hi, lo, exp, j, significand, biased)) {
                // An odd power of a negative base is negative.
                put(to, significand, biased | ((j & 1) && negative ? 0x8000 : 0));
            } else {
                // RoundWideBits gave no result here, so the power is formed from the magnitude by
                // another route and the sign is put on afterwards.
                to = PowerOfMagnitudeByPairs(std::fabs(x[i]), Real(j));
                biased = ExponentField(to);
                if ((j & 1) && negative) to = -to;
            }
            low[j] = std::min(low[j], biased - 16383);
            high[j] = std::max(high[j], biased - 16383);
        }
        // A zero base skips this and leaves its chain entry unset. That does no harm, because a
        // later pass tests for the zero before it reads the chain.
        p.chain[i].sig = static_cast<unsigned __int128>(hi) << 64 | lo;
        p.chain[i].exp = exp;
    }
    p.reached = last;
    // The facts follow from the base's: zeros where it has them, every other power normal
    // (the range rule holds without logarithms) and so no NoValue.
    for (std::uint32_t j = 2; j <= last; ++j) {
        if (!out[j]) continue;
        ColumnFacts column;
        column.zeroFrom = f.zeroFrom;
        column.zeroTo = f.zeroTo;
        if (low[j] <= high[j]) {
            column.low = low[j];
            column.high = high[j];
        }
        p.facts[j] = column;
        p.formed |= std::uint64_t(1) << j;
    }
    facts = p.facts[k];
    return p.columns[k]->data();
}

// Made at first use. Each column has its own allocation, so a reference to one stays valid while
// its partner is created.
SeriesPoints::FunctionColumn& SeriesPoints::functionColumn(std::size_t v, Function function) const {
    std::unique_ptr<FunctionColumn>& slot = functions_[v][std::size_t(function)];
    if (!slot) slot = std::make_unique<FunctionColumn>();
    return *slot;
}

// The column of a function of one variable, computed again when the variable's generation has
// moved on. codes becomes null when no point failed, which spares the caller the scan for errors.
const Real* SeriesPoints::functionOf(int variable, Function function, ColumnFacts& facts,
                                     const EvalError*& codes) const {
    const std::size_t v = std::size_t(variable - 1);
    FunctionColumn& f = functionColumn(v, function);
    if (f.generation != generations_[v]) {
        const Real* x = column(variable);
        const std::size_t n = std::size_t(count_);
        // A column meets each value once; remembering the last ones would cost a look-up
        // each and find nothing.
        const auto form = [&](FunctionColumn& c) {
            c.generation = generations_[v];
            c.values.resize(n);
            c.codes.resize(n);
        };
        const auto finish = [&](FunctionColumn& c, bool fails) {
            // An empty codes vector stands for no failure; form() gives it its size again before
            // the next computation.
            if (!fails) c.codes.clear();
            c.facts = FactsOf(c.values.data(), count_);
        };
        const bool trigonometric = function == Function::Sin || function == Function::Cos;
        const Function partner = function == Function::Sin ? Function::Cos : Function::Sin;
        // With the partner expected too, one call fills both columns and marks both with the
        // current generation, so the later request for the partner finds it ready.
        if (trigonometric && (expectedFunctions_[v] >> int(partner) & 1)) {
            FunctionColumn& s = function == Function::Sin ? f : functionColumn(v, partner);
            FunctionColumn& c = function == Function::Sin ? functionColumn(v, partner) : f;
            form(s);
            form(c);
            const bool fails = SineAndCosineColumns(x, count_, s.values.data(), c.values.data(),
                                                    s.codes.data(), c.codes.data());
            // fails speaks for the pair, so each column's own codes are searched; a column without
            // a failure then drops its codes.
            finish(s, fails && std::any_of(s.codes.begin(), s.codes.end(),
                                           [](EvalError e) { return e != 0; }));
            finish(c, fails && std::any_of(c.codes.begin(), c.codes.end(),
                                           [](EvalError e) { return e != 0; }));
        } else {
            form(f);
            finish(f, ApplyFunctionColumn(function, x, count_, f.values.data(), f.codes.data()));
        }
    }
    facts = f.facts;
    codes = f.codes.empty() ? nullptr : f.codes.data();
    return f.values.data();
}

// Gathers one point from the columns for the rewriting path, which takes single values; X1 goes to
// element 0.
VariableArray SeriesPoints::point(int i) const {
    VariableArray v;
    for (int k = 0; k < VariableCount; ++k)
        v[std::size_t(k)] = column(k + 1)[i];
    return v;
}

namespace {

// Whether an instruction writes its result register.
bool WritesResult(std::uint8_t kind) {
    return kind != Fail && kind != Finish && kind != CheckSingle;
}

} // namespace

// Copies the registers, exponents and instructions, because the compiled form is valid just until
// the next evaluation or look-up. A text without a usable recording is kept as text and rewritten
// point by point.
ExpressionSeries::ExpressionSeries(std::string_view text, const SeriesPoints& points)
    : points_(points) {
    // The texts of a plot have been evaluated before, by the fit: their compiled forms are
    // in the cache.
    const CompiledExpression* compiled = CompiledExpressionFor(text);
    byRewriting_ = !compiled || compiled->byRewriting_;
    if (byRewriting_) {
        text_ = text;
        return;
    }
    const int n = points.count();
    registers_.resize(std::size_t(compiled->registerCount_));
    // Only the registers the text uses are cleared.
    const int registers = compiled->registerCount_;
    // Bit v of depends[r] says that register r depends on variable v + 1. A variable's register
    // depends on itself, a constant on nothing, and results get their bits as the steps are
    // walked.
    std::uint32_t depends[CompiledExpression::MaxRegisters];
    bool result[CompiledExpression::MaxRegisters], read[CompiledExpression::MaxRegisters];
    std::fill_n(depends, registers, 0);
    std::fill_n(result, registers, false);
    std::fill_n(read, registers, false);
    for (int r = 0; r < VariableCount; ++r)
        depends[std::size_t(r)] = std::uint32_t(1) << r;
    steps_.reserve(std::size_t(compiled->codeLength_));
    for (int i = 0; i < compiled->codeLength_; ++i) {
        const CompiledExpression::Instruction& in = compiled->code()[i];
        if (WritesResult(in.kind)) result[std::size_t(in.result)] = true;
        // A literal exponent is read from the exponents, not as a column.
        if (in.kind != Fail) read[std::size_t(in.a)] = true;
        if (in.kind != Fail && in.kind != RaiseLiteral && in.kind != Call &&
            in.kind != CheckSingle && in.kind != Finish)
            read[std::size_t(in.b)] = true;
    }
    for (std::size_t r = VariableCount; r < registers_.size(); ++r) {
        // Constants hold their value at every point, as a column where a step reads one;
        // results get theirs where their step writes it, unless it shares a column.
        const Real value = result[r] ? Real(0) : compiled->registerValue(int(r));
        registers_[r].facts = FactsOf(&value, std::min(n, 1));
        // A constant that no step reads as a column, such as one used just as a literal exponent,
        // gets none.
        if (result[r] || !read[r]) continue;
        registers_[r].values.resize(std::size_t(n));
        FillValues(registers_[r].values, value);
    }
    std::copy(std::begin(compiled->exponents_), std::end(compiled->exponents_), exponents_);
    for (int i = 0; i < compiled->codeLength_; ++i) {
        Step step;
        step.instruction = compiled->code()[i];
        const auto& in = step.instruction;
        const bool operand = in.kind != Fail;
        const bool two = in.kind == Raise || in.kind == Multiply || in.kind == Divide ||
                         in.kind == Add || in.kind == Subtract;
        // Dependencies pass through the results in recorded order, so an operand's bits are known
        // before a step reads them. X1*X3 gets 1 | 4 = 5, and adding X2 to that product gives 7.
        step.variables =
            (operand ? depends[std::size_t(in.a)] : 0) | (two ? depends[std::size_t(in.b)] : 0);
        reads_ |= step.variables;
        if (WritesResult(in.kind)) depends[std::size_t(in.result)] = step.variables;
        // operand marks a register that a step computes with or checks, whose facts must then be
        // known. Finish merely hands the column out, so a result read by it alone saves the scan.
        if (in.kind != Finish && operand && in.a >= VariableCount)
            registers_[std::size_t(in.a)].operand = true;
        if (two && in.b >= VariableCount) registers_[std::size_t(in.b)].operand = true;
        // Told to the points at construction, before this series evaluates, so that the first
        // computation can also form what later steps ask for.
        if (in.kind == Call && in.a < VariableCount)
            points.expectFunction(in.a + 1, Function(in.what));
        if (in.kind == RaiseLiteral && in.a < VariableCount) {
            const Exponent& y = exponents_[in.what];
            // The same test stands in run() before it asks for a shared power; change both
            // together, or powers are announced and not used, or used without being announced.
            if (y.finite && y.fraction == 0 && !y.negative && y.k >= 2 && y.k < (1u << 16))
                points.expectPower(in.a + 1, std::uint32_t(y.k));
        }
        steps_.push_back(std::move(step));
    }
    // A value that is the result of the last step, a product, can be left to the reader.
    const int count = int(steps_.size());
    if (count >= 2) {
        const auto& finish = steps_[std::size_t(count - 1)].instruction;
        const auto& product = steps_[std::size_t(count - 2)].instruction;
        // The product must go to Finish and to no other step: when it is deferred its column is
        // not written, and another reader would find old values or none.
        if (finish.kind == Finish && product.kind == Multiply && finish.a == product.result &&
            !registers_[std::size_t(product.result)].operand)
            last_ = count - 2;
    }
}

// Factors of binary exponents p and q give a product of exponent p + q or p + q + 1, so the bounds
// alone show that no nonzero point fails the range check. Zeros lie outside these bounds; whoever
// multiplies has to give +0 for them.
bool ExpressionSeries::fastProduct(const ColumnFacts& fa, const ColumnFacts& fb) const {
    return !fa.noValue && !fb.noValue && !fa.special && !fb.special &&
           fa.low + fb.low >= -SafeExponent - 2 && fa.high + fb.high <= SafeExponent;
}

// A shared column goes before the register's own values, so a step that writes its own must clear
// shared first.
const Real* ExpressionSeries::column(int reg) const {
    if (reg < VariableCount) return points_.column(reg + 1);
    const Register& r = registers_[std::size_t(reg)];
    return r.shared ? r.shared : r.values.data();
}

const ColumnFacts& ExpressionSeries::facts(int reg) const {
    return reg < VariableCount ? points_.facts(reg + 1) : registers_[std::size_t(reg)].facts;
}

// Runs one step over the points and leaves its column and facts in the target register and its
// failures in step.codes. The operands' facts choose between fast loops and the checked operation
// per point; both ways must give the same values and codes.
void ExpressionSeries::run(Step& step) {
    const int n = points_.count();
    const auto& in = step.instruction;
    step.failed = false;
    const auto fail = [&](int i, EvalError code) {
        // Cleared at the first failure of a run, so codes has a meaning just while failed is set.
        if (!step.failed) step.codes.assign(std::size_t(n), 0);
        step.failed = true;
        step.codes[std::size_t(i)] = code;
    };
    // Comes before the operand columns are fetched, because a is an error code here and not a
    // register.
    if (in.kind == Fail) {
        for (int i = 0; i < n; ++i)
            fail(i, in.a);
        return;
    }
    const Real* a = column(in.a);
    const ColumnFacts& fa = facts(in.a);
    if (in.kind == Finish) {
        values_ = a;
        return;
    }
    if (in.kind == CheckSingle) {
        if (fa.noValue)
            for (int i = 0; i < n; ++i)
                if (IsNoValue(a[i])) fail(i, kArgumentUnreadable);
        return;
    }
    Register& target = registers_[std::size_t(in.result)];
    const auto output = [&] {
        if (target.values.size() != std::size_t(n)) target.values.resize(std::size_t(n));
        return target.values.data();
    };
    Real* out = nullptr;
    if (in.kind == Call) {
        if (in.a < VariableCount) {
            const EvalError* codes = nullptr;
            // A function of a plain variable is borrowed from the points, where other expressions
            // find it too, and its facts come with it.
            target.shared = points_.functionOf(in.a + 1, Function(in.what), target.facts, codes);
            if (codes)
                for (int i = 0; i < n; ++i)
                    if (codes[i] != 0) fail(i, codes[i]);
            return;
        }
        target.shared = nullptr;
        out = output();
        codes_.resize(std::size_t(n));
        if (ApplyFunctionColumn(Function(in.what), a, n, out, codes_.data()))
            for (int i = 0; i < n; ++i)
                if (codes_[std::size_t(i)] != 0) fail(i, codes_[std::size_t(i)]);
        if (target.operand) target.facts = FactsOf(out, n);
        return;
    }
    target.shared = nullptr;
    if (in.kind == RaiseLiteral) {
        const Exponent& y = exponents_[in.what];
        if (in.a < VariableCount && y.finite && y.fraction == 0 && !y.negative && y.k >= 2 &&
            y.k < (1u << 16)) {
            ColumnFacts facts;
            // Null is no error: the power is then formed by one of the loops below.
            if (const Real* powers = points_.wholePower(in.a + 1, y, facts)) {
                target.shared = powers;
                target.facts = facts;
                return;
            }
        }
        out = output();
        if ((y.zero || y.one) && !fa.noValue) {
            // x^0 is 1 and x^1 is x, but for a zero base, which gives +0; nothing else fails.
            static const Real zero = 0, one = 1;
            for (int i = 0; i < n; ++i) {
                const bool isZero = ExponentField(a[i]) == 0 && SignificandOf(a[i]) == 0;
                std::memcpy(&out[i], isZero ? &zero : y.zero ? &one : &a[i], 10);
            }
            if (target.operand) target.facts = FactsOf(out, n);
            return;
        }
        const auto positive = [&] {
            for (int i = 0; i < n; ++i)
                if (reinterpret_cast<const unsigned char*>(&a[i])[9] & 0x80) return false;
            return true;
        };
        const int widest = std::max(std::abs(fa.low), std::abs(fa.high));
        // Reached by bases that are themselves results and by powers above MaxSharedPower. No
        // denormals occur here, so a zero significand is enough to recognise a zero.
        if (y.finite && y.fraction == 0 && !y.negative && y.k >= 2 && y.k < (1u << 16) &&
            !fa.noValue && !fa.special && widest <= y.safeBound) {
            // Whole powers of normal values (or zeros) that pass the range rule as they are.
            static const Real zero = 0;
            const std::uint32_t k = std::uint32_t(y.k);
            for (int i = 0; i < n; ++i) {
                if (SignificandOf(a[i]) == 0) {
                    std::memcpy(&out[i], &zero, 10);
                    continue;
                }
                out[i] = WholePowerOfNormal(a[i], k);
                // The sign is applied here for odd powers: (-2)^3 is formed as 8 and negated,
                // while (-2)^2 stays 4.
                if ((k & 1) && (reinterpret_cast<const unsigned char*>(&a[i])[9] & 0x80))
                    out[i] = -out[i];
            }
            if (target.operand) target.facts = FactsOf(out, n);
            return;
        }
        // Negative, zero and missing bases have rules of their own, so a single such point sends
        // the whole column to the general loop below.
        if (y.finite && y.fraction != 0 && !y.half && !y.huge && !fa.noValue && !fa.special &&
            !fa.zero() && widest <= y.safeBound && positive()) {
            // Normal positive bases whose powers pass the range rule without logarithms.
            FractionalPowerColumn(a, n, y, out);
            if (target.operand) target.facts = FactsOf(out, n);
            return;
        }
        for (int i = 0; i < n; ++i) {
            // Tested before the power is formed: the marker is a normal number and would otherwise
            // be raised like one, losing code 58.
            if (fa.noValue && IsNoValue(a[i])) {
                out[i] = 0;
                fail(i, kValueNotAssigned);
                continue;
            }
            EvalError e = 0;
            out[i] = PowerWith(a[i], y, e, [](Real magnitude) { return std::log(magnitude); });
            if (e != 0) fail(i, e);
        }
        if (target.operand) target.facts = FactsOf(out, n);
        return;
    }
    const Real* b = column(in.b);
    const ColumnFacts& fb = facts(in.b);
    out = output();
    const bool checked = fa.noValue || fb.noValue;
    const bool normal = !checked && !fa.special && !fb.special;
    // Every product or quotient of such columns passes the range check without a logarithm,
    // and a zero factor or dividend gives +0: the checked operation gives exactly this.
    if (in.kind == Multiply && fastProduct(fa, fb)) {
        // Without denormals a value is zero exactly when its significand is.
        if (fa.zero() || fb.zero())
            for (int i = 0; i < n; ++i)
                out[i] = ((fa.zero() && SignificandOf(a[i]) == 0) ||
                          (fb.zero() && SignificandOf(b[i]) == 0))
                             ? Real(0)
                             : a[i] * b[i];
        else
            for (int i = 0; i < n; ++i)
                out[i] = a[i] * b[i];
        // Bounds derived from the factors instead of a scan. 3 * 3 = 9 takes exponents 1 and 1 to
        // 3, hence the + 1 in high, while 2 * 2 = 4 stays at 2. Bounds wider than the values can
        // merely send a later step to a slower loop.
        ColumnFacts facts;
        facts.low = fa.low + fb.low;
        facts.high = fa.high + fb.high + 1;
        facts.zeroFrom = std::min(fa.zero() ? fa.zeroFrom : n, fb.zero() ? fb.zeroFrom : n);
        facts.zeroTo = std::max(fa.zeroTo, fb.zeroTo);
        target.facts = facts;
        return;
    }
    // A zero divisor must report its error at its own point, so a divisor column with a zero goes
    // to the checked loop instead.
    if (in.kind == Divide && normal && !fb.zero() && fa.low - fb.high >= -SafeExponent &&
        fa.high - fb.low <= SafeExponent) {
        if (fa.zero())
            for (int i = 0; i < n; ++i)
                out[i] = SignificandOf(a[i]) == 0 ? Real(0) : a[i] / b[i];
        else
            for (int i = 0; i < n; ++i)
                out[i] = a[i] / b[i];
        // The quotient's exponent is the difference or one less: 3 / 2 = 1.5 has 1 - 1 = 0, while
        // 2 / 3 has -1.
        ColumnFacts facts;
        facts.low = fa.low - fb.high - 1;
        facts.high = fa.high - fb.low;
        facts.zeroFrom = fa.zeroFrom;
        facts.zeroTo = fa.zeroTo;
        target.facts = facts;
        return;
    }
    if (!checked && (in.kind == Add || in.kind == Subtract)) {
        if (in.kind == Add)
            for (int i = 0; i < n; ++i)
                out[i] = a[i] + b[i];
        else
            for (int i = 0; i < n; ++i)
                out[i] = a[i] - b[i];
        // Finite values below 2^16382 in magnitude cannot sum beyond the range.
        if (fa.special || fb.special || std::max(fa.high, fb.high) >= 16381)
            for (int i = 0; i < n; ++i)
                if (const EvalError e = CheckSum(out[i])) fail(i, e);
        // The range of a sum cannot be derived from its terms, since nearly equal terms cancel to
        // something tiny or to zero, so the column is scanned.
        if (target.operand) target.facts = FactsOf(out, n);
        return;
    }
    // Powers with a computed exponent and columns whose facts rule out the fast loops go point by
    // point. NoValue is tested first, because code 58 comes ahead of the operation's own error.
    for (int i = 0; i < n; ++i) {
        if (checked && (IsNoValue(a[i]) || IsNoValue(b[i]))) {
            out[i] = 0;
            fail(i, kValueNotAssigned);
            continue;
        }
        EvalError e = 0;
        switch (in.kind) {
        case Raise:
            out[i] = Power(a[i], b[i], e);
            break;
        case Multiply:
            out[i] = CheckedMultiply(a[i], b[i], e);
            break;
        case Divide:
            out[i] = CheckedDivide(a[i], b[i], e);
            break;
        case Add:
            out[i] = a[i] + b[i];
            e = CheckSum(out[i]);
            break;
        default:
            out[i] = a[i] - b[i];
            e = CheckSum(out[i]);
            break;
        }
        if (e != 0) fail(i, e);
    }
    if (target.operand) target.facts = FactsOf(out, n);
}

// Brings values and codes up to date; call it after the points have changed. In LN(X1)*X2 a change
// of X2 alone leaves the logarithm's column and codes as they are. The rewriting path has no steps
// to keep and computes each point anew.
void ExpressionSeries::evaluate() {
    const int n = points_.count();
    if (byRewriting_) {
        rewritten_.assign(std::size_t(n), 0);
        errors_.assign(std::size_t(n), 0);
        anyError_ = false;
        for (int i = 0; i < n; ++i) {
            EvalError e = 0;
            rewritten_[std::size_t(i)] = EvaluateByRewriting(text_, points_.point(i), e);
            errors_[std::size_t(i)] = e;
            anyError_ = anyError_ || e != 0;
        }
        values_ = rewritten_.data();
        return;
    }
    std::uint32_t changed = 0;
    for (int v = 0; v < VariableCount; ++v) {
        if (!(reads_ >> v & 1)) continue;
        const std::uint64_t g = points_.generation(v + 1);
        if (g != seen_[v] || !evaluated_) changed |= std::uint32_t(1) << v;
        seen_[v] = g;
    }
    deferred_ = false;
    for (int k = 0; k < int(steps_.size()); ++k) {
        Step& step = steps_[std::size_t(k)];
        if (k == last_) {
            const auto& in = step.instruction;
            // The steps before this one have run, so the factors' facts are current. When they
            // show that the product cannot fail, the two factor columns are handed over instead of
            // their product.
            const ColumnFacts &fa = facts(in.a), &fb = facts(in.b);
            if (fastProduct(fa, fb)) {
                deferred_ = true;
                // An earlier run of this step may have left failures, which would otherwise be
                // merged into the codes below.
                step.failed = false;
                factors_[0] = column(in.a);
                factors_[1] = column(in.b);
                zeroFactor_[0] = fa;
                zeroFactor_[1] = fb;
                same_ = fa.same;
                continue;
            }
            // After a deferred round the product's own column was not written, so it has to be
            // formed even if its variables stayed the same.
            if (!evaluated_ || (step.variables & changed) != 0 || wasDeferred_) run(step);
            continue;
        }
        if (!evaluated_ || (step.variables & changed) != 0) run(step);
    }
    wasDeferred_ = deferred_;
    evaluated_ = true;
    // The code at a point is that of its first failing step, as a single evaluation stops there.
    anyError_ = false;
    // Steps that were not rerun take part with the codes they kept. If one step gives 5 at a point
    // and a later one 13, the point keeps 5, because a code already set is not replaced. errors_
    // is filled just when a step failed, so read it together with anyError_.
    for (const Step& step : steps_) {
        if (!step.failed) continue;
        if (!anyError_) errors_.assign(std::size_t(n), 0);
        anyError_ = true;
        for (int i = 0; i < n; ++i)
            if (errors_[std::size_t(i)] == 0) errors_[std::size_t(i)] = step.codes[std::size_t(i)];
    }
}

} // namespace zor
