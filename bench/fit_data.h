#pragma once
// The data and forms of the fit benchmarks: 250 records of 20 variables, fitted with 20 or
// with 4 terms.
#include "data/data_table.h"
#include "fit/function_form.h"

#include "hand_fit.h"
#include "null_ui.h"

#include <cmath>
#include <random>
#include <string>

namespace zor::bench {

inline constexpr int Records = 250;

// The 20-term form mixes functions and powers of X1..X19 to fit X20; the 4-term one is the
// start form.
inline std::string Term20(int k) {
    if (k == 1) return "1";
    const std::string x = "X" + std::to_string(k - 1);
    switch (k % 4) {
    case 0:
        return x;
    case 1:
        return x + "^2";
    case 2:
        return "SIN(" + x + ")";
    default:
        return "LN(" + x + ")";
    }
}

inline void FillData(DataTable& table) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> value(0.5f, 1.5f);
    table.Reset(MaxValues);
    for (int d = 1; d <= Records; ++d) {
        table.TakeRecordSlot(d);
        for (int v = 1; v <= MaxValues; ++v)
            table.setValue(d, v, value(random));
        // X2 follows a cubic in X1 with some scatter, for the start form; it stays positive.
        const float x = float(table.value(d, 1));
        table.setValue(d, 2, 2 + x - x * x + 0.5f * x * x * x + value(random) * 0.01f);
    }
    table.recordCount = Records;
    table.variableCount = MaxValues;
    table.dataValid = true;
}

inline FunctionForm FormOf(int terms) {
    if (terms == 4) return StartForm();
    FunctionForm form;
    form[0] = "X20";
    for (int k = 1; k <= terms; ++k)
        form[std::size_t(k)] = Term20(k);
    return form;
}

// P20: the powers X1^0 to X1^19. M20: 20 mixed terms in X1 and X3 with SIN, COS, LN, EXP,
// powers, a root and a quotient. Both fit X20.
inline constexpr const char* M20Terms[MaxTerms] = {
    "1",       "X1",       "X3",     "X1^2",     "X1*X3",     "SIN(X1)",   "COS(X1)",
    "SIN(X3)", "COS(X3)",  "LN(X1)", "LN(X3)",   "EXP(X1)",   "EXP(-X3)",  "X1*LN(X1)",
    "X3^2.5",  "SQRT(X1)", "X1/X3",  "LN(X1)^2", "SIN(2*X1)", "COS(X1)*X3"};

using Model = hand::Model;

inline FunctionForm FormOf(Model model) {
    FunctionForm form;
    form[0] = "X20";
    for (int k = 1; k <= MaxTerms; ++k)
        form[std::size_t(k)] =
            model == Model::P20 ? "X1^" + std::to_string(k - 1) : M20Terms[k - 1];
    return form;
}

} // namespace zor::bench
