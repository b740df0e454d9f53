#include "expr/syntax_check.h"

#include "common/cp437.h"
#include "expr/eval_errors.h"
#include "expr/evaluator.h"
#include "support/recording_ui.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace zor;
using namespace zor::literals;

TEST(NormaliseExpression, UpperCasesAsciiAndRemovesBlanks) {
    Text t = "sin(x1)+ 2.5*x2";
    NormaliseExpression(t);
    EXPECT_EQ(t, "SIN(X1)+2.5*X2");
    Text umlaut = " ä x "_cp;
    NormaliseExpression(umlaut);
    EXPECT_EQ(umlaut, "äX"_cp);
}

TEST(CheckLeftOver, RemovesTheWordsInTheirOrder) {
    struct Case {
        const char* text;
        const char* leftOver;
    };
    const Case cases[] = {
        {"SIN(X1)+2.5*X2", ""},
        {"ARCSIN(X1)", ""}, // ARCSIN( goes before SIN( is looked for
        {"ARSINH(X1)^2", ""},
        {"SQRT(X1)", ""},
        {"EXP(X1)*E", ""},
        {"SINX1", "SIN"}, // a function name needs its parenthesis
        {"X1+Y", "Y"},
        {"X21", "X"},
        {"X1.5", "X"},
        {"X12*X7", ""}, // X12 is one name
        {"X1X2", ""},   // order is the evaluator's business
        {"2X1", ""},
        {"X1+", ""},
        {"(X1", ""},
        {"", ""},
        {"1E5", ""},
        {"PPII", ""},         // a removal can join a new word
        {"X1+X1.5+X1", "XX"}, // an X1 not followed properly ends the search for X1
        {"X1(X2)", "X"},
        {"2(X1)", ""},
        {"x1", "x"}, // lower case is always left over
        {"LOG(X1)/LN(X2)", ""},
        {"COTH(X1)-ARCOTH(X2)", ""},
        {"X1,5", "X,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckLeftOver(c.text), c.leftOver) << c.text;
}

TEST(CheckExpression, NamesTheLeftOverInAnErrorBox) {
    test::RecordingUi ui;
    EXPECT_TRUE(CheckExpression(ui, "SIN(X1)+2.5*X2"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(CheckExpression(ui, "SINX1"));
    EXPECT_FALSE(CheckExpression(ui, "Ä*X1"_cp));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(ui.messages[0].text, "SIN ist nicht auswertbar");
    EXPECT_EQ(ui.texts()[1], "Ä ist nicht auswertbar");
}

TEST(CheckLeftOver, EndsForAnyBytes) {
    std::string text;
    for (int i = 0; i < 255; ++i)
        text += char(i * 37 + 11);
    const Text leftOver = CheckLeftOver(text);
    EXPECT_LE(leftOver.size(), text.size());
}

// The text's own error is the one its evaluation raises wherever no value raises one first,
// whatever the values; a value's error (a logarithm, a division) is not the text's.
TEST(TextError, IsTheEvaluationsErrorThatNoValueDecides) {
    const struct {
        const char* text;
        EvalError error;
    } cases[] = {
        {"1/X3^2", 0},
        {"LN(X1-5)", 0},
        {"1/(X1-X1)", 0},
        {"SIN(X3", kParenthesisError},
        {"1/X3)", kParenthesisError},
        {"X3**2", kNumberNotInterpreted},
        {"X3*", kNumberNotRecognised},
        {"X3X4", kTooManyMStores},
        {"-", kNumberNotRecognised},
    };
    VariableArray variables;
    ClearVariables(variables);
    for (int i = 0; i < VariableCount; ++i)
        variables[std::size_t(i)] = 2 + Real(i) / 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextError(c.text), c.error);
        EvalError evaluated = 0;
        EvaluateExpression(c.text, variables, evaluated);
        if (c.error != 0) {
            EXPECT_EQ(evaluated, c.error);
        }
    }
}

// Steps whose word has a character the text lacks are left out; what remains is what every
// step in turn leaves, for random texts of the words, names and symbols and their pieces.
TEST(CheckLeftOver, LeavesWhatEveryStepInTurnLeaves) {
    const auto removeEvery = [](std::string& s, std::string_view word, std::size_t removed) {
        for (auto at = s.find(word); at != std::string::npos; at = s.find(word))
            s.erase(at, removed);
    };
    const auto reference = [&](std::string s) {
        for (const char* word : {"PI",      "SQR(",    "SQRT(",   "ARCSIN(", "ARCCOS(", "ARCTAN(",
                                 "ARCCOT(", "ARSINH(", "ARCOSH(", "ARTANH(", "ARCOTH(", "SINH(",
                                 "COSH(",   "TANH(",   "COTH(",   "SIN(",    "COS(",    "TAN(",
                                 "COT(",    "EXP(",    "E",       "LN(",     "LOG("}) {
            const std::string_view w(word);
            removeEvery(s, w, w == "SQRT(" ? 4 : w.size());
        }
        for (int n = 20; n >= 1; --n) {
            const std::string name = "X" + std::to_string(n);
            for (auto at = s.find(name); at != std::string::npos; at = s.find(name)) {
                const auto after = at + name.size();
                if (after < s.size() && !IsOperator(s[after]) && s[after] != ')') break;
                s.erase(at, name.size());
            }
        }
        for (const char* symbol : {"^", "*", "/", "+", "-", ".", "(", ")", "0", "1", "2", "3", "4",
                                   "5", "6", "7", "8", "9"})
            removeEvery(s, symbol, 1);
        return s;
    };
    static const char* const pieces[] = {"X",   "1",    "2",    "0",  "X12", "X20", "SIN(", "SI",
                                         "N(",  "SQRT", "SQR(", "T(", "P",   "I",   "E",    "XP(",
                                         "ARC", "COTH", "(",    ")",  "+",   "^",   "LN(",  "Y",
                                         ".",   "5",    "9",    "H(", "A",   "OS(", "G("};
    std::mt19937 random(4);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int k = 1 + int(random() % 12); k > 0; --k)
            text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(CheckLeftOver(text), reference(text)) << text;
    }
}
