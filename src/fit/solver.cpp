#include "fit/fit.h"

#include "common/cp437.h"
#include "expr/math_functions.h"

#include <cmath>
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
Magnitude MagnitudeOf(const Real& x) {
    const int field = ExponentField(x);
    const std::uint64_t significand = detail::SignificandOf(x);
    if (field == 0x7FFF && significand != 0x8000000000000000ULL) return 0;
    return Magnitude(field) << 64 | significand;
}

bool Normal(int field) {
    return field != 0 && field != 0x7FFF;
}

// CheckedMultiply and CheckedDivide of stored values with their fields, in the same order of
// tests; an error sets the sticky code and the step ends with it.
Real Product(const Real& x, int fx, const Real& y, int fy, EvalError& sticky) {
    if (x == 0 || y == 0) return 0;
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
    const int e = fx - fy;
    if (Normal(fx) && Normal(fy) && e >= -detail::SafeExponent && e <= detail::SafeExponent)
        return x / y;
    EvalError error = 0;
    const Real r = detail::DivideByLogarithms(x, y, error);
    if (error != 0) sticky = error;
    return r;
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
    for (int k = 1; k <= n - 1; ++k) {
        // The first element of largest magnitude, compared as integers: the FPU would keep
        // the largest so far in memory, and its reloads would cost more than the search.
        Magnitude largest = 0;
        int pr = k, pc = k;
        for (int i = k; i <= n; ++i) {
            for (int j = k; j <= n; ++j) {
                const Magnitude m = MagnitudeOf(N[i][j]);
                if (m > largest) {
                    largest = m;
                    pr = i;
                    pc = j;
                }
            }
        }
        const Real max = N[pr][pc];
        if (largest == 0) {
            ReportNoSolution(ui, fitAbandoned);
            return false;
        }
        const Real pivot = max;
        if (pr != k) {
            for (int j = 1; j <= n + 1; ++j)
                std::swap(N[k][j], N[pr][j]);
        }
        if (pc != k) {
            std::swap(perm[k], perm[pc]);
            for (int i = 1; i <= n; ++i)
                std::swap(N[i][k], N[i][pc]);
        }
        const int fp = ExponentField(pivot);
        for (int i = k; i <= n; ++i)
            for (int j = k; j <= n + 1; ++j)
                N[i][j] = Quotient(N[i][j], pivot, fp, g.error);
        if (steps) {
            steps->row[k] = pr;
            steps->pivot[k] = pivot;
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
