// zorfit --eval: evaluates one expression exactly as a fit does.
#include "batch/batch_commands.h"
#include "batch/stderr_ui.h"
#include "common/cp437.h"
#include "common/number_text.h"
#include "expr/evaluator.h"
#include "expr/syntax_check.h"

#include <cstdio>
#include <string>

namespace zor::batch {

namespace {

// Xn=VALUE with n from 1 to 20 and VALUE in the data files' number syntax.
bool ReadAssignment(std::string_view arg, VariableArray& variables) {
    // The equals sign may stand only at index 2 or 3, which limits n to one or two digits. For
    // X12=1.5 it is at 3, n goes from 1 to 12, and the value lands in slot 11, as the array counts
    // from 0.
    if (arg.size() < 3 || (arg[0] != 'X' && arg[0] != 'x')) return false;
    const auto equals = arg.find('=');
    if (equals == std::string_view::npos || equals < 2 || equals > 3) return false;
    int n = 0;
    for (std::size_t i = 1; i < equals; ++i) {
        if (arg[i] < '0' || arg[i] > '9') return false;
        n = n * 10 + (arg[i] - '0');
    }
    // A leading zero is refused, so X01 is not another way to write X1; 21 to 99 fail at the upper
    // bound.
    if (arg[1] == '0' || n < 1 || n > VariableCount) return false;
    const NumberConversion value = ConvertNumber(Utf8ToCp437(arg.substr(equals + 1)));
    if (!value.ok()) return false;
    variables[std::size_t(n - 1)] = value.value;
    return true;
}

// Bad arguments end with ExitUsage before anything is evaluated; a failed check, an evaluation
// error or a lost output line ends with ExitFailed.
int RunEval(std::span<const std::string_view> args) {
    // EXPR is the first argument, whatever it begins with; a "--" before it is allowed.
    if (!args.empty() && args[0] == "--") args = args.subspan(1);
    if (args.empty()) return UsageError(EvalCommand, "EXPR missing");
    Text expression = Utf8ToCp437(args[0]);
    bool check = false;
    VariableArray variables;
    // Must come before the argument loop, as clearing later would wipe out the assignments.
    ClearVariables(variables);
    for (std::string_view arg : args.subspan(1)) {
        if (arg == "--check") {
            check = true;
        } else if (!ReadAssignment(arg, variables)) {
            // Only a comma after the equals sign brings the hint about the decimal point: X1=1,5
            // gets it, X21=3 gets the general text.
            const bool comma = arg.find('=') != std::string_view::npos &&
                               arg.find(',', arg.find('=')) != std::string_view::npos;
            return UsageError(EvalCommand,
                              std::string(arg) + (comma ? ": write a decimal point, not a comma"
                                                        : ": no --check and no Xn=VALUE"));
        }
    }
    // Done once, ahead of both the check and the evaluation, so that the two work on the same
    // text.
    NormaliseExpression(expression);
    if (check) {
        StderrUi ui;
        if (!CheckExpression(ui, expression)) return ExitFailed;
    }
    EvalError error = 0;
    const Real value = EvaluateExpression(expression, variables, error);
    if (error != 0) {
        // The engine's message texts are CP437 and stderr gets UTF-8, so the message is converted
        // while the line is put together.
        const std::string line =
            "Fehler " + std::to_string(error) + ": " + Cp437ToUtf8(EvalErrorMessage(error)) + "\n";
        std::fputs(line.c_str(), stderr);
        return ExitFailed;
    }
    // fputs may do no more than fill the buffer, so it is the flush that brings a write error to
    // light.
    const std::string line = FormatA(value) + "\n";
    // A value lost on a full disk or a closed pipe must not look like success.
    if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fputs("zorfit: cannot write the value to standard output\n", stderr);
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

// The header declares this constant extern, which gives it external linkage; a const at namespace
// scope would otherwise be visible in this file alone. The initialisers follow the member order of
// Command.
const Command EvalCommand = {
    "--eval",
    "zorfit --eval [--] EXPR [--check] [Xn=VALUE ...]",
    "--eval [--] EXPR [--check] [Xn=VALUE ...]\n"
    "  Evaluates the expression EXPR as a fit does: it is upper-cased and its blanks are\n"
    "  removed, then it is evaluated with the operators applied in the fixed order\n"
    "  ^ * / + - (so 8/2*2 is 2 and 5-2+1 is 2), the functions SQR, SQRT, SIN, COS, TAN,\n"
    "  COT, EXP, LN, LOG, ARCSIN, ARCCOS, ARCTAN, ARCCOT, SINH, COSH, TANH, COTH,\n"
    "  ARSINH, ARCOSH, ARTANH, ARCOTH (angles in radians) and the constants PI and E.\n"
    "  A sign before a number belongs to it (-2^2 is 4); X1^-X2 is (X1^-1)*X2. An E\n"
    "  followed by an operator is the constant, so write 0.0025, not 2.5E-3.\n"
    "  Quote EXPR for the shell: zorfit --eval '(X1+2)*X2' X1=1 X2=3\n"
    "  Xn=VALUE sets the variable Xn (n from 1 to 20) to VALUE, a number as in a data\n"
    "  file (optional sign, digits with an optional point, optional exponent E or e\n"
    "  below 4999 in magnitude; no decimal comma). Every variable not set has no value.\n"
    "  --check first runs the program's check of the words of EXPR and fails with its\n"
    "  message when something is left over.\n"
    "  Prints the value in the 23-character result format, e.g. \" 1.50000000000000E+0000\".\n"
    "  An evaluation error prints \"Fehler N: MESSAGE\" on stderr and exits with status 1.\n",
    RunEval,
};

} // namespace zor::batch
