#include "expr/operator_order.h"

#include "expr/evaluator.h"

#include <memory>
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

namespace {

// A parenthesis-free level of an expression: operands (with their signs, calls and groups
// already written out) and the binary operators between them.
struct Level {
    std::vector<std::string> operands;
    std::vector<char> operators; // operators[i] stands between operands i and i + 1
};

struct Node {
    char op = 0; // 0 for an operand
    std::string text;
    std::unique_ptr<Node> left, right;
};

// Splits operands first..last at the last operator of the weakest binding the fixed order
// applies last: - then + then / then * then ^, each from left to right.
std::unique_ptr<Node> Build(const Level& level, std::size_t first, std::size_t last) {
    auto node = std::make_unique<Node>();
    if (first == last) {
        node->text = level.operands[first];
        return node;
    }
    for (const char op : {'-', '+', '/', '*', '^'}) {
        for (std::size_t i = last; i > first; --i) {
            if (level.operators[i - 1] != op) continue;
            node->op = op;
            node->left = Build(level, first, i - 1);
            node->right = Build(level, i, last);
            return node;
        }
    }
    return node;
}

std::string Print(const Node& node) {
    if (node.op == 0) return node.text;
    std::string left = Print(*node.left);
    std::string right = Print(*node.right);
    // Where the school rule would bind the other way.
    const char r = node.right->op;
    if ((node.op == '/' && r == '*') || (node.op == '-' && r == '+')) right = "(" + right + ")";
    // A sign belongs to the number it stands before, also under a power: -2^2 is 4.
    if (node.op == '^' && (node.left->op != 0 || left.front() == '-')) left = "(" + left + ")";
    return left + node.op + right;
}

bool ReadLevel(std::string_view text, std::size_t& at, std::string& out);

// One operand at `at`: an optional sign, then a group, or a name or number with an optional
// call of a group.
bool ReadOperand(std::string_view text, std::size_t& at, std::string& operand) {
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) operand += text[at++];
    while (at < text.size() && !IsOperator(text[at]) && text[at] != '(' && text[at] != ')')
        operand += text[at++];
    if (at < text.size() && text[at] == '(') {
        ++at;
        std::string inner;
        if (!ReadLevel(text, at, inner) || at >= text.size() || text[at] != ')') return false;
        ++at;
        operand += "(" + inner + ")";
    }
    return !operand.empty();
}

// A level up to its closing parenthesis (left at `at`) or the end, as the school reading.
bool ReadLevel(std::string_view text, std::size_t& at, std::string& out) {
    Level level;
    for (;;) {
        std::string operand;
        if (!ReadOperand(text, at, operand)) return false;
        level.operands.push_back(std::move(operand));
        if (at >= text.size() || text[at] == ')') break;
        level.operators.push_back(text[at++]);
    }
    out = Print(*Build(level, 0, level.operands.size() - 1));
    return true;
}

} // namespace

std::string SchoolReading(std::string_view text) {
    std::size_t at = 0;
    std::string reading;
    if (text.empty() || !ReadLevel(text, at, reading) || at != text.size())
        return std::string(text);
    return reading;
}

} // namespace zor
