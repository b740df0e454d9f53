#include "fit/verify.h"

#include "common/no_stream_initialiser.h"
#include "common/number_text.h"
#include "fit/residuals.h"

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace zor {

namespace {

namespace mp = boost::multiprecision;
using Wide = mp::number<mp::cpp_bin_float<VerifyBits, mp::digit_base_2>, mp::et_off>;
// Five limbs of a fixed-point sum.
using Top = mp::number<mp::cpp_int_backend<320, 320, mp::unsigned_magnitude, mp::unchecked, void>,
                       mp::et_off>;

} // namespace
} // namespace zor

// Boost computes the limits of each cpp_bin_float type before main, in every run of the
// programs, with the pages of that code; Limits below does it where a check first needs them.
template <> std::numeric_limits<zor::Wide>::data_initializer::data_initializer() {}

namespace zor {
namespace {

// The limits of Wide, computed once (the static's initialisation is thread-safe) before a check
// reads them, as Boost's own initialiser would have done before main.
void Limits() {
    static const bool computed = [] {
        using L = std::numeric_limits<Wide>;
        L::epsilon();
        L::round_error();
        (L::min)();
        (L::max)();
        L::infinity();
        L::quiet_NaN();
        return true;
    }();
    (void)computed;
}

// A decimal text as a number.
Wide Parse(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return Wide(first == std::string::npos ? std::string("0") : text.substr(first));
}

// 10^k; the decades a coefficient meets are kept, since each costs a power.
Wide PowerOfTen(int k) {
    constexpr int Kept = 128;
    static std::vector<std::optional<Wide>> kept(2 * Kept + 1);
    if (k < -Kept || k > Kept) return pow(Wide(10), k);
    std::optional<Wide>& power = kept[std::size_t(k + Kept)];
    if (!power) power = pow(Wide(10), k);
    return *power;
}

// The decade of x (10^e <= |x| < 10^(e+1)), x not 0; a recomputed 0.999...9 (60 nines) of an
// exact 1 belongs to the decade of 1.
int Decade(const Wide& x) {
    const Wide magnitude = abs(x) * (1 + PowerOfTen(-60));
    int e = int(std::floor(std::log10(std::fabs(magnitude.convert_to<Real>()))));
    while (PowerOfTen(e + 1) <= magnitude)
        ++e;
    while (PowerOfTen(e) > magnitude)
        --e;
    return e;
}

Wide PowerOfTen(int k);

// FormatA's text ("-1.23000000000000E-0003") as the number it names: its 15 digits as an
// integer times a power of ten.
Wide PrintedValue(const std::string& text) {
    std::uint64_t digits = 0;
    std::size_t at = 0;
    const bool negative = text.find('-') < text.find('E');
    for (; at < text.size() && text[at] != 'E'; ++at)
        if (text[at] >= '0' && text[at] <= '9')
            digits = digits * 10 + std::uint64_t(text[at] - '0');
    if (at >= text.size()) return Parse(text);
    const int exponent = std::stoi(text.substr(at + 1)) - (PrintedDigits - 1);
    const Wide value = Wide(digits) * PowerOfTen(exponent);
    return negative ? Wide(-value) : value;
}

int Digits(const Wide& printed, const Wide& exact) {
    if (exact == 0) return printed == 0 ? PrintedDigits : 0;
    const Wide error = abs(printed - exact);
    if (error == 0) return PrintedDigits;
    // k digits are right while the error is at most half a unit of the k-th: 2 error <=
    // 10^(e - k + 1). The logarithm gives k to within one, the powers decide.
    const Wide q = 2 * error / PowerOfTen(Decade(exact) + 1);
    const Real approximate = q.convert_to<Real>();
    int k = approximate > 0
                ? std::clamp(int(std::floor(-std::log10(approximate))), 0, PrintedDigits)
                : PrintedDigits;
    while (k < PrintedDigits && q <= PowerOfTen(-(k + 1)))
        ++k;
    while (k > 0 && q > PowerOfTen(-k))
        --k;
    return k;
}

// A value as sign, 64-bit integer and binary exponent: x = ±m * 2^e, exactly.
struct Exact64 {
    std::uint64_t m = 0; // 0 for a zero
    int e = 0;
    bool negative = false;
};

// From the extended format's fields: frexp and ldexp cost more than the whole product.
Exact64 Split(Real x) {
    Exact64 v;
    if (x == 0) return v;
    unsigned char bytes[sizeof(Real)];
    std::memcpy(bytes, &x, sizeof bytes);
    std::memcpy(&v.m, bytes, sizeof v.m);
    const int biased = (bytes[8] | (bytes[9] << 8)) & 0x7fff;
    // A denormal has the exponent of the smallest normal value, without the leading one.
    const int shift = __builtin_clzll(v.m);
    v.m <<= shift;
    v.e = (biased == 0 ? 1 : biased) - 16383 - 63 - shift;
    v.negative = (bytes[9] & 0x80) != 0;
    return v;
}

// A sum of exact products in fixed point: bin k collects the 64-bit pieces that fall on the
// bits from 2^(base + 64 k) on, as signed 128-bit sums, so that adding needs no carries; they
// are settled once at the end. Every product of up to three 64-bit integers (192 bits) is
// added without rounding.
class FixedSum {
  public:
    FixedSum(int base, int limbs) : base_(base), bins_(std::size_t(limbs) + 4, 0) {}

    void add(const std::uint64_t (&magnitude)[3], int exponent, bool negative) {
        const unsigned shift = unsigned(exponent - base_);
        const std::size_t q = shift / 64;
        const unsigned r = shift % 64;
        // The 192 bits shifted by r span four pieces.
        const std::uint64_t part[4] = {
            magnitude[0] << r,
            r ? (magnitude[1] << r) | (magnitude[0] >> (64 - r)) : magnitude[1],
            r ? (magnitude[2] << r) | (magnitude[1] >> (64 - r)) : magnitude[2],
            r ? magnitude[2] >> (64 - r) : 0,
        };
        __int128* bin = bins_.data() + q;
        for (int k = 0; k < 4; ++k)
            bin[k] += negative ? -__int128(part[k]) : __int128(part[k]);
    }

    Wide value() const {
        // The carries settled into the 64-bit limbs of a two's complement number.
        std::vector<std::uint64_t> limbs(bins_.size() + 1);
        __int128 carry = 0;
        for (std::size_t k = 0; k < bins_.size(); ++k) {
            const __int128 v = bins_[k] + carry;
            limbs[k] = std::uint64_t(v);
            carry = v >> 64; // arithmetic: the floor
        }
        limbs.back() = std::uint64_t(carry);
        const bool negative = carry < 0;
        if (negative) {
            bool plus = true;
            for (std::uint64_t& limb : limbs) {
                limb = ~limb + (plus ? 1 : 0);
                plus = plus && limb == 0;
            }
        }
        // The top five limbs hold more bits than the 256 kept; the rest would only be cut.
        std::size_t top = limbs.size();
        while (top > 0 && limbs[top - 1] == 0)
            --top;
        if (top == 0) return Wide(0);
        const std::size_t from = top > 5 ? top - 5 : 0;
        Top integer;
        mp::import_bits(integer, limbs.rbegin() + std::ptrdiff_t(limbs.size() - top),
                        limbs.rend() - std::ptrdiff_t(from), 64);
        Wide v = ldexp(Wide(integer), base_ + int(64 * from));
        return negative ? Wide(-v) : v;
    }

  private:
    int base_;
    std::vector<__int128> bins_;
};

// The product of up to three integers, 192 bits, least significant limb first; a weight of 1
// (an unweighted fit) costs nothing.
void Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t (&out)[3]) {
    using U = unsigned __int128;
    const U ab = U(a) * b;
    if (c == 1) {
        out[0] = std::uint64_t(ab);
        out[1] = std::uint64_t(ab >> 64);
        out[2] = 0;
        return;
    }
    const U low = U(std::uint64_t(ab)) * c;
    const U high = U(std::uint64_t(ab >> 64)) * c + (low >> 64);
    out[0] = std::uint64_t(low);
    out[1] = std::uint64_t(high);
    out[2] = std::uint64_t(high >> 64);
}

// A sum wider than this many bits (values of very different size) is left to the 256-bit
// arithmetic; the fixed point would be slower than it.
constexpr int MaxFixedBits = 4096;

// The exponent range of a column's non-zero values.
struct ExponentRange {
    int low = 0, high = 0;
    bool any = false;
};

ExponentRange RangeOf(const std::vector<Exact64>& column) {
    ExponentRange r;
    for (const Exact64& v : column) {
        if (v.m == 0) continue;
        r.low = r.any ? std::min(r.low, v.e) : v.e;
        r.high = r.any ? std::max(r.high, v.e) : v.e;
        r.any = true;
    }
    return r;
}

// Products of an unweighted sum whose exponents lie within this many of each other are first
// gathered by exponent, one 128-bit product added a record; the buckets then go into the
// fixed-point sum.
constexpr int MaxBuckets = 512;

// Σ_d w_d x_d z_d exactly (up to the last rounding to 256 bits), or nothing when the
// products spread over more than MaxFixedBits. weighted false: every w_d is 1.
std::optional<Wide> ExactDot(const std::vector<Exact64>& w, const std::vector<Exact64>& x,
                             const std::vector<Exact64>& z, bool weighted, ExponentRange rx,
                             ExponentRange rz, std::vector<__int128>& buckets) {
    if (!weighted && rx.any && rz.any && rx.high - rx.low + rz.high - rz.low < MaxBuckets) {
        const int low = rx.low + rz.low;
        const auto count = std::size_t(rx.high + rz.high - low + 1);
        // Bucket k holds the low and the high halves of the positive products of exponent
        // low + k, then those of the negative ones: sums of 64-bit pieces, no carry lost.
        buckets.assign(4 * count, 0);
        // The sum keeps its limbs where the direct one has them: from the lowest product.
        int lowest = rx.high + rz.high, highest = low;
        for (std::size_t d = 0; d < x.size(); ++d) {
            if (x[d].m == 0 || z[d].m == 0) continue;
            const unsigned __int128 p = (unsigned __int128)(x[d].m) * z[d].m;
            const int e = x[d].e + z[d].e;
            lowest = std::min(lowest, e);
            highest = std::max(highest, e);
            __int128* bucket = buckets.data() + 4 * std::size_t(e - low) +
                               2 * std::size_t(x[d].negative != z[d].negative);
            bucket[0] += __int128(std::uint64_t(p));
            bucket[1] += __int128(std::uint64_t(p >> 64));
        }
        if (lowest > highest) return Wide(0);
        FixedSum sum(lowest, (highest - lowest + 192) / 64 + 1);
        for (auto k = std::size_t(lowest - low); k < count; ++k)
            for (int half = 0; half < 2; ++half) {
                const __int128 b =
                    buckets[4 * k + std::size_t(half)] - buckets[4 * k + 2 + std::size_t(half)];
                if (b == 0) continue;
                const auto magnitude = b < 0 ? (unsigned __int128)(-b) : (unsigned __int128)(b);
                const std::uint64_t piece[3] = {std::uint64_t(magnitude),
                                                std::uint64_t(magnitude >> 64), 0};
                sum.add(piece, low + int(k) + 64 * half, b < 0);
            }
        return sum.value();
    }
    int low = 0, high = 0;
    bool any = false;
    for (std::size_t d = 0; d < x.size(); ++d) {
        if (w[d].m == 0 || x[d].m == 0 || z[d].m == 0) continue;
        const int e = w[d].e + x[d].e + z[d].e;
        low = any ? std::min(low, e) : e;
        high = any ? std::max(high, e) : e;
        any = true;
    }
    if (!any) return Wide(0);
    const int bits = high - low + 192;
    if (bits > MaxFixedBits) return std::nullopt;
    FixedSum sum(low, bits / 64 + 1);
    std::uint64_t product[3];
    for (std::size_t d = 0; d < x.size(); ++d) {
        if (w[d].m == 0 || x[d].m == 0 || z[d].m == 0) continue;
        Multiply(w[d].m, x[d].m, z[d].m, product);
        sum.add(product, w[d].e + x[d].e + z[d].e,
                (w[d].negative != x[d].negative) != z[d].negative);
    }
    return sum.value();
}

// The normal equations (rows 0..n-1, column n the right-hand side) by L D L^T, which their
// symmetry allows at half the work of an elimination; false when a pivot is not positive
// (a singular or, in 256 bits, nearly singular matrix), which the elimination then decides.
bool SolveSymmetric(const std::vector<std::vector<Wide>>& a, int n, std::vector<Wide>& x) {
    const auto N = std::size_t(n);
    // Row i of L D kept beside row i of L: the products with D need no multiplication, and
    // one reciprocal of each pivot replaces the divisions by it.
    std::vector<std::vector<Wide>> l(N, std::vector<Wide>(N)), ld(N, std::vector<Wide>(N));
    std::vector<Wide> reciprocal(N);
    for (std::size_t j = 0; j < N; ++j) {
        Wide diagonal = a[j][j];
        for (std::size_t k = 0; k < j; ++k)
            diagonal -= ld[j][k] * l[j][k];
        if (!(diagonal > 0)) return false;
        reciprocal[j] = 1 / diagonal;
        for (std::size_t i = j + 1; i < N; ++i) {
            Wide s = a[i][j];
            for (std::size_t k = 0; k < j; ++k)
                s -= l[i][k] * ld[j][k];
            ld[i][j] = s;
            l[i][j] = s * reciprocal[j];
        }
    }
    x.assign(N, Wide(0));
    for (std::size_t i = 0; i < N; ++i) {
        Wide s = a[i][N];
        for (std::size_t k = 0; k < i; ++k)
            s -= l[i][k] * x[k];
        x[i] = s;
    }
    for (std::size_t i = 0; i < N; ++i)
        x[i] *= reciprocal[i];
    for (std::size_t i = N; i-- > 0;) {
        Wide s = x[i];
        for (std::size_t k = i + 1; k < N; ++k)
            s -= l[k][i] * x[k];
        x[i] = s;
    }
    return true;
}

// Gaussian elimination with partial pivoting, on a copy; false for an exactly zero pivot.
bool SolveWithPivoting(std::vector<std::vector<Wide>> a, int n, std::vector<Wide>& x) {
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i)
            if (abs(a[std::size_t(i)][std::size_t(k)]) > abs(a[std::size_t(pivot)][std::size_t(k)]))
                pivot = i;
        if (a[std::size_t(pivot)][std::size_t(k)] == 0) return false;
        std::swap(a[std::size_t(k)], a[std::size_t(pivot)]);
        for (int i = k + 1; i < n; ++i) {
            const Wide factor =
                a[std::size_t(i)][std::size_t(k)] / a[std::size_t(k)][std::size_t(k)];
            if (factor == 0) continue;
            for (int j = k; j <= n; ++j)
                a[std::size_t(i)][std::size_t(j)] -= factor * a[std::size_t(k)][std::size_t(j)];
        }
    }
    x.assign(std::size_t(n), Wide(0));
    for (int i = n - 1; i >= 0; --i) {
        Wide s = a[std::size_t(i)][std::size_t(n)];
        for (int j = i + 1; j < n; ++j)
            s -= a[std::size_t(i)][std::size_t(j)] * x[std::size_t(j)];
        x[std::size_t(i)] = s / a[std::size_t(i)][std::size_t(i)];
    }
    return true;
}

} // namespace

int CorrectDigits(const std::string& printed, const std::string& exact) {
    Limits();
    return Digits(Parse(printed), Parse(exact));
}

VerifiedCoefficients VerifyCoefficients(const DataTable& table, const FormState& form,
                                        const FitResult& result, bool exactTexts,
                                        const std::vector<std::vector<Real>>* design) {
    Limits();
    const int n = form.termCount;
    VerifiedCoefficients v;
    const int m = table.recordCount;
    const bool weighted = !result.weights.empty();
    // Rows 0..n-1, column n the right-hand side. Each sum of products is formed exactly in
    // fixed point where the values allow it, in 256-bit arithmetic otherwise.
    std::vector<std::vector<Wide>> a(std::size_t(n), std::vector<Wide>(std::size_t(n + 1)));
    std::vector<std::vector<Exact64>> columns(std::size_t(n + 1),
                                              std::vector<Exact64>(std::size_t(m)));
    // A weight of 1 as the integer 1, which the products skip.
    std::vector<Exact64> weights(static_cast<std::size_t>(m), Exact64{1, 0, false});
    // The records evaluated as the fit did, bit for bit: the fit's own design values where it
    // kept them, else through the column evaluator and, past a record it could not
    // evaluate, one record at a time. A record of weight 0 adds nothing.
    std::vector<std::vector<Real>> evaluatedColumns;
    int evaluated = m;
    const std::vector<std::vector<Real>>& values =
        DesignColumnsOf(table, form, design, evaluatedColumns, evaluated);
    VariableArray variables;
    Real t[MaxTerms];
    for (int d = 1; d <= m; ++d) {
        if (weighted) weights[std::size_t(d - 1)] = Split(result.weights[std::size_t(d - 1)]);
        if (weighted && result.weights[std::size_t(d - 1)] == 0) continue;
        if (d <= evaluated) {
            for (int j = 0; j <= n; ++j)
                columns[std::size_t(j)][std::size_t(d - 1)] =
                    Split(values[std::size_t(j)][std::size_t(d - 1)]);
            continue;
        }
        Real y = 0;
        EvaluateDesign(table, form, d, variables, t, y);
        for (int j = 0; j < n; ++j)
            columns[std::size_t(j)][std::size_t(d - 1)] = Split(t[j]);
        columns[std::size_t(n)][std::size_t(d - 1)] = Split(y);
    }
    std::vector<ExponentRange> ranges(std::size_t(n + 1));
    for (int j = 0; j <= n; ++j)
        ranges[std::size_t(j)] = RangeOf(columns[std::size_t(j)]);
    std::vector<__int128> buckets;
    for (int i = 0; i < n; ++i) {
        for (int j = i; j <= n; ++j) {
            const std::optional<Wide> exact =
                ExactDot(weights, columns[std::size_t(i)], columns[std::size_t(j)], weighted,
                         ranges[std::size_t(i)], ranges[std::size_t(j)], buckets);
            Wide sum = 0;
            if (exact) {
                sum = *exact;
            } else {
                // Values of very different size: each product rounded to 256 bits, from the
                // values the fixed point would have taken.
                for (int d = 0; d < m; ++d) {
                    const Exact64* v[3] = {&weights[std::size_t(d)],
                                           &columns[std::size_t(i)][std::size_t(d)],
                                           &columns[std::size_t(j)][std::size_t(d)]};
                    Wide product = 1;
                    for (const Exact64* f : v) {
                        const Wide factor = ldexp(Wide(f->m), f->e);
                        product *= f->negative ? Wide(-factor) : factor;
                    }
                    sum += product;
                }
            }
            a[std::size_t(i)][std::size_t(j)] = sum;
            if (j < n) a[std::size_t(j)][std::size_t(i)] = sum;
        }
    }
    std::vector<Wide> x;
    if (!SolveSymmetric(a, n, x) && !SolveWithPivoting(a, n, x)) {
        v.lowest = 0;
        return v;
    }
    v.solved = true;
    v.lowest = PrintedDigits;
    for (int i = 1; i <= n; ++i) {
        const Wide& exact = x[std::size_t(i - 1)];
        if (exactTexts) v.exact[std::size_t(i)] = exact.str(40, std::ios_base::scientific);
        v.digits[std::size_t(i)] =
            Digits(PrintedValue(FormatA(result.coefficients[std::size_t(i)])), exact);
        v.lowest = std::min(v.lowest, v.digits[std::size_t(i)]);
    }
    return v;
}

} // namespace zor
