#include "expr/evaluator.h"

#include "support/recording_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zor;

// Defined in alloc_counter.cpp: every operator new of this test binary.
long AllocationCount();

namespace {

struct Case {
    const char* text;
    Real x1, x2, x3;
    Real expected; // ignored when code != 0
    EvalError code;
};

const Real none = NoValue();
const Real denormal = std::ldexp(Real(1), -16400); // below the normal range
const Real huge = 1.1e4932L;                       // more than half the largest value

class Evaluate : public ::testing::TestWithParam<Case> {};

TEST_P(Evaluate, GivesTheValueOrTheCode) {
    const Case& c = GetParam();
    VariableArray vars;
    ClearVariables(vars);
    vars[0] = c.x1;
    vars[1] = c.x2;
    vars[2] = c.x3;
    EvalError error = -1;
    const Real value = EvaluateExpression(c.text, vars, error);
    ASSERT_EQ(error, c.code) << c.text;
    if (c.code == 0) {
        EXPECT_NEAR(double(value), double(c.expected), 1e-15 * std::fabs(double(c.expected)))
            << c.text;
    }
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Built once, kept alive for the parameter table.
const std::string literals21 = "1" + Repeat("+1", 20);
const std::string literals20 = "1" + Repeat("+1", 19);
const std::string unreadable21 = Repeat("1+", 20) + "1E5000"; // the count comes first
const std::string nested20 = Repeat("(", 20) + "X1" + Repeat(")", 20);
const std::string nested19 = Repeat("(", 19) + "X1" + Repeat(")", 19);
const std::string operators21 = "X1" + Repeat("+X1", 21);
const std::string operators20 = "X1" + Repeat("+X1", 20);

const Case precedence[] = {
    {"X1+2*X2", 1, 3, none, 7, 0},
    {"(X1+2)*X2", 1, 3, none, 9, 0},
    {"8/2*2", none, none, none, 2, 0},  // the * goes first
    {"5-2+1", none, none, none, 2, 0},  // the + goes first
    {"10-3-2", none, none, none, 5, 0}, // equal signs leftmost first
    {"2^3^2", none, none, none, 64, 0}, // (2^3)^2
    {"2*3^2", none, none, none, 18, 0},
    {"-2^2", none, none, none, 4, 0}, // the sign belongs to the number
    {"2^-1", none, none, none, 0.5L, 0},
    {"X1^-X2", 2, 3, none, 1.5L, 0}, // read as (X1^-1)*X2
    {"-X1", 3, none, none, -3, 0},
    {"X2-X1", 1, 5, none, 4, 0},
    {"X1*-2", 3, none, none, -6, 0},
    {"X12", none, none, none, 0, 59},
    {"2.5E3", none, none, none, 2500, 0},
    {"1E5*2", none, none, none, 200000, 0},
    {"5.", none, none, none, 5, 0},
    {"E*2", none, none, none, 2 * std::exp(1.0L), 0},
    {"2*E", none, none, none, 2 * std::exp(1.0L), 0}, // an E at the end is the constant
    {"PI", none, none, none, Pi(), 0},
    {"SIN(PI/2)", none, none, none, 1, 0},
    {"SQR(3)", none, none, none, 9, 0},
    {"SQRT(X1+X2)", 7, 9, none, 4, 0},
    {"LN(EXP(X1))", 2, none, none, 2, 0},
    {"ARCTAN(1)*4", none, none, none, Pi(), 0},
    {"X1+(X2*(X3-1))", 1, 2, 4, 7, 0},
    {"((X1))", 4, none, none, 4, 0},
    {literals20.c_str(), none, none, none, 20, 0},
    {nested19.c_str(), 6, none, none, 6, 0},
    {operators20.c_str(), 1, none, none, 21, 0},
};
INSTANTIATE_TEST_SUITE_P(Values, Evaluate, ::testing::ValuesIn(precedence));

const Case errors[] = {
    {"-(X1)", 3, none, none, 0, 56},
    {"-PI", none, none, none, 0, 56},
    {"()", none, none, none, 0, 56},
    {"", none, none, none, 0, 56},
    {"1/X1+1", 0, none, none, 0, 13},
    {"2.5E-3", none, none, none, 0, 63}, // its E is the constant e
    {"1E5000", none, none, none, 0, 60},
    {"1E5000*2", none, none, none, 0, 60},
    {"2E4932", none, none, none, 0, 60}, // beyond the extended range
    {"EXP(X1)*E", 1, none, none, 0, 57},
    {"X5", none, none, none, 0, 59},
    {"X5*2", none, none, none, 0, 58},
    {"2*X5", none, none, none, 0, 58},
    {"(X1", 1, none, none, 0, 61},
    {"X1)", 1, none, none, 0, 61},
    {literals21.c_str(), none, none, none, 0, 54},
    {unreadable21.c_str(), none, none, none, 0, 54},
    {nested20.c_str(), 1, none, none, 0, 55},
    {operators21.c_str(), 1, none, none, 0, 50},
    {"X1X2", 1, 2, none, 0, 50},
    {"*X1+X2", 1, 2, none, 0, 62},
    {"X1X2*X3", 1, 2, 3, 0, 63},
    {"X1+X2*", 1, 2, none, 0, 57},
    {"SQR(10^-2400)", none, none, none, 0, 3},
    {"LN(0)", none, none, none, 0, 5},
    {"TAN(PI)", none, none, none, 0, 6},
    {"10^4000*10^1000", none, none, none, 0, 12},
    {"COTH(X1)", 0, none, none, 0, 13},
    // A name before "(" that is no function, also where the check lets it pass.
    {"X1(X2)", 1, 2, none, 0, 60},
    {"2(X1)", 1, none, none, 0, 60},
    {"FOO(X1)", 1, none, none, 0, 60},
    {"E(X1)", 1, none, none, 0, 56}, // a one-letter name stays and spoils the part
    // Parentheses in the wrong order must not give the value of the last part.
    {"X1+X2)*(X3", 1, 2, 3, 0, 61},
    {"X1)+(X2", 1, 2, none, 0, 61},
    // The store slots of earlier evaluations or later steps are not values.
    {"Z5", none, none, none, 0, 59},
    {"R1*2", none, none, none, 0, 58},
    {"M3+1", none, none, none, 0, 58},
    {"M1+1", none, none, none, 0, 58}, // not the slot its own sum goes to
    {"X0*1", none, none, none, 0, 58},
    {"X99999*1", none, none, none, 0, 63},
    {"Y1", none, none, none, 0, 59},
    // No value that is not finite leaves the evaluator: a function's own code, 53 for a sum
    // or a difference beyond the range.
    {"COT(X1)", denormal, none, none, 0, 7},
    {"SIN(COT(X1))", denormal, none, none, 0, 7},
    {"X1+X2", huge, huge, none, 0, 53},
    {"X1+X2", -huge, -huge, none, 0, 53},
    {"X1+X2-X3", huge, huge, 1, 0, 53},
    {"9E4931-(0-9E4931)", none, none, none, 0, 53},
    {"(X1+X2)*0", huge, huge, none, 0, 53}, // the sum fails before anything else sees it
};
INSTANTIATE_TEST_SUITE_P(Errors, Evaluate, ::testing::ValuesIn(errors));

// A slot holds a value only for the evaluation that filled it: a store slot of an earlier
// evaluation and a variable cleared since are no value (code 59), also for the last variable.
TEST(EvaluateExpression, ReadsOnlyTheSlotsOfThisEvaluation) {
    struct Case {
        const char* filling;
        int variable; // set to 4 for the filling one, 0 for none
        Real value;
        const char* reading;
    };
    const Case cases[] = {
        {"1+2+3+4+5", 0, 15, "Z5"},
        {"X20*X20", 20, 16, "X20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filling);
        VariableArray vars;
        ClearVariables(vars);
        if (c.variable > 0) vars[std::size_t(c.variable - 1)] = 4;
        EvalError error = 0;
        EXPECT_EQ(EvaluateExpression(c.filling, vars, error), c.value);
        EXPECT_EQ(error, 0);
        ClearVariables(vars);
        EvaluateExpression(c.reading, vars, error);
        EXPECT_EQ(error, kArgumentUnreadable);
    }
}

TEST(EvaluateExpression, AnyLongTextEndsInACodeInsteadOfOverflowing) {
    VariableArray vars;
    ClearVariables(vars);
    vars[0] = 1;
    EvalError error = 0;
    // Each -X grows the text by two characters.
    EvaluateExpression(Repeat("-X1", 85), vars, error);
    EXPECT_EQ(error, 60);
    EvaluateExpression(std::string(300, '('), vars, error);
    EXPECT_EQ(error, 60);
    const std::string full = "X1" + Repeat("+X1", 84) + "+"; // 255 characters
    EvaluateExpression(full, vars, error);
    EXPECT_EQ(error, 60); // the enclosing parentheses do not fit
    // A long number shrinks to its reference first.
    EXPECT_EQ(EvaluateExpression(std::string(250, '9'), vars, error), 1e250L);
    EXPECT_EQ(error, 0);
}

TEST(EvaluateExpression, AllocatesNothing) {
    VariableArray vars;
    ClearVariables(vars);
    vars[0] = 0.5L;
    vars[1] = 2;
    EvalError error = 0;
    const char* texts[] = {"SIN(X1)*X2+ARCTAN(X2)^2", "1+2*X1-3*X1^2/4", "LN(-1)", "1E5000",
                           "X1X2"};
    const long before = AllocationCount();
    for (const char* text : texts)
        EvaluateExpression(text, vars, error);
    EXPECT_EQ(AllocationCount(), before);
}

TEST(EvalErrorMessages, AreTheProgramsTextsWithTheirSpelling) {
    using zor::test::RecordingUi;
    struct M {
        EvalError code;
        const char* utf8;
    };
    const M messages[] = {
        {1, "x^y: Wurzel aus einer negativen Zahl"},
        {2, "x^y: keine reelle Lösung"},
        {3, "x^y: außerhalb der Rechengenauigkeit"},
        {4, "x^y: allgemeiner Fehler"},
        {5, "ln(x): Argument kleiner Null"},
        {6, "tan(x): unzulässiges Argument"},
        {7, "cot(x): unzulässiges Argument"},
        {8, "arcsin(x): unzulässiges Argument (0<=x<=1)"},
        {9, "arccos(x): unzulässiges Argument (0<=x<=1)"},
        {10, "log(x): Argument kleiner Null"},
        {11, "exp(x): außerhalb der Rechengenauuigkeit"},
        {12, "x*y: außerhalb der Rechengenauuigkeit"},
        {13, "Division durch Null"},
        {14, "x/y: außerhalb der Rechengenauuigkeit"},
        {15, "sinh(x): außerhalb der Rechengenauuigkeit"},
        {16, "cosh(x): außerhalb der Rechengenauuigkeit"},
        {17, "tanh(x): außerhalb der Rechengenauuigkeit"},
        {18, "coth(x): außerhalb der Rechengenauuigkeit"},
        {19, "arsinh(x): außerhalb der Rechengenauuigkeit"},
        {20, "arcosh(x): außerhalb der Rechengenauuigkeit"},
        {21, "artanh(x): außerhalb der Rechengenauuigkeit"},
        {22, "arcoth(x): außerhalb der Rechengenauuigkeit"},
        {50, "Anzahl der M- Speicher zu groß"},
        {51, "Argument einer Funktion nicht im Wertebereich"},
        {52, "Keine Reelle Lösung (Wurzel)"},
        {53, "Allgemeine Fehler"},
        {54, "Z- Speicher overflow"},
        {55, "R- Speicher overflow"},
        {56, "Funktion Auswerten kann die Zahl nicht erkennen"},
        {57, "Zahl konnte nicht interpretiert werden"},
        {58, "Wert nicht zugewiesen"},
        {59, "Argument 1 nicht lesbar"},
        {60, "Syntax Error"},
        {61, "Syntax Error in Klammerebenen"},
        {62, "Keine Operation angegeben"},
        {63, "Kann die Variable nicht identifizieren"},
    };
    for (const auto& m : messages) {
        RecordingUi ui;
        ShowEvalError(ui, m.code);
        ASSERT_EQ(ui.messages.size(), 1u) << m.code;
        EXPECT_EQ(ui.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(ui.texts()[0], m.utf8) << m.code;
        EXPECT_LE(ui.messages[0].text.size(), 50u) << m.code;
    }
    for (EvalError code : {0, 23, 49, 64, -1}) {
        RecordingUi ui;
        ShowEvalError(ui, EvalError(code));
        EXPECT_TRUE(ui.messages.empty()) << code;
    }
}

} // namespace
