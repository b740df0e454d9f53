/*
 * Holds several ways of evaluating an expression against a plainer one, comparing error codes and
 * the bits of the values. A compiled recording and EvaluateExpression are checked against
 * EvaluateByRewriting; the series tests then use EvaluateExpression as their own reference, so
 * their meaning rests on the CompiledExpression tests passing. A series reads its variables from a
 * SeriesPoints, whose columns are set before evaluate() and before errors or values are read.
 * Texts come from the fuzz corpus, hand-picked lists and generators with fixed seeds.
 */
#include "expr/compiled_expression.h"
#include "expr/expression_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace zor;

namespace {

// The first of the five sets stays cleared, so a text that reads a variable there meets NoValue.
std::vector<VariableArray> VariableSets() {
    std::vector<VariableArray> sets(5);
    for (auto& s : sets)
        ClearVariables(s);
    for (int i = 0; i < VariableCount; ++i) {
        const auto k = std::size_t(i);
        sets[1][k] = Real(i) * 0.37L - 2;
        // Every third variable is zero, the others are widely spread powers of two: X2 is 2^-7003
        // and X3 is 2^-6006. A cube of X2 would be 2^-21009, below even the smallest denormal.
        sets[2][k] = i % 3 == 0 ? 0 : std::ldexp(Real(1), (i * 997) % 16000 - 8000);
        // Variables at odd indices keep NoValue, so X1*X2 pairs -0.5 with a missing value.
        if (i % 2 == 0) sets[3][k] = -Real(i) - 0.5L;
        // The edges of the range: sums beyond it, quotients of values below the normal range.
        const Real edges[] = {1.1e4932L, -1.1e4932L, std::ldexp(Real(1), -16400), 1e4900L, 1};
        sets[4][k] = edges[k % 5];
    }
    return sets;
}

bool Same(Real a, Real b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    // The 80-bit extended value fills ten bytes; the rest of the type is padding with arbitrary
    // content and must stay out of the comparison. Comparing bits also tells 0 from -0, which ==
    // would not.
    return std::memcmp(&a, &b, 10) == 0;
}

// Replays the text's recording, and the cached form, against the plain rewriting.
void ExpectSameAsRewriting(const std::string& text, const std::vector<VariableArray>& sets) {
    CompiledExpression compiled;
    compiled.compile(text);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        // The codes start at -1 so that a path which leaves its code unset differs from one that
        // sets it.
        EvalError plainError = -1, replayError = -1, cachedError = -1;
        const Real plain = EvaluateByRewriting(text, sets[s], plainError);
        const Real replayed = compiled.evaluate(sets[s], replayError);
        const Real cached = EvaluateExpression(text, sets[s], cachedError);
        ASSERT_EQ(replayError, plainError) << '"' << text << "\" set " << s;
        ASSERT_EQ(cachedError, plainError) << '"' << text << "\" set " << s;
        // Values are compared even when the code reports an error, so what is returned beside an
        // error must agree too.
        ASSERT_TRUE(Same(replayed, plain)) << '"' << text << "\" set " << s;
        ASSERT_TRUE(Same(cached, plain)) << '"' << text << "\" set " << s;
        // Code 0 promises a finite value; agreement between the three paths alone would not show
        // that.
        ASSERT_TRUE(plainError != 0 || std::isfinite(plain)) << '"' << text << "\" set " << s;
    }
}

// The series of a text gives at every point what a single evaluation gives there, first, and
// again after one variable changes at some points, after another changes at all, and with
// nothing changed.
void ExpectSeriesSameAsSingle(const std::string& text, std::mt19937& random) {
    std::vector<VariableArray> sets = VariableSets();
    for (int i = 0; i < 8; ++i) {
        VariableArray v;
        for (int k = 0; k < VariableCount; ++k) {
            const int pick = int(random() % 8);
            // Half the draws are ordinary values from 0 to 9.99. The rest are zero, NoValue,
            // negative sevenths that have no exact binary form (or -0), and magnitudes from about
            // 2^-15000 to 2^15000, where products soon leave the range.
            v[std::size_t(k)] = pick == 0   ? Real(0)
                                : pick == 1 ? NoValue()
                                : pick == 2 ? -Real(random() % 50) / 7
                                : pick == 3 ? std::ldexp(Real(1.5), int(random() % 30000) - 15000)
                                            : Real(random() % 1000) / 100;
        }
        sets.push_back(v);
    }
    const int n = int(sets.size());
    SeriesPoints points(n);
    // Turns the sets, one array per point, into one column per variable. Columns are numbered from
    // 1 like the X names, arrays from 0.
    const auto load = [&] {
        for (int k = 1; k <= VariableCount; ++k) {
            std::vector<Real> column;
            for (const VariableArray& v : sets)
                column.push_back(v[std::size_t(k - 1)]);
            points.set(k, column);
        }
    };
    load();
    // One series lives through all the rounds, so a result kept from an earlier round shows up as
    // a mismatch.
    ExpressionSeries series(text, points);
    for (int round = 0; round < 4; ++round) {
        // Changes X2 at a single point; the other points must keep their results. Round 2 then
        // replaces X1 everywhere, and round 3 changes nothing.
        if (round == 1) sets[std::size_t(random() % n)][1] = Real(random() % 9) - 4;
        if (round == 2)
            for (VariableArray& v : sets)
                v[0] = Real(random() % 9) / 4;
        load();
        series.evaluate();
        for (int i = 0; i < n; ++i) {
            EvalError error = -1;
            const Real single = EvaluateExpression(text, sets[std::size_t(i)], error);
            // A null errors() is read as code 0 at every point.
            const EvalError seriesError = series.errors() ? series.errors()[i] : 0;
            ASSERT_EQ(seriesError, error) << '"' << text << "\" point " << i << " round " << round;
            if (error == 0) {
                ASSERT_TRUE(Same(series.value(i), single))
                    << '"' << text << "\" point " << i << " round " << round;
            }
        }
    }
}

TEST(ExpressionSeries, EqualsSingleEvaluationsOverTheCorpusAndRandomTexts) {
    std::mt19937 random(77);
    const std::filesystem::path corpus = ZOR_SOURCE_DIR "/fuzz/corpus/expr";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ExpectSeriesSameAsSingle(text.str(), random);
        // A fatal assertion in the helper leaves just the helper, so the test has to stop itself
        // here.
        if (HasFatalFailure()) return;
    }
    // Some texts fail at every point, such as the unclosed "(X1"; others, such as "X1/X2", fail
    // where a variable is zero or missing, so good and failing points share a series.
    for (const char* text : {"X2*X1^19",
                             "X1*X2",
                             "X1/X2",
                             "X2/X1",
                             "X1+X2-X3",
                             "LN(X1)*X2",
                             "X1^X2",
                             "-X1^2",
                             "SQRT(X1)+SQR(X2)",
                             "X1^2.5",
                             "1/X1+1",
                             "X5",
                             "X1*0",
                             "EXP(X1)/X3",
                             "(X1",
                             "X1^0",
                             "X1^1",
                             "(X1*X3)^0-(X2-X3)^1",
                             "SIN(X1)*COS(X1)",
                             "COS(X2)+SIN(X1)-SIN(X2)",
                             "SIN(2*X1)",
                             "X2^2*X2^3+LN(X2)^2"})
        ExpectSeriesSameAsSingle(text, random);
    static const char* const pieces[] = {"X1", "X2",  "X3", "2",  "0",    "0.5",  "-",     "+",
                                         "*",  "/",   "^",  "(",  ")",    "SIN(", "SQR(",  "LN(",
                                         "PI", "1E3", "E",  "Z1", "EXP(", "-X1",  "9E4931"};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int k = 1 + int(random() % 16); k > 0; --k)
            text += pieces[random() % std::size(pieces)];
        ExpectSeriesSameAsSingle(text, random);
        if (HasFatalFailure()) return;
    }
}

// Whole powers of a variable shared by the series of one set of points, each formed from the
// one below it: the same bits and codes as single evaluations, for negative and zero bases,
// bases near the range rule's bound, after the variable changes, and in any order of exponents.
TEST(ExpressionSeries, SharedPowersOfAVariableEqualSingleEvaluations) {
    std::mt19937 random(5);
    const int n = 40;
    // All sixteen series are built on this one object, which is what lets them share powers.
    SeriesPoints points(n);
    std::vector<std::unique_ptr<ExpressionSeries>> series;
    std::vector<std::string> texts;
    // The exponents are out of order on purpose: the cube is evaluated before the square, and 6
    // after 40.
    for (int k : {3, 2, 7, 5, 19, 40, 6, 300}) {
        texts.push_back("X1^" + std::to_string(k));
        texts.push_back("X2*X1^" + std::to_string(k));
    }
    for (const std::string& t : texts)
        series.push_back(std::make_unique<ExpressionSeries>(t, points));
    for (int round = 0; round < 6; ++round) {
        std::vector<Real> x1(n), x2(n);
        for (int i = 0; i < n; ++i) {
            const int pick = int(random() % 6);
            x1[std::size_t(i)] = pick == 0   ? Real(0)
                                 : pick == 1 ? -Real(random() % 1000) / 300
                                 : pick == 2 ? std::ldexp(Real(1.25), int(random() % 1400) - 700)
                                             : Real(random() % 100000) / 37000;
            x2[std::size_t(i)] = Real(int(random() % 7)) - 3;
        }
        if (round == 4) x1[7] = NoValue();                  // the shared column is not taken
        if (round == 5) x1[3] = std::ldexp(Real(1), 16000); // nor where the rule needs logs
        points.set(1, x1);
        if (round % 2 == 0) points.set(2, x2);
        for (std::size_t s = 0; s < series.size(); ++s) {
            series[s]->evaluate();
            for (int i = 0; i < n; ++i) {
                VariableArray v;
                ClearVariables(v);
                v[0] = x1[std::size_t(i)];
                // Read back from the points, because in odd rounds the new x2 is not stored and
                // the column still holds the previous round's values.
                v[1] = points.column(2)[i];
                EvalError error = -1;
                const Real single = EvaluateExpression(texts[s], v, error);
                const EvalError seriesError = series[s]->errors() ? series[s]->errors()[i] : 0;
                ASSERT_EQ(seriesError, error) << texts[s] << " point " << i << " round " << round;
                if (error == 0) {
                    ASSERT_TRUE(Same(series[s]->value(i), single))
                        << texts[s] << " point " << i << " round " << round;
                }
            }
        }
    }
}

TEST(CompiledExpression, EqualsTheRewritingOverTheFuzzCorpus) {
    const auto sets = VariableSets();
    const std::filesystem::path corpus = ZOR_SOURCE_DIR "/fuzz/corpus/expr";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ExpectSameAsRewriting(text.str(), sets);
        ++files;
    }
    // An empty corpus directory would otherwise pass without comparing anything.
    EXPECT_GT(files, 0);
}

// The replay reuses the logarithm of a base for its later powers; the rewriting does not.
TEST(CompiledExpression, EqualsTheRewritingForRepeatedPowersOfOneBase) {
    const auto sets = VariableSets(); // X1 is NoValue, -2, 0 and -0.5 in turn
    // With X1 at -2, 2^10000 is inside the extended range and 2^20000 beyond it, so the last two
    // texts put a large power on either side of the limit before the square reuses the base.
    for (const char* text :
         {"X1^2+X1^3+X1^4", "X1^1*X1^2-X1^0.5", "X1^-2/X1^3^2", "(X1*X2)^2+(X1*X2)^3",
          "SQR(X1)+X1^2+SQRT(X1^2)", "X2^X1+X2^X2", "X1^2.5+X1^2", "X1^1E4+X1^2", "X1^20000+X1^2"})
        ExpectSameAsRewriting(text, sets);
}

// Random texts from the expression's alphabet, most of them wrong in some way.
TEST(CompiledExpression, EqualsTheRewritingOverRandomTexts) {
    const auto sets = VariableSets();
    static const char* const pieces[] = {
        "X1",  "X2",   "X3",   "X12",   "X20",    "X4",      "1",       "2",     "0",    "0.5",
        "1E3", "2.5",  "-",    "+",     "*",      "/",       "^",       "(",     ")",    "PI",
        "E",   "SIN(", "SQR(", "SQRT(", "LN(",    "EXP(",    "ARTANH(", "COTH(", "TAN(", "ARCOSH(",
        "Z1",  "M1",   "R2",   "-X1",   "9E4931", "1E-4000", "Y",       ".",     "COT(",
    };
    std::mt19937 random(12345);
    // Both bounds are inclusive, hence the -1. Standard libraries may map the generator's output
    // differently, so the seed repeats the same texts only with the same library.
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 24);
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        for (int k = length(random); k > 0; --k)
            text += pieces[piece(random)];
        ExpectSameAsRewriting(text, sets);
        if (HasFatalFailure()) return;
    }
}

TEST(EvaluateExpression, KeepsEveryTextRightAcrossCacheReplacements) {
    VariableArray vars;
    ClearVariables(vars);
    vars[0] = 1.25L;
    std::vector<std::string> texts;
    // The 70 results all differ, so a value taken from another text's entry cannot pass unnoticed.
    for (int i = 0; i < 70; ++i)
        texts.push_back("X1*" + std::to_string(i) + "+" + std::to_string(i % 7));
    for (int round = 0; round < 3; ++round) {
        // The rounds visit every text, then every second, then every third, which varies the order
        // in which texts return.
        for (std::size_t i = 0; i < texts.size(); i += (round + 1)) {
            EvalError error = -1;
            const Real value = EvaluateExpression(texts[i], vars, error);
            ASSERT_EQ(error, 0) << texts[i];
            // Exact equality is sound because multiples of 1.25 this small are exact in binary:
            // text 10 is "X1*10+3" and gives 15.5.
            EXPECT_EQ(value, 1.25L * Real(i) + Real(i % 7)) << texts[i];
        }
    }
}

} // namespace
