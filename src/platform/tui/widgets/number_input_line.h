#pragma once
// Input lines that let a dialog end only while they hold a number.
#include "platform/tui/widgets/input_line.h"

#include <cstdint>

namespace zor::tui {

// Accepts a decimal number in the 48-bit range (a first "," counts as "."), with at least
// minLength and at most maxLength characters. Keys are not filtered: the check runs when
// the dialog is to end, focuses the line and selects its text, so a refused dialog stays
// open on the first refused line.
class NumberInputLine : public InputLine {
  public:
    NumberInputLine(const Rect& bounds, int minLength, int maxLength);
    bool valid(Command command) override;

    std::int16_t minLength;

  protected:
    virtual bool accepts(std::string_view text) const;
};

// The same for whole numbers: no ".", ",", "E" or "e".
class IntegerInputLine : public NumberInputLine {
  public:
    using NumberInputLine::NumberInputLine;

  protected:
    bool accepts(std::string_view text) const override;
};

} // namespace zor::tui
