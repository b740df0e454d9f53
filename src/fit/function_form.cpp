/*
 * Turns the expressions of a fit form into a gap-free run of checked terms and words the messages
 * about them. PrepareForm changes workingForm and leaves enteredForm alone; the termCount it sets
 * bounds OperatorOrderNotes, which it calls last, once the expressions have passed.
 * WeightSyntaxMessage and VariablesOf need no form state and work on a text alone.
 */
#include "fit/function_form.h"

#include "common/cp437.h"
#include "common/text.h"
#include "expr/eval_errors.h"
#include "expr/operator_order.h"
#include "expr/syntax_check.h"

#include <cstdio>

namespace zor {

using namespace zor::literals;

FunctionForm StartForm() {
    FunctionForm form;
    form[0] = "x2";
    form[1] = "1";
    form[2] = "x1";
    form[3] = "x1^2";
    form[4] = "x1^3";
    return form;
}

namespace {

bool CheckTermsAgainstRecords(const FormState& state, int recordCount, Ui& ui) {
    if (state.termCount <= recordCount) return true;
    ui.error("Zu viele Koeffizienten angegeben"_cp);
    return false;
}

} // namespace

// Returns at the first failure and leaves workingForm as far as it got. A bad function value
// returns before termCount is set, so the old count is still there.
bool PrepareForm(FormState& state, int recordCount, Ui& ui) {
    // Its other checks passed in silence: the form alone decides them.
    if (state.prepared) return CheckTermsAgainstRecords(state, recordCount, ui);
    FunctionForm& form = state.workingForm;
    NormaliseExpression(form[0]);
    if (!CheckExpression(ui, form[0])) {
        ui.error("Syntax Fehler: Funktionswert"_cp);
        return false;
    }
    for (int i = 1; i <= MaxTerms; ++i)
        NormaliseExpression(form[std::size_t(i)]);
    // Each empty slot takes the next filled one, which keeps the terms in order: "1", "", "X1"
    // becomes "1", "X1", "".
    for (int i = 1; i <= MaxTerms; ++i) {
        if (!IsBlank(form[std::size_t(i)])) continue;
        for (int j = i; j <= MaxTerms; ++j) {
            if (IsBlank(form[std::size_t(j)])) continue;
            form[std::size_t(i)] = std::move(form[std::size_t(j)]);
            // A moved-from text has unspecified content, and the later blank tests need this slot
            // empty.
            form[std::size_t(j)].clear();
            break;
        }
    }
    state.termCount = 0;
    for (int i = MaxTerms; i >= 1; --i) {
        if (!IsBlank(form[std::size_t(i)])) {
            state.termCount = std::int16_t(i);
            break;
        }
    }
    if (state.termCount == 0) {
        ui.error("Es sind keine Koeffizienten angegeben"_cp);
        return false;
    }
    if (!CheckTermsAgainstRecords(state, recordCount, ui)) return false;
    // The number reported is the slot after closing up: a bad term entered in slot 3 behind an
    // empty slot 2 is called 2.
    for (int i = 1; i <= state.termCount; ++i) {
        if (!CheckExpression(ui, form[std::size_t(i)])) {
            char number[16];
            std::snprintf(number, sizeof number, "%3d", i);
            ui.error("Syntax Fehler: " + Text(number) + " te Koeffizient");
            return false;
        }
    }
    // The fixed order stays the language's; where it reads differently from the school
    // rule the user learns it before trusting the result.
    for (const Text& note : OperatorOrderNotes(state))
        ui.info(note);
    return true;
}

std::vector<int> VariablesOf(std::string_view text) {
    bool named[MaxTerms + 1] = {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 'X' || i + 1 >= text.size() || text[i + 1] < '1' || text[i + 1] > '9')
            continue;
        // A name is X and the longest run of digits that keeps it a variable: X12, not X1 2.
        int n = text[i + 1] - '0';
        // X20 gives 20, but X21 would exceed MaxTerms and so counts as X2.
        if (i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9' &&
            n * 10 + (text[i + 2] - '0') <= MaxTerms)
            n = n * 10 + (text[i + 2] - '0');
        // Flags indexed by number drop repeats and give the ascending order.
        named[n] = true;
    }
    std::vector<int> variables;
    for (int v = 1; v <= MaxTerms; ++v)
        if (named[v]) variables.push_back(v);
    return variables;
}

std::vector<Text> OperatorOrderNotes(const FormState& state) {
    std::vector<Text> notes;
    const auto note = [&notes](const Text& name, const Text& text) {
        if (!OrderDiffersFromSchoolRule(text)) return;
        notes.push_back(Text(OperatorOrderNote) + "\r" + name +
                        EscapeControls(text, QuotedEncoding::Cp437) + " bedeutet " +
                        EscapeControls(SchoolReading(text), QuotedEncoding::Cp437));
    };
    const FunctionForm& form = state.workingForm;
    for (int i = 0; i <= state.termCount; ++i)
        note(i == 0 ? "Funktionswert: "_cp : "Ausdruck von a" + std::to_string(i) + ": ",
             form[std::size_t(i)]);
    // The weight reads in the same order.
    Text weight = state.weightText;
    // Normalises a copy, as weightText must stay as typed.
    NormaliseExpression(weight);
    note("Gewicht: ", weight);
    return notes;
}

Text WeightSyntaxMessage(const Text& weightText) {
    Text normalised = weightText;
    NormaliseExpression(normalised);
    // A blank weight means an unweighted fit, so it must leave with the empty text that callers
    // read as no error.
    if (IsBlank(normalised)) return {};
    if (const Text leftOver = CheckLeftOver(normalised); !leftOver.empty())
        return EscapeControls(leftOver, QuotedEncoding::Cp437) + " ist nicht auswertbar";
    return Text(EvalErrorMessage(TextError(normalised)));
}

} // namespace zor
