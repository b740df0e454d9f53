// How far a fit can be trusted: the inverse of its normal matrix, the condition number, and
// the warning when the coefficients keep too few digits.
#include "common/cp437.h"
#include "common/number_text.h"
#include "expr/math_functions.h"
#include "fit/fit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace zor {

using namespace zor::literals;

namespace {

// The largest column sum of magnitudes (the 1-norm) of rows and columns 1..n.
Real OneNorm(const TermMatrix& a, int n) {
    Real norm = 0;
    for (int j = 1; j <= n; ++j) {
        Real sum = 0;
        for (int i = 1; i <= n; ++i)
            sum += std::fabs(a[std::size_t(i)][std::size_t(j)]);
        norm = std::max(norm, sum);
    }
    return norm;
}

// Values and rows moved by their bytes: the FPU's loads and stores of extended values cost more.
void SwapValues(Real& x, Real& y) {
    unsigned char t[sizeof(Real)];
    std::memcpy(t, &x, sizeof(Real));
    std::memcpy(&x, &y, sizeof(Real));
    std::memcpy(&y, t, sizeof(Real));
}

// Gauss-Jordan elimination with complete pivoting: a becomes its inverse. False when a pivot
// is exactly zero. The rows are updated two at a time, so that each value of the pivot's row
// read serves both.
bool InvertInPlace(TermMatrix& a, int n) {
    int rowOf[MaxTerms + 1], columnOf[MaxTerms + 1];
    bool used[MaxTerms + 1] = {};
    for (int step = 1; step <= n; ++step) {
        Real largest = -1;
        int pr = 0, pc = 0;
        for (int i = 1; i <= n; ++i) {
            if (used[i]) continue;
            for (int j = 1; j <= n; ++j) {
                const Real v = std::fabs(a[std::size_t(i)][std::size_t(j)]);
                if (!used[j] && v > largest) {
                    largest = v;
                    pr = i;
                    pc = j;
                }
            }
        }
        if (!(largest > 0)) return false;
        used[pc] = true;
        if (pr != pc) {
            unsigned char t[sizeof a[0]];
            std::memcpy(t, a[std::size_t(pr)].data(), sizeof t);
            std::memcpy(a[std::size_t(pr)].data(), a[std::size_t(pc)].data(), sizeof t);
            std::memcpy(a[std::size_t(pc)].data(), t, sizeof t);
        }
        rowOf[step] = pr;
        columnOf[step] = pc;
        Real* const pivotRow = a[std::size_t(pc)].data();
        const Real pivot = pivotRow[pc];
        pivotRow[pc] = 1;
        for (int j = 1; j <= n; ++j)
            pivotRow[j] /= pivot;
        // row -= factor * pivotRow, the factor taken from column pc, which starts at 0.
        const auto begin = [&](int i) {
            Real* const row = a[std::size_t(i)].data();
            const Real factor = row[pc];
            row[pc] = 0;
            return factor;
        };
        int i = pc == 1 ? 2 : 1;
        while (i <= n) {
            int k = i + 1 == pc ? i + 2 : i + 1;
            if (k > n) break;
            const Real f = begin(i), g = begin(k);
            Real* const x = a[std::size_t(i)].data();
            Real* const y = a[std::size_t(k)].data();
            for (int j = 1; j <= n; ++j) {
                const Real p = pivotRow[j];
                x[j] -= p * f;
                y[j] -= p * g;
            }
            i = k + 1 == pc ? k + 2 : k + 1;
        }
        if (i <= n) {
            const Real f = begin(i);
            Real* const x = a[std::size_t(i)].data();
            for (int j = 1; j <= n; ++j)
                x[j] -= pivotRow[j] * f;
        }
    }
    // Undo the row exchanges as column exchanges, last first.
    for (int step = n; step >= 1; --step) {
        if (rowOf[step] == columnOf[step]) continue;
        for (int i = 1; i <= n; ++i)
            SwapValues(a[std::size_t(i)][std::size_t(rowOf[step])],
                       a[std::size_t(i)][std::size_t(columnOf[step])]);
    }
    return true;
}

// D N D with D a power of two near 1 / sqrt(N[i][i]): exact, and it keeps the condition from
// counting the mere units of the terms (X1 in thousands, X1^5 in 10^15) as bad conditioning.
void ScaleShifts(const NormalMatrix& matrix, int n, int (&shift)[MaxTerms + 1]) {
    for (int i = 1; i <= n; ++i) {
        const Real d = matrix[std::size_t(i)][std::size_t(i)];
        shift[i] = d > 0 && std::isfinite(d) ? -std::ilogb(d) / 2 : 0;
    }
}

// x * 2^e as ldexp gives it; by a product with the power where that power is a normal value,
// which rounds as ldexp does and costs no library call.
Real TimesPowerOfTwo(Real x, int e) {
    if (e < -16382 || e > 16383) return std::ldexp(x, e);
    unsigned char bytes[10] = {0, 0, 0, 0, 0, 0, 0, 0x80};
    const std::uint16_t biased = std::uint16_t(e + 16383);
    std::memcpy(bytes + 8, &biased, 2);
    Real power = 0;
    std::memcpy(&power, bytes, 10);
    return x * power;
}

// The powers 2^shift[i] and 2^-shift[i] of a scaling (|shift| <= 8223, so both are normal),
// formed once: a value built from its bytes and read at once through the FPU waits for its
// stores. Where every |shift| <= 8191, the product of two powers is normal and exact too, and
// x * (up[i] * up[j]) is TimesPowerOfTwo(x, shift[i] + shift[j]).
struct Scaling {
    Real up[MaxTerms + 1] = {}, down[MaxTerms + 1] = {};
    bool products = true;
    Scaling(const int (&shift)[MaxTerms + 1], int n) {
        for (int i = 1; i <= n; ++i) {
            up[i] = TimesPowerOfTwo(1, shift[i]);
            down[i] = TimesPowerOfTwo(1, -shift[i]);
            products = products && shift[i] >= -8191 && shift[i] <= 8191;
        }
    }
};

// y := S^-1 x for the scaled matrix S = D N D, through the elimination of N:
// S^-1 = D^-1 Q U^-1 E D^-1, E the row steps and Q the column exchanges. Each step divides
// and updates a value in one pass; a value just stored is taken from the FPU, not read
// again.
void SolveScaled(const NormalMatrix& U, const EliminationSteps& e, const Scaling& scaling, int n,
                 const Real* x, Real* y) {
    Real b[MaxTerms + 1] = {};
    for (int i = 1; i <= n; ++i)
        b[i] = x[i] * scaling.down[i];
    for (int k = 1; k <= e.steps; ++k) {
        const int r = e.row[k];
        if (r != k) std::swap(b[k], b[r]);
        const Real pivot = e.pivot[k], w = e.w[k];
        const Real bk = b[k] / pivot;
        b[k] = bk;
        const Real* const u = e.u[k];
        for (int i = k + 1; i <= n; ++i)
            b[i] = bk * u[i] - (b[i] / pivot) * w;
    }
    Real z[MaxTerms + 1];
    Real last = 0; // z[i + 1]
    for (int i = n; i >= 1; --i) {
        const auto& row = U[std::size_t(i)];
        Real s = b[i];
        if (i < n) {
            s -= row[std::size_t(i + 1)] * last;
            for (int j = i + 2; j <= n; ++j)
                s -= row[std::size_t(j)] * z[j];
        }
        last = s / row[std::size_t(i)];
        z[i] = last;
    }
    for (int i = 1; i <= n; ++i)
        y[e.perm[i]] = z[i];
    for (int i = 1; i <= n; ++i)
        y[i] = y[i] * scaling.down[i];
}

Real SumOfMagnitudes(const Real* y, int n) {
    Real sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += std::fabs(y[i]);
    return sum;
}

// The first index of largest magnitude.
int LargestAt(const Real* z, int n) {
    int at = 1;
    for (int i = 2; i <= n; ++i)
        if (std::fabs(z[i]) > std::fabs(z[at])) at = i;
    return at;
}

} // namespace

Real EstimateCondition(const NormalMatrix& setUp, const NormalMatrix& eliminated,
                       const EliminationSteps& steps, int n) {
    int shift[MaxTerms + 1];
    ScaleShifts(setUp, n, shift);
    const Scaling scaling(shift, n);
    Real norm = 0;
    for (int j = 1; j <= n; ++j) {
        Real sum = 0;
        const Real upj = scaling.up[j];
        for (int i = 1; i <= n; ++i) {
            const Real& x = setUp[std::size_t(i)][std::size_t(j)];
            sum += std::fabs(scaling.products ? x * (scaling.up[i] * upj)
                                              : TimesPowerOfTwo(x, shift[i] + shift[j]));
        }
        norm = std::max(norm, sum);
    }
    // ||S^-1||_1 by Hager's method as LAPACK's xLACN2 runs it; S^-1 is symmetric, so its
    // transpose needs no solution of its own.
    const auto solve = [&](const Real* x, Real* y) {
        SolveScaled(eliminated, steps, scaling, n, x, y);
    };
    Real x[MaxTerms + 1] = {}, y[MaxTerms + 1] = {}, sign[MaxTerms + 1] = {}, z[MaxTerms + 1] = {};
    for (int i = 1; i <= n; ++i)
        x[i] = Real(1) / n;
    solve(x, y);
    Real estimate = SumOfMagnitudes(y, n);
    if (n > 1) {
        for (int i = 1; i <= n; ++i)
            sign[i] = y[i] >= 0 ? 1 : -1;
        solve(sign, z);
        int j = LargestAt(z, n);
        for (int iteration = 2; iteration <= 5; ++iteration) {
            for (int i = 1; i <= n; ++i)
                x[i] = i == j ? 1 : 0;
            solve(x, y);
            const Real before = estimate;
            estimate = SumOfMagnitudes(y, n);
            bool sameSigns = true;
            for (int i = 1; i <= n; ++i)
                sameSigns = sameSigns && (y[i] >= 0 ? 1 : -1) == sign[i];
            if (sameSigns || estimate <= before) break;
            for (int i = 1; i <= n; ++i)
                sign[i] = y[i] >= 0 ? 1 : -1;
            solve(sign, z);
            const int last = j;
            j = LargestAt(z, n);
            if (std::fabs(z[last]) == std::fabs(z[j])) break;
        }
        // Higham's alternating vector guards against the matrices that mislead the steps.
        for (int i = 1; i <= n; ++i)
            x[i] = (i % 2 == 1 ? 1 : -1) * (1 + Real(i - 1) / (n - 1));
        solve(x, y);
        estimate = std::max(estimate, 2 * SumOfMagnitudes(y, n) / (3 * n));
    }
    const Real condition = norm * estimate;
    return std::isfinite(condition) ? condition : std::numeric_limits<Real>::infinity();
}

TermMatrix NormalInverseOf(const FitResult& result, int n) {
    TermMatrix inverse{};
    if (result.normalInverseKnown) {
        // Rows and columns beyond n were never written.
        for (int i = 1; i <= n; ++i)
            std::copy_n(&result.normalInverse[std::size_t(i)][1], n, &inverse[std::size_t(i)][1]);
        return inverse;
    }
    Real condition = 0;
    InvertNormalMatrix(result.normalMatrix, n, inverse, condition);
    return inverse;
}

namespace {

// ldexp(x, shift[i] + shift[j]): the product with the scaling's powers where x and the result
// are normal values (it is exact there), ldexp elsewhere.
Real Scaled(const Real& x, const Scaling& scaling, const int (&shift)[MaxTerms + 1], int i, int j) {
    const int e = shift[i] + shift[j];
    const int field = detail::ExponentField(x);
    if (scaling.products && field != 0 && field != 0x7FFF && field + e >= 1 && field + e <= 0x7FFE)
        return x * (scaling.up[i] * scaling.up[j]);
    return std::ldexp(x, e);
}

} // namespace

void InvertNormalMatrix(const NormalMatrix& matrix, int n, TermMatrix& inverse, Real& condition) {
    int shift[MaxTerms + 1];
    ScaleShifts(matrix, n, shift);
    const Scaling scaling(shift, n);
    TermMatrix scaled{};
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            scaled[std::size_t(i)][std::size_t(j)] =
                Scaled(matrix[std::size_t(i)][std::size_t(j)], scaling, shift, i, j);
    const Real norm = OneNorm(scaled, n);
    if (!InvertInPlace(scaled, n)) {
        condition = std::numeric_limits<Real>::infinity();
        for (auto& row : inverse)
            row.fill(std::numeric_limits<Real>::quiet_NaN());
        return;
    }
    condition = norm * OneNorm(scaled, n);
    // The inverse of a symmetric matrix, made exactly symmetric again.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
            const Real mean =
                (scaled[std::size_t(i)][std::size_t(j)] + scaled[std::size_t(j)][std::size_t(i)]) /
                2;
            inverse[std::size_t(i)][std::size_t(j)] = inverse[std::size_t(j)][std::size_t(i)] =
                Scaled(mean, scaling, shift, i, j);
        }
}

Real TrustedDigits(const FitResult& result) {
    if (!(result.condition < std::numeric_limits<Real>::infinity())) return 0;
    return -std::log10(result.condition * LDBL_EPSILON);
}

Text ConditionWarning(const FitResult& result) {
    if (!result.computed || TrustedDigits(result) >= 6) return {};
    const Text number = std::isfinite(result.condition) ? FormatNumberForInput(result.condition)
                                                        : Text("unendlich");
    return "Warnung: Das Gleichungssystem ist schlecht konditioniert (Konditionszahl "_cp + number +
           "); die Koeffizienten sind unsicher."_cp;
}

} // namespace zor
