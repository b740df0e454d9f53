#include "graph/graph_format_edit.h"

#include "common/cp437.h"
#include "common/number_text.h"
#include "common/text.h"

#include <algorithm>
#include <string>

namespace zor {
namespace {

using namespace literals;

// Only variables the data hold can be plotted or fixed.
int DataVariables(const DataTable& table) {
    return std::clamp(int(table.variableCount), 0, GraphVariableCount);
}

bool Mentions(const Text& term, int i) {
    const std::string name = "X" + std::to_string(i);
    Text copy = term;
    bool used = false;
    for (std::size_t k; (k = copy.find(name)) != Text::npos;) {
        if (name.size() == 3) {
            copy.erase(k, 3);
            used = true;
        } else if (k + 2 < copy.size() && copy[k + 2] >= '0' && copy[k + 2] <= '9') {
            copy.erase(k, 3); // part of a longer name: X1 in X15
        } else {
            copy.erase(k, 2);
            used = true;
        }
    }
    return used;
}

// The range texts come from number lines, which let a decimal comma through: it reads as
// the point here too, so that what the dialog accepts also plots.
Real Convert(const Text& text, int& errorSum) {
    const NumberConversion c = ConvertTypedNumber(text);
    errorSum += c.errorPos;
    return c.ok() ? c.value : Real(0);
}

Real ValueOf(const Text& text) {
    int errors = 0;
    return Convert(text, errors);
}

// From, to and step of an axis. The short form rounds close values to one text (a 10 MHz
// quartz that varies by a few Hz), and the dialog would refuse its own proposal; then as many
// digits as the three need to stay apart, within the line's 20 characters.
void RangeTexts(Real lo, Real hi, Text& from, Text& to, Text& step) {
    const Real s = (hi - lo) / 5;
    const Real a = lo - s, b = hi + s;
    from = FormatNumberForInput(a);
    to = FormatNumberForInput(b);
    step = FormatNumberForInput(s);
    auto apart = [&] {
        return (a == b || ValueOf(from) != ValueOf(to)) && (s == 0 || ValueOf(step) != 0);
    };
    for (int digits = 6; digits <= 12 && !apart(); ++digits) {
        from = FormatNumberDigits(a, digits);
        to = FormatNumberDigits(b, digits);
        step = FormatNumberDigits(s, digits);
    }
}

} // namespace

Real GraphTextValue(const Text& text) {
    const NumberConversion c = ConvertNumber(text);
    return c.ok() ? c.value : NoValue();
}

bool BuildVariableDefaults(GraphContext& ctx) {
    GraphFormat& f = ctx.graph.graphFormat;
    const DataTable& table = ctx.dataTable;
    if (!table.dataValid) {
        ctx.ui.error("Es sind noch keine Daten vorhanden");
        return false;
    }
    f.abscissaVar = 0;
    f.parameterVar = 0;
    f.parameterText.fill("%");
    for (int i = 1; i <= GraphVariableCount; ++i) {
        f.constantText[i - 1] = "%";
        f.variableUsed[i - 1] = false;
        for (int t = 1; t <= MaxTerms; ++t)
            if (Mentions(ctx.form.workingForm[std::size_t(t)], i)) f.variableUsed[i - 1] = true;
    }
    int used = 0;
    for (int i = 1; i <= DataVariables(table); ++i) {
        if (!f.variableUsed[i - 1]) continue;
        ++used;
        f.constantText[i - 1] = FormatNumberForInput(table.value(1, i));
        if (used == 1) {
            f.abscissaVar = std::int16_t(i);
            f.constantText[i - 1] = " Variable";
        } else if (used == 2) {
            f.constantText[i - 1] = " Parameter";
            for (int k = 1; k <= 3 && table.recordCount >= k; ++k)
                f.parameterText[k - 1] = FormatNumberForInput(table.value(k, i));
        }
    }
    if (used == 0) {
        ctx.ui.error("Zu wenig unabhängige Variablen"_cp);
        return false;
    }
    return true;
}

void FillRangeDefaults(GraphContext& ctx) {
    GraphFormat& f = ctx.graph.graphFormat;
    const DataTable& table = ctx.dataTable;
    const int abscissa = f.abscissaVar;
    const bool haveAbscissa = abscissa >= 1 && abscissa <= DataVariables(table);
    Real xMin = 1E3000L, xMax = -1E3000L, yMin = 1E3000L, yMax = -1E3000L;
    if (!haveAbscissa) xMin = xMax = 0;
    bool anyValue = false;
    const Text& valueText = ctx.form.workingForm[0];
    for (int r = 1; r <= table.recordCount; ++r) {
        if (haveAbscissa) {
            const Real x = table.value(r, abscissa);
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
        }
        // The function value as the fit computed it; a later data read leaves the fit's
        // cells stale, so it is evaluated afresh.
        VariableArray vars;
        ClearVariables(vars);
        for (int j = 1; j <= DataVariables(table); ++j)
            vars[std::size_t(j - 1)] = table.value(r, j);
        EvalError error = 0;
        const Real y = EvaluateExpression(valueText, vars, error);
        if (error != 0) continue;
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
        anyValue = true;
    }
    // No record evaluates (the data lack a variable of the form): 0..0 like a missing
    // abscissa, which the check then names, instead of +-1E3000 the number line refuses.
    if (!anyValue) yMin = yMax = 0;
    RangeTexts(xMin, xMax, f.xFromText, f.xToText, f.xStepText);
    RangeTexts(yMin, yMax, f.yFromText, f.yToText, f.yStepText);
    // A spreadsheet's header names the axes: the abscissa's column, and the function value's
    // where it is a column.
    const std::vector<Text>& names = table.columnNames;
    const auto named = [&names](int variable) {
        return variable >= 1 && variable <= int(names.size()) &&
               !IsBlank(names[std::size_t(variable - 1)]);
    };
    f.ordinateLabel = valueText.substr(0, 40);
    if (valueText.size() >= 2 && valueText[0] == 'X' &&
        valueText.find_first_not_of("0123456789", 1) == Text::npos && valueText.size() <= 3 &&
        named(std::stoi(valueText.substr(1))))
        f.ordinateLabel = names[std::size_t(std::stoi(valueText.substr(1)) - 1)].substr(0, 40);
    f.abscissaLabel = named(abscissa) ? names[std::size_t(abscissa - 1)].substr(0, 40)
                                      : "X" + std::to_string(abscissa);
}

bool CheckGraphFormat(GraphContext& ctx) {
    GraphFormat& f = ctx.graph.graphFormat;
    // A failed check must not leave an earlier confirmation standing.
    ctx.formatEntered = false;
    bool failed = false;
    auto fail = [&](std::string_view message) {
        ctx.ui.error(message);
        failed = true;
    };

    int errorSum = 0;
    f.xFrom = Convert(f.xFromText, errorSum);
    f.xTo = Convert(f.xToText, errorSum);
    f.xStep = Convert(f.xStepText, errorSum);
    f.yFrom = Convert(f.yFromText, errorSum);
    f.yTo = Convert(f.yToText, errorSum);
    f.yStep = Convert(f.yStepText, errorSum);

    f.abscissaVar = 0;
    f.parameterVar = 0;
    f.parameterCount = 0;
    int variableMarks = 0, parameterMarks = 0;
    for (int i = 1; i <= DataVariables(ctx.dataTable); ++i) {
        Text& text = f.constantText[i - 1];
        RemoveBlanks(text);
        const bool used = f.variableUsed[i - 1];
        const std::string number = std::to_string(i);
        if (text.find_first_of("vV") != Text::npos) {
            ++variableMarks;
            if (used)
                text = "Variable";
            else
                fail("nicht erlaubt für Variable: X"_cp + number);
            f.abscissaVar = std::int16_t(i);
        } else if (text.find_first_of("pP") != Text::npos) {
            ++parameterMarks;
            if (used) {
                text = "Parameter";
                f.parameterVar = std::int16_t(i);
                // Each mark counts from the first entry: a second mark must not go on from
                // where the first one stopped.
                int count = 0;
                for (;;) {
                    ++count;
                    if (count >= GraphParameterCount + 1) break;
                    Text& value = f.parameterText[std::size_t(count - 1)];
                    RemoveBlanks(value);
                    if (!ConvertNumber(value).ok()) {
                        if (count == 1) fail("Kein korrekter Parameter angegeben!");
                        break;
                    }
                }
                f.parameterCount = std::int16_t(count - 1);
            } else {
                fail("nicht erlaubt für Parameter: X"_cp + number);
            }
        } else if (!ConvertNumber(text).ok() && used) {
            fail("fehlender Zahlenwert bei X" + number);
        }
    }
    if (f.xFrom == f.xTo) fail("Abszisse nicht richtig formatiert!");
    if (f.yFrom == f.yTo) fail("Ordinate nicht richtig formatiert!");
    if (errorSum > 0) fail("Falsche Formatangaben !");
    if (variableMarks > 1 || parameterMarks > 1)
        fail("zu viele Variablen oder\r         Parameter !");
    if (variableMarks == 0) fail("keine Variable angegeben!");
    if (failed) return false;
    ctx.formatEntered = true;
    return true;
}

bool EditGraphFormat(GraphContext& ctx, GraphFormatDialog& dialog) {
    if (!ctx.fitResult.computed) {
        ctx.ui.error("Kein Ergebnis berechnet");
        return false;
    }
    if (!ctx.formatEntered && !BuildVariableDefaults(ctx)) return false;
    for (;;) {
        if (!ctx.formatEntered) FillRangeDefaults(ctx);
        switch (dialog.run(ctx.graph.graphFormat)) {
        case GraphFormatDialog::Result::LowMemory:
            ctx.ui.error(kLowMemory);
            return false;
        case GraphFormatDialog::Result::Cancel:
            return false;
        case GraphFormatDialog::Result::Ok:
            break;
        }
        if (CheckGraphFormat(ctx)) return true;
    }
}

} // namespace zor
