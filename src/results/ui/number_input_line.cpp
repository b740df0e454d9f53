#include "results/ui/number_input_line.h"

#include "common/number_text.h"

namespace zor {

NumberInputLine::NumberInputLine(const tui::Rect& bounds, int minLen, int maxLength)
    : tui::InputLine(bounds, maxLength), minLength(static_cast<std::int16_t>(minLen)) {}

bool NumberInputLine::accepts(std::string_view text) const {
    return IsValidNumberInput(text, minLength, maxLength());
}

bool IntegerInputLine::accepts(std::string_view text) const {
    return IsValidIntegerInput(text, minLength, maxLength());
}

bool NumberInputLine::valid(tui::Command command) {
    // Building the dialog and moving the focus are no reason to refuse; only closing is.
    if (command == tui::cmValid || command == tui::cmReleasedFocus)
        return tui::InputLine::valid(command);
    select();
    selectAll(true);
    if (command == tui::cmCancel) return false;
    return accepts(text());
}

} // namespace zor
