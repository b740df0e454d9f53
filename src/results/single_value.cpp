#include "results/single_value.h"

#include "common/cp437.h"
#include "common/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zor {

using namespace zor::literals;

int SingleValueInputCount(const DataTable& table) {
    return std::clamp<int>(table.variableCount, 0, MaxValues);
}

bool PrepareSingleValueInputs(const SingleValueContext& c) {
    Ui& ui = c.ui;
    if (!c.fitResult.computed) {
        ui.error("Kein Ergebnis berechnet"_cp);
        return false;
    }
    // A read that failed after the fit leaves no variables to ask for, and the cells would
    // hold whatever that read left in them. Valid data have a first record.
    const DataTable& table = c.dataTable;
    if (!table.dataValid) {
        ui.error("Es sind noch keine Daten vorhanden"_cp);
        return false;
    }
    const int v = SingleValueInputCount(table);
    for (auto& input : c.inputs)
        input.clear();
    for (int i = 1; i <= v; ++i)
        c.inputs[std::size_t(i - 1)] = FormatNumberForInput(table.value(1, i));
    return true;
}

bool ComputeSingleValueText(const SingleValueContext& c) {
    Ui& ui = c.ui;
    const int v = SingleValueInputCount(c.dataTable);
    VariableArray& x = c.variables;
    bool failed = false;
    for (int i = 1; i <= v; ++i) {
        // What the input line let through converts: 1,5 is 1.5 here too.
        const NumberConversion number = ConvertTypedNumber(c.inputs[std::size_t(i - 1)]);
        x[std::size_t(i - 1)] = number.ok() ? number.value : NoValue();
        failed = failed || !number.ok();
    }
    // A term that needs a variable the data lack must fail, not use an earlier value.
    for (int i = v + 1; i <= VariableCount; ++i)
        x[std::size_t(i - 1)] = NoValue();
    if (failed) {
        ui.error("Fehler in den Eingabewerten"_cp);
        return false;
    }
    const FitResult& result = c.fitResult;
    Real sum = 0;
    for (int i = 1; i <= c.form.termCount; ++i) {
        EvalError error = 0;
        const Real t = EvaluateExpression(c.form.workingForm[std::size_t(i)], x, error);
        if (error != 0) {
            ShowEvalError(ui, error);
            return false;
        }
        sum = sum + result.coefficients[std::size_t(i)] * t;
    }
    // Beyond the extended range the sum is no value to show: it fails as a product out of
    // range does.
    if (!std::isfinite(sum)) {
        ShowEvalError(ui, kProductOutOfRange);
        return false;
    }
    auto& lines = c.output.outputLines;
    lines[0].clear();
    for (int i = 1; i <= v; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d", i);
        lines[std::size_t(i)] = "    X" + Text(number) + " =    " + c.inputs[std::size_t(i - 1)];
    }
    lines[std::size_t(v + 1)].clear();
    lines[std::size_t(v + 2)] = "    f(xi)  = " + FormatA(sum);
    lines[std::size_t(v + 3)].clear();
    lines[std::size_t(v + 4)].clear();
    c.output.lastOutputLine = std::int16_t(v + 4);
    return true;
}

} // namespace zor
