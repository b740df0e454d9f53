#pragma once
// The floor of the fit benchmarks: the fastest long double least-squares fit one would write
// by hand for these models. The design values column by column (powers by one product each,
// a value used by several terms computed once), only the upper triangle of the normal
// equations with four independent sums running side by side so that their additions overlap,
// a Cholesky factorisation instead of an elimination, and the residual statistics. No range
// checks, no condition number: nothing a fit could leave out is in it. Where the normal
// matrix is too ill-conditioned for Cholesky in this precision (P20: X1^0..X1^19 on 0.5..1.5),
// a pivot comes out not positive, and the same equations are solved by elimination with
// partial pivoting, the cheapest way that still solves them. It knows
// nothing of ZOR, so that the reference program can be built from it alone.
#include "hand_fit.h"

#include <cmath>
#include <utility>

namespace hand {

struct TunedFit {
    Real t[Terms + 1][Records]; // column f - 1: term f; column n: the function value
    Real N[Terms][Terms + 1];   // upper triangle and the right-hand side
    Real L[Terms][Terms];
    Real a[Terms + 1]; // 1..n
    Real squares = 0, sum = 0, variance = 0;

    // records[d] holds the values of record d + 1.
    bool run(const Real* const* records, int m, Model model) {
        const int n = TermCount(model);
        Real row[Terms];
        for (int d = 0; d < m; ++d) {
            const Real* v = records[d];
            TermValues(model, v, row);
            for (int f = 0; f < n; ++f)
                t[f][d] = row[f];
            t[n][d] = model == Model::Start ? v[1] : v[19];
        }
        for (int p = 0; p < n; ++p) {
            const Real* tp = t[p];
            int r = p;
            for (; r + 4 <= n + 1; r += 4) {
                const Real *x0 = t[r], *x1 = t[r + 1], *x2 = t[r + 2], *x3 = t[r + 3];
                Real s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                for (int d = 0; d < m; ++d) {
                    const Real w = tp[d];
                    s0 += x0[d] * w;
                    s1 += x1[d] * w;
                    s2 += x2[d] * w;
                    s3 += x3[d] * w;
                }
                N[p][r] = s0;
                N[p][r + 1] = s1;
                N[p][r + 2] = s2;
                N[p][r + 3] = s3;
            }
            for (; r <= n; ++r) {
                const Real* x = t[r];
                Real s = 0;
                for (int d = 0; d < m; ++d)
                    s += x[d] * tp[d];
                N[p][r] = s;
            }
        }
        // N = L L^T, then L z = b and L^T a = z.
        Real z[Terms];
        for (int j = 0; j < n; ++j) {
            Real diagonal = N[j][j];
            for (int k = 0; k < j; ++k)
                diagonal -= L[j][k] * L[j][k];
            if (!(diagonal > 0)) return eliminate(n) && residuals(m, n);
            const Real ljj = std::sqrt(diagonal);
            L[j][j] = ljj;
            for (int i = j + 1; i < n; ++i) {
                Real s = N[j][i];
                for (int k = 0; k < j; ++k)
                    s -= L[i][k] * L[j][k];
                L[i][j] = s / ljj;
            }
            Real s = N[j][n];
            for (int k = 0; k < j; ++k)
                s -= L[j][k] * z[k];
            z[j] = s / ljj;
        }
        for (int i = n - 1; i >= 0; --i) {
            Real s = z[i];
            for (int k = i + 1; k < n; ++k)
                s -= L[k][i] * a[k + 1];
            a[i + 1] = s / L[i][i];
        }
        return residuals(m, n);
    }

    bool eliminate(int n) {
        Real A[Terms][Terms + 1];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= n; ++j)
                A[i][j] = j >= i ? N[i][j] : N[j][i];
        for (int k = 0; k < n; ++k) {
            int pr = k;
            for (int i = k + 1; i < n; ++i)
                if (std::fabs(A[i][k]) > std::fabs(A[pr][k])) pr = i;
            if (A[pr][k] == 0) return false;
            if (pr != k)
                for (int j = k; j <= n; ++j)
                    std::swap(A[k][j], A[pr][j]);
            for (int i = k + 1; i < n; ++i) {
                const Real f = A[i][k] / A[k][k];
                for (int j = k + 1; j <= n; ++j)
                    A[i][j] -= f * A[k][j];
            }
        }
        for (int i = n - 1; i >= 0; --i) {
            Real s = A[i][n];
            for (int k = i + 1; k < n; ++k)
                s -= A[i][k] * a[k + 1];
            a[i + 1] = s / A[i][i];
        }
        return true;
    }

    bool residuals(int m, int n) {
        squares = 0;
        sum = 0;
        for (int d = 0; d < m; ++d) {
            Real s = 0;
            for (int f = 0; f < n; ++f)
                s += t[f][d] * a[f + 1];
            const Real residual = t[n][d] - s;
            squares += residual * residual;
            sum += residual;
        }
        variance = squares / (m - 1);
        return true;
    }
};

} // namespace hand
