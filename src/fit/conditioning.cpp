// How far a fit can be trusted: the inverse of its normal matrix, the condition number, and
// the warning when the coefficients keep too few digits.
#include "common/cp437.h"
#include "common/number_text.h"
#include "fit/fit.h"

#include <cfloat>
#include <cmath>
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

// Gauss-Jordan elimination with complete pivoting: a becomes its inverse. False when a pivot
// is exactly zero.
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
        std::swap(a[std::size_t(pr)], a[std::size_t(pc)]);
        rowOf[step] = pr;
        columnOf[step] = pc;
        auto& pivotRow = a[std::size_t(pc)];
        const Real pivot = pivotRow[std::size_t(pc)];
        pivotRow[std::size_t(pc)] = 1;
        for (int j = 1; j <= n; ++j)
            pivotRow[std::size_t(j)] /= pivot;
        for (int i = 1; i <= n; ++i) {
            if (i == pc) continue;
            auto& row = a[std::size_t(i)];
            const Real factor = row[std::size_t(pc)];
            row[std::size_t(pc)] = 0;
            for (int j = 1; j <= n; ++j)
                row[std::size_t(j)] -= pivotRow[std::size_t(j)] * factor;
        }
    }
    // Undo the row exchanges as column exchanges, last first.
    for (int step = n; step >= 1; --step) {
        if (rowOf[step] == columnOf[step]) continue;
        for (int i = 1; i <= n; ++i)
            std::swap(a[std::size_t(i)][std::size_t(rowOf[step])],
                      a[std::size_t(i)][std::size_t(columnOf[step])]);
    }
    return true;
}

} // namespace

void InvertNormalMatrix(const NormalMatrix& matrix, int n, TermMatrix& inverse, Real& condition) {
    // D N D with D a power of two near 1 / sqrt(N[i][i]): exact, and it keeps the estimate
    // from counting the mere units of the terms (X1 in thousands, X1^5 in 10^15) as bad
    // conditioning.
    int shift[MaxTerms + 1];
    for (int i = 1; i <= n; ++i) {
        const Real d = matrix[std::size_t(i)][std::size_t(i)];
        shift[i] = d > 0 && std::isfinite(d) ? -std::ilogb(d) / 2 : 0;
    }
    TermMatrix scaled{};
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            scaled[std::size_t(i)][std::size_t(j)] =
                std::ldexp(matrix[std::size_t(i)][std::size_t(j)], shift[i] + shift[j]);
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
                std::ldexp(mean, shift[i] + shift[j]);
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
