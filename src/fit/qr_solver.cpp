// The least-squares problem solved by Householder QR, for fits whose normal equations are too
// ill-conditioned: the condition of R is the square root of that of the normal matrix.
#include "fit/fit.h"

#include <cmath>
#include <limits>
#include <vector>

namespace zor {

namespace {

// The binary exponent that brings the largest magnitude of the values to [1, 2); 0 for zeros.
int ScaleOf(const std::vector<Real>& values) {
    Real largest = 0;
    for (Real v : values)
        largest = std::max(largest, std::fabs(v));
    return largest > 0 && std::isfinite(largest) ? std::ilogb(largest) : 0;
}

// Scales the values by 2^-shift (exactly) with shift from ScaleOf; false when one is not finite.
bool ScaleDown(std::vector<Real>& values, int& shift) {
    shift = ScaleOf(values);
    for (Real& v : values) {
        if (!std::isfinite(v)) return false;
        v = std::ldexp(v, -shift);
    }
    return true;
}

bool Representable(Real a) {
    return std::isfinite(a) && (a == 0 || std::fabs(std::log(std::fabs(a))) <= LogLimit);
}

} // namespace

bool SolveByQr(DesignColumns& design, int n, FitResult& result, Ui& ui, bool& fitAbandoned,
               const std::vector<Real>* weights) {
    ZOR_ASSERT(1 <= n && n <= MaxTerms);
    std::vector<std::vector<Real>>& a = design.a;
    std::vector<Real>& b = design.b;
    const int m = int(b.size());
    // Weighted least squares is the plain one of the rows times sqrt(w).
    if (weights) {
        for (int d = 1; d <= m; ++d) {
            const Real root = std::sqrt((*weights)[std::size_t(d - 1)]);
            for (int j = 1; j <= n; ++j)
                a[std::size_t(j)][std::size_t(d - 1)] *= root;
            b[std::size_t(d - 1)] *= root;
        }
    }
    // Columns of the design values, each scaled by a power of two (exactly) to magnitudes
    // below 2, and the right-hand side likewise.
    int shift[MaxTerms + 1];
    int shiftB = 0;
    bool finite = true;
    for (int j = 1; j <= n && finite; ++j)
        finite = ScaleDown(a[std::size_t(j)], shift[j]);
    if (!finite || !ScaleDown(b, shiftB)) {
        ReportSolveRangeError(ui, fitAbandoned);
        return false;
    }

    // Householder reflections column by column; R lands in the upper triangle of a.
    TermMatrix r{};
    for (int k = 1; k <= n; ++k) {
        std::vector<Real>& v = a[std::size_t(k)];
        Real norm = 0;
        for (int d = k - 1; d < m; ++d)
            norm += v[std::size_t(d)] * v[std::size_t(d)];
        norm = std::sqrt(norm);
        if (norm == 0) {
            ReportNoSolution(ui, fitAbandoned);
            return false;
        }
        const Real alpha = v[std::size_t(k - 1)] > 0 ? -norm : norm;
        v[std::size_t(k - 1)] -= alpha;
        // H = I - v v^T / (norm * |v_k|) for the reflected v: v^T v = 2 norm |v_k|.
        const Real beta = norm * std::fabs(v[std::size_t(k - 1)]);
        const auto reflect = [&](std::vector<Real>& column) {
            Real s = 0;
            for (int d = k - 1; d < m; ++d)
                s += v[std::size_t(d)] * column[std::size_t(d)];
            const Real f = s / beta;
            for (int d = k - 1; d < m; ++d)
                column[std::size_t(d)] -= f * v[std::size_t(d)];
        };
        for (int j = k + 1; j <= n; ++j)
            reflect(a[std::size_t(j)]);
        reflect(b);
        r[std::size_t(k)][std::size_t(k)] = alpha;
        for (int j = k + 1; j <= n; ++j)
            r[std::size_t(k)][std::size_t(j)] = a[std::size_t(j)][std::size_t(k - 1)];
    }

    // R z = Q^T b, then the scaling undone: a_j = z_j 2^(shiftB - shift_j).
    Real z[MaxTerms + 1];
    for (int i = n; i >= 1; --i) {
        Real s = b[std::size_t(i - 1)];
        for (int j = i + 1; j <= n; ++j)
            s -= r[std::size_t(i)][std::size_t(j)] * z[j];
        z[i] = s / r[std::size_t(i)][std::size_t(i)];
    }
    for (int j = 1; j <= n; ++j) {
        const Real coefficient = std::ldexp(z[j], shiftB - shift[j]);
        if (!Representable(z[j]) || !Representable(coefficient)) {
            ReportSolveRangeError(ui, fitAbandoned);
            return false;
        }
        result.coefficients[std::size_t(j)] = coefficient;
    }

    // R^-1 by back substitution on the unit columns; (A^T A)^-1 = S R^-1 R^-T S.
    TermMatrix inverse{};
    for (int c = 1; c <= n; ++c) {
        for (int i = c; i >= 1; --i) {
            Real s = i == c ? 1 : 0;
            for (int j = i + 1; j <= c; ++j)
                s -= r[std::size_t(i)][std::size_t(j)] * inverse[std::size_t(j)][std::size_t(c)];
            inverse[std::size_t(i)][std::size_t(c)] = s / r[std::size_t(i)][std::size_t(i)];
        }
    }
    Real normR = 0, normInverse = 0;
    for (int j = 1; j <= n; ++j) {
        Real sumR = 0, sumInverse = 0;
        for (int i = 1; i <= j; ++i) {
            sumR += std::fabs(r[std::size_t(i)][std::size_t(j)]);
            sumInverse += std::fabs(inverse[std::size_t(i)][std::size_t(j)]);
        }
        normR = std::max(normR, sumR);
        normInverse = std::max(normInverse, sumInverse);
    }
    result.condition = normR * normInverse;
    if (!std::isfinite(result.condition)) result.condition = std::numeric_limits<Real>::infinity();
    result.normalInverseKnown = true;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            Real s = 0;
            for (int k = std::max(i, j); k <= n; ++k)
                s += inverse[std::size_t(i)][std::size_t(k)] *
                     inverse[std::size_t(j)][std::size_t(k)];
            result.normalInverse[std::size_t(i)][std::size_t(j)] =
                std::ldexp(s, -shift[i] - shift[j]);
        }
    }
    return true;
}

} // namespace zor
