#pragma once
// The model to fit: a function-value expression and up to 20 terms.
#include "common/types.h"
#include "common/ui.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zor {

inline constexpr int MaxTerms = 20;
inline constexpr std::size_t ExpressionLength = 50;

// Index 0 the function value (valueText), 1..20 the terms (termText[i]).
using FunctionForm = std::array<Text, MaxTerms + 1>;

// x2 fitted by 1, x1, x1^2, x1^3.
FunctionForm StartForm();

struct FormState {
    FunctionForm enteredForm = StartForm(); // as typed or loaded; form files are written from it
    FunctionForm workingForm = StartForm(); // as the computation normalised and compacted it
    std::int16_t termCount = 0;
    // The weight of a record as typed (an expression in X1..X20, 1/X3^2 or X4), empty for
    // an unweighted fit; the form file's optional 22nd line.
    Text weightText;
    // workingForm and termCount are PrepareForm's already, which said nothing: preparing
    // again only compares the terms with the records (a batch checks its one form once).
    bool prepared = false;
};

// The first line of the note shown for an expression whose fixed operator order differs from
// the school rule; the second quotes the expression and its reading.
inline constexpr std::string_view OperatorOrderNote = "Hinweis: ZOR rechnet * vor / und + vor -.";

// The notes of the prepared workingForm's expressions whose operator order differs from the
// school rule, one each: "...\rAusdruck von a2: X1/11*2*PI bedeutet X1/(11*2*PI)" (CP437).
std::vector<Text> OperatorOrderNotes(const FormState& form);

// The expression language's message for a weight text that cannot be evaluated whatever the
// values (a name it does not know, a parenthesis, a number, an operator), empty for one
// that can and for an empty one: what the weight dialog, a form file's weight line and the
// fit refuse it with, before "Syntax Fehler: Gewicht" (CP437).
Text WeightSyntaxMessage(const Text& weightText);
inline constexpr std::string_view WeightSyntaxError = "Syntax Fehler: Gewicht";

// The variables (1..20, ascending) that the normalised text names: X1 .. X20.
std::vector<int> VariablesOf(std::string_view normalised);

// Normalises and checks workingForm, closes up its terms and sets termCount, with the
// messages of every failure. When all passes, an information box for each expression whose
// operator order differs from the school rule, naming it; the form stays as it is.
// recordCount is that of the data to fit. A form already prepared is only checked against it.
bool PrepareForm(FormState& form, int recordCount, Ui& ui);

} // namespace zor
