#include "expr/expression_series.h"
#include "expr/math_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace zor;

namespace {

bool SameBits(Real a, Real b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// Bases for the powers 2..19: full significands over the widest exponents the range rule lets
// through without logarithms at 19 (|e| <= 834), their negatives, zeros, and bases of 22 odd
// bits whose cubes lie exactly halfway between two extended values, with their neighbours.
std::vector<Real> Bases(std::mt19937_64& random) {
    std::vector<Real> bases = {0,
                               -0.0L,
                               1,
                               -1,
                               2,
                               0.5L,
                               std::ldexp(Real(1), 834),
                               std::ldexp(Real(1.9L), -834),
                               -std::ldexp(Real(1.5L), 833)};
    for (int i = 0; i < 600; ++i) {
        const Real m = std::ldexp(Real(random() | (1ULL << 63)), int(random() % 1669) - 834 - 63);
        bases.push_back(i % 3 == 0 ? -m : m);
        bases.push_back(Real(0.5) + Real(random() % 100000) / 100000);
    }
    for (int i = 0; i < 300; ++i) {
        const Real few = Real((random() % (1u << 21)) | (1u << 21) | 1);
        bases.push_back(few);
        bases.push_back(std::nextafter(few, Real(0)));
        bases.push_back(-std::nextafter(few, Real(1e9)));
    }
    return bases;
}

struct Order {
    const char* what;
    bool expectAll;          // the series told their powers first
    std::vector<int> powers; // the order they are asked for
};

} // namespace

// The powers of a variable from one chain of products a point, each rounded once (or by the
// pairs where the rounding is too close to call), equal Power at every point and every
// exponent 2..19, whether the chain forms all expected powers in one pass, extends itself, or
// starts again for a power below where it stands; their facts are those of the columns.
TEST(SeriesPoints, PowersFromOneChainEqualPowerAtEveryPoint) {
    std::mt19937_64 random(21);
    const std::vector<Real> bases = Bases(random);
    const int n = int(bases.size());
    std::vector<int> up, shuffled;
    for (int k = 2; k <= 19; ++k)
        up.push_back(k);
    shuffled = up;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const Order orders[] = {{"expected, upwards", true, up},
                            {"expected, highest first", true, {19, 2, 18, 3, 10}},
                            {"unexpected, upwards", false, up},
                            {"unexpected, shuffled", false, shuffled}};
    for (const Order& order : orders) {
        SeriesPoints points(n);
        points.set(1, bases);
        if (order.expectAll)
            for (int k : up)
                points.expectPower(1, std::uint32_t(k));
        for (int k : order.powers) {
            detail::ColumnFacts facts;
            const Real* column = points.wholePower(1, detail::PrepareExponent(k), facts);
            ASSERT_NE(column, nullptr) << order.what << " ^" << k;
            for (int i = 0; i < n; ++i) {
                EvalError error = -1;
                const Real single = Power(bases[std::size_t(i)], Real(k), error);
                ASSERT_EQ(error, 0);
                ASSERT_TRUE(SameBits(column[i], single))
                    << order.what << ": " << double(bases[std::size_t(i)]) << " ^ " << k;
            }
            const detail::ColumnFacts expected = detail::FactsOf(column, n);
            EXPECT_EQ(facts.low, expected.low) << order.what << " ^" << k;
            EXPECT_EQ(facts.high, expected.high) << order.what << " ^" << k;
            EXPECT_EQ(facts.zeroFrom, expected.zeroFrom) << order.what << " ^" << k;
            EXPECT_EQ(facts.zeroTo, expected.zeroTo) << order.what << " ^" << k;
        }
    }
    // The set holds powers whose integer rounding is too close to call, so the pairs decided
    // some of the values compared.
    int undecided = 0;
    for (Real b : bases) {
        if (b == 0) continue;
        detail::Wide power = detail::WideOf(std::fabs(b));
        const detail::Wide base = power;
        for (std::uint32_t k = 2; k <= 19; ++k) {
            power = detail::Times(power, base);
            Real rounded = 0;
            undecided += !detail::RoundWide(power, k, rounded);
        }
    }
    EXPECT_GT(undecided, 50);
}

// Where a point could fail or need a logarithm, or the exponent is beyond the shared chain,
// there is no shared column and the series raise point by point.
TEST(SeriesPoints, SharesNoPowerThatCouldFailOrNeedALogarithm) {
    struct Case {
        const char* what;
        Real value; // at point 1; the others hold 1.5
        int k;
    };
    const Case cases[] = {
        {"a denormal", std::ldexp(Real(1), -16400), 2},
        {"NoValue", NoValue(), 2},
        {"beyond the rule at 19", std::ldexp(Real(1), 840), 19},
        {"an infinity", std::numeric_limits<Real>::infinity(), 3},
        {"an exponent beyond the chain", 1.5L, 64},
    };
    for (const Case& c : cases) {
        SeriesPoints points(3);
        points.set(1, {1.5L, c.value, 1.5L});
        detail::ColumnFacts facts;
        EXPECT_EQ(points.wholePower(1, detail::PrepareExponent(c.k), facts), nullptr) << c.what;
    }
    SeriesPoints points(2);
    points.set(1, {std::ldexp(Real(1), 840), 3});
    detail::ColumnFacts facts;
    EXPECT_NE(points.wholePower(1, detail::PrepareExponent(18), facts), nullptr);
}

// SIN and COS of a variable, formed together where both are expected and apart otherwise,
// give the bits and codes of single evaluations, also after the variable changes.
TEST(SeriesPoints, SineAndCosineTogetherEqualSingleValues) {
    std::mt19937_64 random(8);
    const int n = 500;
    for (const bool both : {true, false}) {
        SeriesPoints points(n);
        points.expectFunction(1, Function::Sin);
        if (both) points.expectFunction(1, Function::Cos);
        for (int round = 0; round < 2; ++round) {
            std::vector<Real> x(static_cast<std::size_t>(n));
            for (Real& v : x)
                v = std::ldexp(Real(random() | (1ULL << 63)), int(random() % 140) - 127) *
                    (random() % 2 ? 1 : -1);
            x[7] = std::numeric_limits<Real>::infinity();
            x[9] = 0;
            points.set(1, x);
            for (Function f : {Function::Cos, Function::Sin}) {
                detail::ColumnFacts facts;
                const EvalError* codes = nullptr;
                const Real* values = points.functionOf(1, f, facts, codes);
                ASSERT_NE(codes, nullptr);
                for (int i = 0; i < n; ++i) {
                    EvalError error = -1;
                    const Real single = ApplyFunction(f, x[std::size_t(i)], error);
                    ASSERT_EQ(codes[i], error) << both << " point " << i;
                    ASSERT_TRUE(SameBits(values[i], single)) << both << " point " << i;
                }
            }
        }
    }
}

// Powers of computed columns, whole and with a fraction, a column at a time where every point
// is normal or zero and passes the range rule, point by point otherwise: the bits and codes of
// single evaluations at every point.
TEST(ExpressionSeries, PowersOfComputedColumnsEqualSingleEvaluations) {
    std::mt19937_64 random(31);
    const int n = 300;
    for (int round = 0; round < 3; ++round) {
        SeriesPoints points(n);
        std::vector<Real> x1(static_cast<std::size_t>(n)), x2(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            x1[std::size_t(i)] = Real(0.25) + Real(random() % 100000) / 30000;
            x2[std::size_t(i)] = round == 0 ? Real(0.5) + Real(random() % 1000) / 700
                                            : Real(int(random() % 2001) - 1000) / 300;
        }
        if (round == 2) x2[5] = std::ldexp(Real(1), 9000); // beyond the rule at some powers
        points.set(1, x1);
        points.set(2, x2);
        for (const char* text : {"(X1*X2)^3", "LN(X1)^2", "(X1-X2)^7", "(X1/X2)^2.5", "(X2+1)^-1.5",
                                 "(2*X1)^0.3", "(X1*X2)^19", "(X2*X2)^2.5"}) {
            ExpressionSeries series(text, points);
            series.evaluate();
            for (int i = 0; i < n; ++i) {
                VariableArray v;
                ClearVariables(v);
                v[0] = x1[std::size_t(i)];
                v[1] = x2[std::size_t(i)];
                EvalError error = -1;
                const Real single = EvaluateExpression(text, v, error);
                const EvalError code = series.errors() ? series.errors()[i] : 0;
                ASSERT_EQ(code, error) << text << " round " << round << " point " << i;
                if (error == 0) {
                    ASSERT_TRUE(SameBits(series.value(i), single))
                        << text << " round " << round << " point " << i;
                }
            }
        }
    }
}

// The points hold a variable only once it is set or read. One never set is NoValue at every
// point, as a single evaluation sees it (the same code); filling it with NoValue changes
// nothing, and setting it later is a change the series evaluates again.
TEST(SeriesPoints, AVariableNeverSetIsNoValueAtEveryPoint) {
    SeriesPoints points(3);
    points.set(1, {1, 2, 3});
    ExpressionSeries series("X1*X2", points);
    series.evaluate();
    VariableArray single;
    ClearVariables(single);
    single[0] = 1;
    EvalError expected = 0;
    EvaluateExpression("X1*X2", single, expected);
    ASSERT_NE(expected, 0);
    ASSERT_NE(series.errors(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(series.errors()[i], expected) << i;
    EXPECT_TRUE(detail::IsNoValue(points.point(1)[1]));
    EXPECT_TRUE(detail::IsNoValue(points.column(2)[2]));

    const std::uint64_t before = points.generation(2);
    points.fill(2, NoValue());
    EXPECT_EQ(points.generation(2), before);
    points.set(2, {4, 5, 6});
    EXPECT_NE(points.generation(2), before);
    series.evaluate();
    EXPECT_EQ(series.errors(), nullptr);
    EXPECT_EQ(series.value(2), 18);
}
