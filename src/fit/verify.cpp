#include "fit/verify.h"

#include "common/number_text.h"

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <utility>
#include <vector>

namespace zor {

namespace {

namespace mp = boost::multiprecision;
using Wide = mp::number<mp::cpp_bin_float<VerifyBits, mp::digit_base_2>, mp::et_off>;

// The printed value as a number: FormatA's text without its sign blank.
Wide Parse(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return Wide(first == std::string::npos ? std::string("0") : text.substr(first));
}

int Digits(const Wide& printed, const Wide& exact) {
    if (exact == 0) return printed == 0 ? PrintedDigits : 0;
    const Wide error = abs(printed - exact);
    // The decade of exact as its 40 digits show it: a recomputed 0.999...9 (70 nines) of an
    // exact 1 belongs to the decade of 1.
    const Wide shown(exact.str(40, std::ios_base::scientific));
    int e = int(floor(log10(abs(shown))));
    if (pow(Wide(10), e + 1) <= abs(shown)) ++e;
    if (pow(Wide(10), e) > abs(shown)) --e;
    int k = 0;
    while (k < PrintedDigits && error <= pow(Wide(10), e - k) / 2)
        ++k;
    return k;
}

} // namespace

int CorrectDigits(const std::string& printed, const std::string& exact) {
    return Digits(Parse(printed), Parse(exact));
}

VerifiedCoefficients VerifyCoefficients(const DataTable& table, const FormState& form,
                                        const FitResult& result) {
    const int n = form.termCount;
    VerifiedCoefficients v;
    const int m = table.recordCount;
    const bool weighted = !result.weights.empty();
    // Rows 0..n-1, column n the right-hand side.
    std::vector<std::vector<Wide>> a(std::size_t(n), std::vector<Wide>(std::size_t(n + 1)));
    std::vector<Wide> row(std::size_t(n + 1));
    VariableArray variables;
    Real t[MaxTerms];
    for (int d = 1; d <= m; ++d) {
        const Wide w = weighted ? Wide(result.weights[std::size_t(d - 1)]) : Wide(1);
        if (w == 0) continue;
        // The records evaluated as the fit did, bit for bit.
        Real y = 0;
        EvaluateDesign(table, form, d, variables, t, y);
        for (int j = 0; j < n; ++j)
            row[std::size_t(j)] = Wide(t[j]);
        row[std::size_t(n)] = Wide(y);
        for (int i = 0; i < n; ++i) {
            const Wide wi = w * row[std::size_t(i)];
            for (int j = 0; j <= n; ++j)
                a[std::size_t(i)][std::size_t(j)] += wi * row[std::size_t(j)];
        }
    }
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i)
            if (abs(a[std::size_t(i)][std::size_t(k)]) > abs(a[std::size_t(pivot)][std::size_t(k)]))
                pivot = i;
        if (a[std::size_t(pivot)][std::size_t(k)] == 0) {
            v.lowest = 0;
            return v;
        }
        std::swap(a[std::size_t(k)], a[std::size_t(pivot)]);
        for (int i = k + 1; i < n; ++i) {
            const Wide factor =
                a[std::size_t(i)][std::size_t(k)] / a[std::size_t(k)][std::size_t(k)];
            if (factor == 0) continue;
            for (int j = k; j <= n; ++j)
                a[std::size_t(i)][std::size_t(j)] -= factor * a[std::size_t(k)][std::size_t(j)];
        }
    }
    std::vector<Wide> x(static_cast<std::size_t>(n));
    for (int i = n - 1; i >= 0; --i) {
        Wide s = a[std::size_t(i)][std::size_t(n)];
        for (int j = i + 1; j < n; ++j)
            s -= a[std::size_t(i)][std::size_t(j)] * x[std::size_t(j)];
        x[std::size_t(i)] = s / a[std::size_t(i)][std::size_t(i)];
    }
    v.solved = true;
    v.lowest = PrintedDigits;
    for (int i = 1; i <= n; ++i) {
        const Wide& exact = x[std::size_t(i - 1)];
        v.exact[std::size_t(i)] = exact.str(40, std::ios_base::scientific);
        v.digits[std::size_t(i)] =
            Digits(Parse(FormatA(result.coefficients[std::size_t(i)])), exact);
        v.lowest = std::min(v.lowest, v.digits[std::size_t(i)]);
    }
    return v;
}

} // namespace zor
