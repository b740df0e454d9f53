#pragma once
// The error codes of the expression language, each named beside its message. The numbers are
// what users and stored results know them by: never renumber one.
#include "common/types.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace zor {

// The codes of the numeric functions and the guarded operators.
enum FunctionError : EvalError {
    kPowerRootOfNegative = 1,
    kPowerNoRealSolution = 2,
    kPowerOutOfRange = 3,
    kPowerGeneralError = 4,
    kLnNotPositive = 5,
    kTanInvalidArgument = 6,
    kCotInvalidArgument = 7,
    kArcsinInvalidArgument = 8,
    kArccosInvalidArgument = 9,
    kLogNotPositive = 10,
    kExpOutOfRange = 11,
    kProductOutOfRange = 12,
    kDivisionByZero = 13,
    kQuotientOutOfRange = 14,
    kSinhOutOfRange = 15,
    kCoshOutOfRange = 16,
    kTanhOutOfRange = 17,
    kCothOutOfRange = 18,
    kArsinhOutOfRange = 19,
    kArcoshOutOfRange = 20,
    kArtanhOutOfRange = 21,
    kArcothOutOfRange = 22,
};

// The evaluator's own codes. kSyntaxError also stands for a name before a parenthesis that
// is no function.
enum EvaluatorError : EvalError {
    kTooManyMStores = 50,
    kArgumentOutOfDomain = 51,
    kNoRealRoot = 52,
    kGeneralError = 53,
    kZStoreOverflow = 54,
    kRStoreOverflow = 55,
    kNumberNotRecognised = 56,
    kNumberNotInterpreted = 57,
    kValueNotAssigned = 58,
    kArgumentUnreadable = 59,
    kSyntaxError = 60,
    kParenthesisError = 61,
    kNoOperation = 62,
    kUnknownVariable = 63,
};

struct EvalErrorText {
    EvalError code;
    std::string_view text; // CP437, at most 50 characters
};

// CP437: \x84 ä, \x94 ö, \xE1 ß. The texts are the program's own, spelling included.
inline constexpr EvalErrorText kFunctionErrorTexts[] = {
    {kPowerRootOfNegative, "x^y: Wurzel aus einer negativen Zahl"},
    {kPowerNoRealSolution, "x^y: keine reelle L\x94sung"},
    {kPowerOutOfRange, "x^y: au\xE1"
                       "erhalb der Rechengenauigkeit"},
    {kPowerGeneralError, "x^y: allgemeiner Fehler"},
    {kLnNotPositive, "ln(x): Argument kleiner Null"},
    {kTanInvalidArgument, "tan(x): unzul\x84ssiges Argument"},
    {kCotInvalidArgument, "cot(x): unzul\x84ssiges Argument"},
    {kArcsinInvalidArgument, "arcsin(x): unzul\x84ssiges Argument (0<=x<=1)"},
    {kArccosInvalidArgument, "arccos(x): unzul\x84ssiges Argument (0<=x<=1)"},
    {kLogNotPositive, "log(x): Argument kleiner Null"},
    {kExpOutOfRange, "exp(x): au\xE1"
                     "erhalb der Rechengenauuigkeit"},
    {kProductOutOfRange, "x*y: au\xE1"
                         "erhalb der Rechengenauuigkeit"},
    {kDivisionByZero, "Division durch Null"},
    {kQuotientOutOfRange, "x/y: au\xE1"
                          "erhalb der Rechengenauuigkeit"},
    {kSinhOutOfRange, "sinh(x): au\xE1"
                      "erhalb der Rechengenauuigkeit"},
    {kCoshOutOfRange, "cosh(x): au\xE1"
                      "erhalb der Rechengenauuigkeit"},
    {kTanhOutOfRange, "tanh(x): au\xE1"
                      "erhalb der Rechengenauuigkeit"},
    {kCothOutOfRange, "coth(x): au\xE1"
                      "erhalb der Rechengenauuigkeit"},
    {kArsinhOutOfRange, "arsinh(x): au\xE1"
                        "erhalb der Rechengenauuigkeit"},
    {kArcoshOutOfRange, "arcosh(x): au\xE1"
                        "erhalb der Rechengenauuigkeit"},
    {kArtanhOutOfRange, "artanh(x): au\xE1"
                        "erhalb der Rechengenauuigkeit"},
    {kArcothOutOfRange, "arcoth(x): au\xE1"
                        "erhalb der Rechengenauuigkeit"},
};

inline constexpr EvalErrorText kEvaluatorErrorTexts[] = {
    {kTooManyMStores, "Anzahl der M- Speicher zu gro\xE1"},
    {kArgumentOutOfDomain, "Argument einer Funktion nicht im Wertebereich"},
    {kNoRealRoot, "Keine Reelle L\x94sung (Wurzel)"},
    {kGeneralError, "Allgemeine Fehler"},
    {kZStoreOverflow, "Z- Speicher overflow"},
    {kRStoreOverflow, "R- Speicher overflow"},
    {kNumberNotRecognised, "Funktion Auswerten kann die Zahl nicht erkennen"},
    {kNumberNotInterpreted, "Zahl konnte nicht interpretiert werden"},
    {kValueNotAssigned, "Wert nicht zugewiesen"},
    {kArgumentUnreadable, "Argument 1 nicht lesbar"},
    {kSyntaxError, "Syntax Error"},
    {kParenthesisError, "Syntax Error in Klammerebenen"},
    {kNoOperation, "Keine Operation angegeben"},
    {kUnknownVariable, "Kann die Variable nicht identifizieren"},
};

namespace detail {
// Entry i holds code first + i and a text that fits a message line: the lookup indexes by code.
template <std::size_t N>
constexpr bool CodesInOrder(const EvalErrorText (&table)[N], EvalError first) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].code != first + EvalError(i) || table[i].text.empty() ||
            table[i].text.size() > 50)
            return false;
    return true;
}
} // namespace detail

static_assert(std::size(kFunctionErrorTexts) == kArcothOutOfRange);
static_assert(detail::CodesInOrder(kFunctionErrorTexts, kPowerRootOfNegative));
static_assert(std::size(kEvaluatorErrorTexts) == kUnknownVariable - kTooManyMStores + 1);
static_assert(detail::CodesInOrder(kEvaluatorErrorTexts, kTooManyMStores));

// The message of a code, empty for 0 and for codes without one.
constexpr std::string_view EvalErrorMessage(EvalError code) {
    if (code >= kPowerRootOfNegative && code <= kArcothOutOfRange)
        return kFunctionErrorTexts[code - kPowerRootOfNegative].text;
    if (code >= kTooManyMStores && code <= kUnknownVariable)
        return kEvaluatorErrorTexts[code - kTooManyMStores].text;
    return {};
}

} // namespace zor
