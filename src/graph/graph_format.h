#pragma once
// What a plot shows: the abscissa variable, the constants of the other variables, up to 15
// values of a parameter variable, the ranges and tick steps of both axes and three captions.
#include "common/types.h"

#include <array>
#include <cstdint>

namespace zor {

inline constexpr int GraphVariableCount = 20;
inline constexpr int GraphParameterCount = 15;
// The texts in the order the dialog exchanges them (and zorfit --graph reads them).
inline constexpr int GraphFieldCount = 44;

struct GraphFormat {
    // Element 0 is X1. A number, a text with v/V (the abscissa), one with p/P (the parameter),
    // or "%" (no value).
    std::array<Text, GraphVariableCount> constantText;
    // Element 0 is the first parameter value; the list ends at the first non-number.
    std::array<Text, GraphParameterCount> parameterText;
    Text xFromText, xToText, xStepText;
    Text yFromText, yToText, yStepText;
    Text title = "Grafik";
    Text abscissaLabel = "X-Achse";
    Text ordinateLabel = "Y-Achse";

    // Derived by the checks of a confirmed dialog.
    Real xFrom = 0, xTo = 0, xStep = 0;
    Real yFrom = 0, yTo = 0, yStep = 0;
    std::int16_t abscissaVar = 0;  // 1..20, 0 while none is chosen
    std::int16_t parameterVar = 0; // 0 when there is none
    std::int16_t parameterCount = 0;
    std::array<bool, GraphVariableCount> variableUsed{};

    // Field 0..43 in dialog order, and its length limit (20, or 40 for the captions).
    Text& field(int index);
    const Text& field(int index) const;
    static int FieldMaxLength(int index);
};

// The plot settings chosen in their own dialogs.
enum : std::uint16_t {
    PlotCurveAndPoints = 0,
    PlotCurveOnly = 1,
    PlotPointsOnly = 2,
    PlotPointsConnected = 3,
    PlotCurveAndConnectedPoints = 4,
};
// How zor draws a plot: the picture of the old screen, or the report style.
enum : std::uint16_t {
    PlotStyleClassic = 0,
    PlotStyleReport = 1,
};
enum : std::uint16_t {
    OutputScreen = 0,
    OutputNeedle9 = 1,
    OutputNeedle24 = 2,
    OutputLaser = 3,
};

} // namespace zor
