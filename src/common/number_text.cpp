#include "common/number_text.h"

namespace zor {

NumberConversion ConvertNumber(std::string_view text) {
    return {0, static_cast<int>(text.size()) + 1};
}
NumberConversion ConvertNumber48(std::string_view text) {
    return {0, static_cast<int>(text.size()) + 1};
}
bool IsValidNumberInput(std::string_view, int, int) {
    return false;
}
bool IsValidIntegerInput(std::string_view, int, int) {
    return false;
}
Text FormatA(Real) {
    return Text(23, ' ');
}
Text FormatNumberForInput(Real) {
    return "0.0";
}

} // namespace zor
