/*
 * Gives the texts of a graph format one running index, so that callers can walk through them
 * without naming the members.
 */
#include "graph/graph_format.h"

namespace zor {
namespace {

template <typename Format, typename Result> Result& FieldOf(Format& f, int index) {
    if (index < GraphVariableCount) return f.constantText[std::size_t(index)];
    index -= GraphVariableCount;
    if (index < GraphParameterCount) return f.parameterText[std::size_t(index)];
    // Index 36 is 16 after the constants are taken off and 1 after the parameters, hence xToText;
    // an index past the last caption also ends at ordinateLabel.
    switch (index - GraphParameterCount) {
    case 0:
        return f.xFromText;
    case 1:
        return f.xToText;
    case 2:
        return f.xStepText;
    case 3:
        return f.yFromText;
    case 4:
        return f.yToText;
    case 5:
        return f.yStepText;
    case 6:
        return f.title;
    case 7:
        return f.abscissaLabel;
    default:
        return f.ordinateLabel;
    }
}

} // namespace

Text& GraphFormat::field(int index) {
    return FieldOf<GraphFormat, Text>(*this, index);
}

const Text& GraphFormat::field(int index) const {
    return FieldOf<const GraphFormat, const Text>(*this, index);
}

int GraphFormat::FieldMaxLength(int index) {
    // The captions start at 20 + 15 + 6 = 41.
    return index >= 41 ? 40 : 20;
}

} // namespace zor
