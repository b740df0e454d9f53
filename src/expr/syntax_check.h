#pragma once
// Normalisation and the lexical check of an expression before it is evaluated.
#include "common/types.h"
#include "common/ui.h"

#include <string_view>

namespace zor {

// Upper-cases a..z and removes every blank, in place.
void NormaliseExpression(Text& text);

// What the lexical check leaves over of a normalised text: empty when it passes.
// Removes the known words, variable names, numbers, operators and parentheses in fixed order.
Text CheckLeftOver(std::string_view text);

// True when the text passes. Otherwise shows the error box with the left-over text followed by
// " ist nicht auswertbar" and returns false. The text itself is unchanged.
bool CheckExpression(Ui& ui, std::string_view text);

// The code of the error that a normalised text that passes the lexical check holds whatever
// values its variables have (its parentheses, numbers and operators), as its evaluation would
// raise it where no value stops it first; 0 when its rewriting meets none.
EvalError TextError(std::string_view text);

} // namespace zor
