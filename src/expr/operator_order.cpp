/*
 * Scans the text once with a stack of operator flags, one entry per nesting level, and stops at
 * the first conflicting pair.
 */
#include "expr/operator_order.h"

#include "expr/evaluator.h"

#include <vector>

namespace zor {

bool OrderDiffersFromSchoolRule(std::string_view text) {
    struct Part {
        bool slash = false;
        bool minus = false;
    };
    std::vector<Part> parts(1);
    char before = '(';
    for (char c : text) {
        Part& part = parts.back();
        switch (c) {
        case '(':
            // Growing the vector can invalidate part, so it must not be used after this.
            parts.emplace_back();
            break;
        case ')':
            // The outermost entry stays, keeping back() valid after a surplus ")". The outer flags
            // resume, so 1/(2+3)*4 returns true.
            if (parts.size() > 1) parts.pop_back();
            break;
        case '/':
            part.slash = true;
            break;
        case '*':
            if (part.slash) return true;
            break;
        case '-':
            // A sign is no subtraction. A sum ends the product a "/" began: X1/X2+X3*X4.
            if (before != '(' && !IsOperator(before)) {
                // Stays set through later products: 5-2*3+1 returns true at the "+".
                part.minus = true;
                part.slash = false;
            }
            break;
        case '+':
            if (part.minus) return true;
            part.slash = false;
            break;
        default:
            break;
        }
        before = c;
    }
    return false;
}

} // namespace zor
