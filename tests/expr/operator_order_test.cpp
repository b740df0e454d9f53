#include "expr/operator_order.h"

#include <gtest/gtest.h>

using namespace zor;

TEST(OperatorOrder, NotedWhereTheFixedOrderReadsDifferentlyFromTheSchoolRule) {
    struct Case {
        const char* text;
        bool differs;
    };
    const Case cases[] = {
        {"1/2*X1^2", true},
        {"8/2*2", true},
        {"5-2+1", true},
        {"X1-2*X2+1", true},
        {"X1*X2/X3*X4", true},
        {"1/SIN(X1)*2", true}, // the call is an operand of the outer part
        {"1/(X1)*2", true},
        {"((X1-1+2))", true},
        {"5-2*3+1", true},
        // Orders both rules read alike.
        {"X1*X2/X3", false},
        {"X1+X2-X3", false},
        {"X1/X2/X3", false},
        {"X1-X2-X3", false},
        {"0.5*X1^2", false},
        {"(1/2)*X1^2", false},
        {"1/(2*X1)", false},
        {"((X1-1)+2)", false},
        {"X1/(X2)+X3*X4", false}, // a sum ends the product the "/" began
        {"X1/X2-X3*X4", false},
        {"5-(2+1)", false},
        {"(5-2)+1", false},
        {"1/(X1*X2)", false},
        {"SIN(X1/2)*X2", false}, // the "/" is inside the call's own part
        {"X1^-X2", false},
        {"", false},
        // A sign is not a subtraction.
        {"-X1+2", false},
        {"-2^2+1", false},
        {"X1*-2+3", false},
        {"(-X1+1)", false},
        {"X1^-2+1", false},
        // A closing parenthesis without its opening one ends no part.
        {"X1)/2*X2", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderDiffersFromSchoolRule(c.text), c.differs) << c.text;
}

TEST(OperatorOrder, TheReadingPutsTheParenthesesOfTheFixedOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"X1/11*2*PI", "X1/(11*2*PI)"},
        {"1/2*X1^2", "1/(2*X1^2)"},
        {"5-2+1", "5-(2+1)"},
        {"X1-2*X2+1", "X1-(2*X2+1)"},
        {"X1*X2/X3*X4", "X1*X2/(X3*X4)"},
        {"5-2*3+1", "5-(2*3+1)"},
        {"X1-X2+X3-X4+X5", "X1-(X2+X3)-(X4+X5)"},
        {"1/SIN(X1)*2", "1/(SIN(X1)*2)"},
        {"((X1-1+2))", "((X1-(1+2)))"},
        {"SQR(X1/2*X2)+1", "SQR(X1/(2*X2))+1"},
        {"X1/-2*X2", "X1/(-2*X2)"},
        {"2^3^2", "(2^3)^2"},
        {"-2^2+1", "(-2)^2+1"},
        // Where the rules agree the text stands as it is.
        {"X1/X2/X3", "X1/X2/X3"},
        {"X1-X2-X3", "X1-X2-X3"},
        {"-X1+2", "-X1+2"},
        {"X1^-2+1", "X1^-2+1"},
        // Nothing to read: unchanged.
        {"X1)/2*X2", "X1)/2*X2"},
        {"(X1/2*X2", "(X1/2*X2"},
        {"", ""},
    };
    for (const auto& [text, reading] : cases)
        EXPECT_EQ(SchoolReading(text), reading) << text;
}
