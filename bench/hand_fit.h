#pragma once
// The hand-written long double fit the engine is measured against: the design values
// computed directly (powers multiplied out, the functions of the C library, a value used by
// several terms computed once), the symmetric set-up, complete pivoting with the scaling of
// all rows and the negated elimination, back substitution and the residuals. It knows
// nothing of ZOR, so that the reference program can be built from it alone.
#include <cmath>
#include <utility>

namespace hand {

using Real = long double;
inline constexpr int Records = 250;
inline constexpr int Terms = 20;
inline constexpr int Values = 20;

// P20: the powers X1^0 to X1^19. M20: 20 mixed terms in X1 and X3 with SIN, COS, LN, EXP,
// powers, a root and a quotient. Both fit X20. Start: the start form 1, X1, X1^2, X1^3
// fitting X2.
enum class Model { P20, M20, Start };

inline int TermCount(Model model) {
    return model == Model::Start ? 4 : Terms;
}

inline void TermValues(Model model, const Real* v, Real* t) {
    const Real x1 = v[0];
    if (model == Model::Start) {
        t[0] = 1;
        t[1] = x1;
        t[2] = x1 * x1;
        t[3] = x1 * x1 * x1;
        return;
    }
    if (model == Model::P20) {
        t[0] = 1;
        for (int k = 1; k < Terms; ++k)
            t[k] = t[k - 1] * x1;
        return;
    }
    const Real x3 = v[2];
    const Real s1 = std::sin(x1), c1 = std::cos(x1), l1 = std::log(x1);
    const Real values[Terms] = {1,
                                x1,
                                x3,
                                x1 * x1,
                                x1 * x3,
                                s1,
                                c1,
                                std::sin(x3),
                                std::cos(x3),
                                l1,
                                std::log(x3),
                                std::exp(x1),
                                std::exp(-x3),
                                x1 * l1,
                                x3 * x3 * std::sqrt(x3),
                                std::sqrt(x1),
                                x1 / x3,
                                l1 * l1,
                                std::sin(2 * x1),
                                c1 * x3};
    for (int k = 0; k < Terms; ++k)
        t[k] = values[k];
}

struct Fit {
    Real t[Records + 1][Terms + 1];
    Real y[Records + 1];
    Real N[Terms + 1][Terms + 2];
    Real a[Terms + 1];
    Real squares = 0, sum = 0, variance = 0;

    // records[d - 1] holds the values of record d.
    bool run(const Real* const* records, int m, Model model) {
        const int n = TermCount(model);
        for (int d = 1; d <= m; ++d) {
            const Real* v = records[d - 1];
            TermValues(model, v, &t[d][1]);
            y[d] = model == Model::Start ? v[1] : v[19];
        }
        for (int p = 1; p <= n; ++p) {
            for (int r = 1; r <= n; ++r) {
                Real s = 0;
                for (int d = 1; d <= m; ++d)
                    s += t[d][r] * t[d][p];
                N[p][r] = s;
            }
            Real s = 0;
            for (int d = 1; d <= m; ++d)
                s += y[d] * t[d][p];
            N[p][n + 1] = s;
        }
        int perm[Terms + 1];
        for (int i = 1; i <= n; ++i)
            perm[i] = i;
        for (int k = 1; k < n; ++k) {
            Real max = 0;
            int pr = k, pc = k;
            for (int i = k; i <= n; ++i)
                for (int j = k; j <= n; ++j)
                    if (std::fabs(N[i][j]) > std::fabs(max)) max = N[i][j], pr = i, pc = j;
            if (max == 0) return false;
            for (int j = 1; j <= n + 1; ++j)
                std::swap(N[k][j], N[pr][j]);
            std::swap(perm[k], perm[pc]);
            for (int i = 1; i <= n; ++i)
                std::swap(N[i][k], N[i][pc]);
            for (int i = k; i <= n; ++i)
                for (int j = k; j <= n + 1; ++j)
                    N[i][j] /= max;
            for (int i = k + 1; i <= n; ++i) {
                const Real u = N[i][k], w = N[k][k];
                for (int j = 1; j <= n + 1; ++j)
                    N[i][j] = N[k][j] * u - N[i][j] * w;
            }
        }
        if (N[n][n] == 0) return false;
        Real x[Terms + 1];
        x[n] = N[n][n + 1] / N[n][n];
        x[n - 1] = (N[n - 1][n + 1] - x[n] * N[n - 1][n]) / N[n - 1][n - 1];
        for (int i = n - 2; i >= 1; --i) {
            Real s = 0;
            for (int j = i + 1; j <= n - 1; ++j)
                s += N[i][j] * x[j];
            x[i] = ((N[i][n + 1] - s) - x[n] * N[i][n]) / N[i][i];
        }
        for (int i = 1; i <= n; ++i)
            a[perm[i]] = x[i];
        squares = 0;
        sum = 0;
        for (int d = 1; d <= m; ++d) {
            Real s = 0;
            for (int f = 1; f <= n; ++f)
                s += t[d][f] * a[f];
            const Real residual = y[d] - s;
            squares += residual * residual;
            sum += residual;
        }
        variance = squares / (m - 1);
        return true;
    }
};

} // namespace hand
