#include "fit/fit.h"

#include "common/cp437.h"
#include "expr/math_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zor {

using namespace zor::literals;

void ReportSolveRangeError(Ui& ui, bool& fitAbandoned) {
    ui.error("Fehler beim Lösen des Gleichungssystems.\r\x03Wertebereich überschritten !"_cp);
    fitAbandoned = true;
}

void ReportNoSolution(Ui& ui, bool& fitAbandoned) {
    ui.error("Keine Lösung für das Gleichungssystem (evtl. 0 = 0: triviale Lösung)"_cp);
    fitAbandoned = true;
}

namespace {

// The guarded operations; the first error sticks and ends the solution.
struct Guarded {
    EvalError error = 0;
    Real mul(Real x, Real y) {
        if (error != 0) return 0;
        return CheckedMultiply(x, y, error);
    }
    Real div(Real x, Real y) {
        if (error != 0) return 0;
        return CheckedDivide(x, y, error);
    }
};

// The exponent fields are read from memory, so that no value leaves the FPU for its test.
using detail::ExponentField;

// |x| as an integer that orders as |x| does (the exponent field above the significand): zeros
// are 0, and so are NaNs, which no comparison of magnitudes ever chooses.
using Magnitude = unsigned __int128;

bool Normal(int field) {
    return field != 0 && field != 0x7FFF;
}

// CheckedMultiply and CheckedDivide of stored values with their fields, in the same order of
// tests; an error sets the sticky code and the step ends with it.
Real Product(const Real& x, int fx, const Real& y, int fy, EvalError& sticky) {
    if (x == 0 || y == 0) return 0;
    // Each field carries the bias 16383, so this is the sum of the true exponents: 2 * 8 has
    // fields 16384 and 16386 and gives 4. Zeros are gone by here; denormals, infinities and NaNs
    // fail Normal and take the logarithm path.
    const int e = fx + fy - 2 * 16383;
    if (Normal(fx) && Normal(fy) && e >= -detail::SafeExponent - 2 && e <= detail::SafeExponent)
        return x * y;
    EvalError error = 0;
    const Real r = detail::MultiplyByLogarithms(x, y, error);
    if (error != 0) sticky = error;
    return r;
}

Real Quotient(const Real& x, const Real& y, int fy, EvalError& sticky) {
    if (x == 0) return 0; // y, the pivot, is not zero
    const int fx = ExponentField(x);
    // The bias cancels in the difference: 8 / 2 gives 16386 - 16384 = 2.
    const int e = fx - fy;
    if (Normal(fx) && Normal(fy) && e >= -detail::SafeExponent && e <= detail::SafeExponent)
        return x / y;
    EvalError error = 0;
    const Real r = detail::DivideByLogarithms(x, y, error);
    if (error != 0) sticky = error;
    return r;
}

// Values moved by their bytes: the FPU's loads and stores of extended values cost more.
void SwapValues(Real& a, Real& b) {
    unsigned char t[sizeof(Real)];
    std::memcpy(t, &a, sizeof(Real));
    std::memcpy(&a, &b, sizeof(Real));
    std::memcpy(&b, t, sizeof(Real));
}

void SwapRows(std::array<Real, MaxTerms + 2>& a, std::array<Real, MaxTerms + 2>& b, int last) {
    unsigned char t[sizeof a];
    const std::size_t bytes = std::size_t(last + 1) * sizeof(Real);
    std::memcpy(t, a.data(), bytes);
    std::memcpy(a.data(), b.data(), bytes);
    std::memcpy(b.data(), t, bytes);
}

// Within this many binary orders of the pivot, the quotients by it and the products of two
// quotients stay so far inside the range that every check passes: a step of such values can
// run on the plain operations.
constexpr int PlainOrders = 7000;
static_assert(2 * PlainOrders + 2 <= detail::SafeExponent);

// The pivot of step k, the first element of largest magnitude in rows and columns k..n, and
// whether step k may run plain: every value of rows k..n, columns k..n + 1 (the right-hand
// side too) zero or normal and within PlainOrders of the pivot.
struct Pivot {
    bool found = false; // a non-zero element
    int row = 0, column = 0;
    bool plain = false;
};

Pivot Search(const NormalMatrix& N, int k, int n) {
    // Compared as integers: the FPU would keep the largest so far in memory, and its reloads
    // would cost more than the search. The same pass finds the range of the non-zero fields.
    Magnitude largest = 0;
    Pivot p;
    p.row = p.column = k;
    int smallestField = 0x7FFF, largestField = 0;
    bool denormal = false;
    for (int i = k; i <= n; ++i) {
        const auto& row = N[std::size_t(i)];
        for (int j = k; j <= n; ++j) {
            const Real& x = row[std::size_t(j)];
            const int field = ExponentField(x);
            const std::uint64_t significand = detail::SignificandOf(x);
            denormal = denormal || (field == 0 && significand != 0);
            smallestField = std::min(smallestField, field == 0 ? 0x7FFF : field);
            largestField = std::max(largestField, field);
            const Magnitude m = field == 0x7FFF && significand != 0x8000000000000000ULL
                                    ? 0
                                    : Magnitude(field) << 64 | significand;
            if (m > largest) {
                largest = m;
                p.row = i;
                p.column = j;
            }
        }
        const Real& x = row[std::size_t(n + 1)];
        const int field = ExponentField(x);
        denormal = denormal || (field == 0 && detail::SignificandOf(x) != 0);
        smallestField = std::min(smallestField, field == 0 ? 0x7FFF : field);
        largestField = std::max(largestField, field);
    }
    p.found = largest != 0;
    if (!p.found) return p;
    const int pivotField = int(largest >> 64);
    // NaNs and infinities have the field 0x7FFF.
    p.plain = !denormal && smallestField != 0x7FFF && largestField < 0x7FFF &&
              pivotField - smallestField <= PlainOrders && largestField - pivotField <= PlainOrders;
    return p;
}

// Step k (the pivot in place) on the plain operations, each giving the checked operation's
// bits: the quotient of a zero and a product with a zero factor are +0 there, which adding +0
// makes of the plain -0 and leaves every other value as it is. An update p - q differs from
// the checked one only where both are zeros, -0 - +0: adding +0 to the difference mends that.
// The division of a row and its update are one pass, two rows at a time, so that each value
// of the pivot's row read serves both.
void PlainStep(NormalMatrix& N, int k, int n, EliminationSteps* steps) {
    const Real pivot = N[std::size_t(k)][std::size_t(k)];
    Real* const top = N[std::size_t(k)].data();
    for (int j = k; j <= n + 1; ++j)
        top[j] = top[j] / pivot + 0;
    if (steps) steps->w[k] = top[k];
    // w, the pivot divided by itself, is 1: the product with it is the quotient itself.
    const auto begin = [&](int i) {
        Real* const row = N[std::size_t(i)].data();
        const Real u = row[k] / pivot + 0;
        if (steps) steps->u[k][i] = u;
        row[k] = 0;
        return u;
    };
    int i = k + 1;
    for (; i + 1 <= n; i += 2) {
        const Real u = begin(i), v = begin(i + 1);
        Real* const a = N[std::size_t(i)].data();
        Real* const b = N[std::size_t(i + 1)].data();
        for (int j = k + 1; j <= n + 1; ++j) {
            const Real t = top[j];
            a[j] = (t * u - a[j] / pivot) + 0;
            b[j] = (t * v - b[j] / pivot) + 0;
        }
    }
    if (i <= n) {
        const Real u = begin(i);
        Real* const a = N[std::size_t(i)].data();
        for (int j = k + 1; j <= n + 1; ++j)
            a[j] = (top[j] * u - a[j] / pivot) + 0;
    }
}
} // namespace

bool SolveNormalEquations(NormalMatrix& N, int n, std::array<Real, MaxTerms + 1>& coefficients,
                          Ui& ui, bool& fitAbandoned, EliminationSteps* steps) {
    ZOR_ASSERT(1 <= n && n <= MaxTerms);
    Guarded g;
    if (n == 1) {
        const Real a = g.div(N[1][2], N[1][1]);
        if (g.error != 0) {
            ReportSolveRangeError(ui, fitAbandoned);
            return false;
        }
        coefficients[1] = a;
        if (steps) {
            steps->steps = 0;
            steps->perm[1] = 1;
        }
        return true;
    }
    int perm[MaxTerms + 1];
    for (int i = 1; i <= n; ++i)
        perm[i] = i;
    Pivot next = Search(N, 1, n);
    for (int k = 1; k <= n - 1; ++k) {
        if (!next.found) {
            ReportNoSolution(ui, fitAbandoned);
            return false;
        }
        const int pr = next.row, pc = next.column;
        if (pr != k) SwapRows(N[std::size_t(k)], N[std::size_t(pr)], n + 1);
        if (pc != k) {
            std::swap(perm[k], perm[pc]);
            for (int i = 1; i <= n; ++i)
                SwapValues(N[std::size_t(i)][std::size_t(k)], N[std::size_t(i)][std::size_t(pc)]);
        }
        const Real pivot = N[std::size_t(k)][std::size_t(k)];
        if (steps) {
            steps->row[k] = pr;
            steps->pivot[k] = pivot;
        }
        if (next.plain) {
            PlainStep(N, k, n, steps);
            if (k + 1 <= n - 1) next = Search(N, k + 1, n);
            continue;
        }
        const int fp = ExponentField(pivot);
        for (int i = k; i <= n; ++i)
            for (int j = k; j <= n + 1; ++j)
                N[i][j] = Quotient(N[i][j], pivot, fp, g.error);
        if (steps) {
            steps->w[k] = N[k][k];
            for (int i = k + 1; i <= n; ++i)
                steps->u[k][i] = N[i][k];
        }
        for (int i = k + 1; i <= n; ++i) {
            const Real u = N[i][k];
            const Real w = N[k][k];
            const int fu = ExponentField(u), fw = ExponentField(w);
            // Left of column k both rows hold the zeros the earlier steps left, and the
            // update would give zeros again: it starts at k.
            for (int j = k; j <= n + 1; ++j)
                N[i][j] = Product(N[k][j], ExponentField(N[k][j]), u, fu, g.error) -
                          Product(N[i][j], ExponentField(N[i][j]), w, fw, g.error);
        }
        if (g.error != 0) {
            ReportSolveRangeError(ui, fitAbandoned);
            return false;
        }
        if (k + 1 <= n - 1) next = Search(N, k + 1, n);
    }
    if (N[n][n] == 0) {
        ReportNoSolution(ui, fitAbandoned);
        return false;
    }
    Real x[MaxTerms + 1];
    x[n] = g.div(N[n][n + 1], N[n][n]);
    x[n - 1] = g.div(N[n - 1][n + 1] - g.mul(x[n], N[n - 1][n]), N[n - 1][n - 1]);
    for (int i = n - 2; i >= 1; --i) {
        Real s = 0;
        for (int j = i + 1; j <= n - 1; ++j)
            s = s + g.mul(N[i][j], x[j]);
        x[i] = g.div((N[i][n + 1] - s) - g.mul(x[n], N[i][n]), N[i][i]);
    }
    if (g.error != 0) {
        ReportSolveRangeError(ui, fitAbandoned);
        return false;
    }
    for (int i = 1; i <= n; ++i)
        coefficients[std::size_t(perm[i])] = x[i];
    if (steps) {
        steps->steps = n - 1;
        for (int i = 1; i <= n; ++i)
            steps->perm[i] = perm[i];
    }
    return true;
}

} // namespace zor
