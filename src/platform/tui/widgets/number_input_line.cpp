#include "platform/tui/widgets/number_input_line.h"

#include "common/number_text.h"

namespace zor::tui {

NumberInputLine::NumberInputLine(const Rect& bounds, int minLen, int maxLength)
    : InputLine(bounds, maxLength), minLength(static_cast<std::int16_t>(minLen)) {}

bool NumberInputLine::accepts(std::string_view text) const {
    return IsValidNumberInput(text, minLength, maxLength());
}

bool IntegerInputLine::accepts(std::string_view text) const {
    return IsValidIntegerInput(text, minLength, maxLength());
}

bool NumberInputLine::valid(Command command) {
    // Building the dialog and moving the focus are no reason to refuse; only closing is.
    if (command == cmValid || command == cmReleasedFocus) return InputLine::valid(command);
    select();
    selectAll(true);
    if (command == cmCancel) return false;
    return accepts(text());
}

} // namespace zor::tui
