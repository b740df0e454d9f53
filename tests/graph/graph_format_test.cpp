/*
 * Tests how a graph format gets its defaults, how its entries are checked and how the dialog loop
 * joins the two. BuildVariableDefaults finds the variables in the terms and picks abscissa and
 * parameter; FillRangeDefaults comes after it because ranges and captions depend on that choice.
 * CheckGraphFormat then turns the texts into numbers, reports faults and decides formatEntered.
 * EditGraphFormat runs these steps around a scripted dialog, which records what each opening
 * showed. The tests build their own GraphWorld, whose state and recorded messages are what they
 * compare.
 */
#include "graph/graph_format_edit.h"

#include "common/cp437.h"
#include "common/number_text.h"
#include "graph_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace zor {
namespace {

using namespace literals;
using test::Edit;
using test::GraphWorld;
using test::Ok;
using test::ScriptedDialog;
using Result = GraphFormatDialog::Result;

// f(X1, X2) = a1 + a2 X1 + a3 X2 fitted to X3; X4 is in the data but in no term.
const char* const kTooMany = "zu viele Variablen oder\r         Parameter !";

// The ordinate defaults follow the data's X3, which runs from 5 to 11, and not the curve: with
// these coefficients the first row would give 1 + 2*1 + 0.1*10 = 4. Many expected numbers below
// rest on these four rows, so a change here changes them too.
void TwoVariableWorld(GraphWorld& w) {
    w.setData({{1, 10, 5, 0}, {2, 20, 7, 0}, {3, 30, 9, 0}, {4, 40, 11, 0}});
    w.setFit("X3", {{"1", 1}, {"X1", 2}, {"X2", 0.1L}});
}

TEST(GraphDefaults, FirstOpeningAfterAFitOfTwoVariables) {
    GraphWorld w;
    TwoVariableWorld(w);
    ScriptedDialog dialog({Ok()});
    GraphContext ctx = w.context();
    EXPECT_TRUE(EditGraphFormat(ctx, dialog));
    EXPECT_TRUE(w.ui.messages.empty());
    ASSERT_EQ(dialog.shown.size(), 1u);
    const GraphFormat& shown = dialog.shown[0];
    // The proposed marks carry a leading blank, and the check later rewrites them without it. This
    // tells a proposal from a confirmed text in the assertions below.
    EXPECT_EQ(shown.constantText[0], " Variable");
    EXPECT_EQ(shown.constantText[1], " Parameter");
    // X3 appears only in the function value and X4 nowhere, so both get "%" just like the
    // variables without data.
    for (int i = 2; i < 20; ++i)
        EXPECT_EQ(shown.constantText[std::size_t(i)], "%") << "X" << i + 1;
    // X2 holds 10, 20, 30 and 40, but only three values are proposed; the rest of the list is "%",
    // which is no number and so ends it.
    EXPECT_EQ(shown.parameterText[0], "10");
    EXPECT_EQ(shown.parameterText[1], "20");
    EXPECT_EQ(shown.parameterText[2], "30");
    for (int k = 3; k < 15; ++k)
        EXPECT_EQ(shown.parameterText[std::size_t(k)], "%");
    // The range is widened by a fifth of the span on both sides, and that fifth is also the step.
    // X1 runs from 1 to 4, so the span is 3, the margin 0.6 and the range 0.4 to 4.6. X3 runs from
    // 5 to 11, which gives 1.2 and 3.8 to 12.2.
    EXPECT_EQ(shown.xFromText, "0.4");
    EXPECT_EQ(shown.xToText, "4.6");
    EXPECT_EQ(shown.xStepText, "0.6");
    EXPECT_EQ(shown.yFromText, "3.8");
    EXPECT_EQ(shown.yToText, "12.2");
    EXPECT_EQ(shown.yStepText, "1.2");
    EXPECT_EQ(shown.title, "Grafik");
    EXPECT_EQ(shown.abscissaLabel, "X1");
    EXPECT_EQ(shown.ordinateLabel, "X3");

    // Confirmed unchanged: the derived fields.
    const GraphFormat& f = w.format();
    EXPECT_TRUE(w.state.formatEntered);
    EXPECT_EQ(f.constantText[0], "Variable");
    EXPECT_EQ(f.constantText[1], "Parameter");
    EXPECT_EQ(f.abscissaVar, 1);
    EXPECT_EQ(f.parameterVar, 2);
    EXPECT_EQ(f.parameterCount, 3);
    // The numbers are read from the texts, so they can be compared exactly with the literals; a
    // computed 1 - 0.6 could differ in its last bits.
    EXPECT_EQ(f.xFrom, 0.4L);
    EXPECT_EQ(f.xTo, 4.6L);
    EXPECT_EQ(f.yStep, 1.2L);

    // Entered: the next opening shows the confirmed texts unchanged.
    ScriptedDialog again({});
    // With no steps the dialog cancels at once, but it still records the format it was opened
    // with.
    EXPECT_FALSE(EditGraphFormat(ctx, again));
    ASSERT_EQ(again.shown.size(), 1u);
    EXPECT_EQ(again.shown[0].constantText[0], "Variable");
    EXPECT_TRUE(w.state.formatEntered) << "cancelling keeps the state";
}

// A name must be read with all its digits: "X12" uses X12 and neither X1 nor X2, and in "X15*X1"
// the X1 counts because of its second place, not because of X15. The function value X3 is not
// expected among the used variables either, as it stands in no term.
TEST(GraphDefaults, VariableNamesAreFoundInTermsOnly) {
    struct Case {
        std::vector<Text> terms;
        std::vector<int> used; // variable numbers
    } cases[] = {
        {{"X15*X1"}, {1, 15}},           {{"X12"}, {12}},       {{"X1", "SIN(X2)*X10"}, {1, 2, 10}},
        {{"X1^2+X11/X19"}, {1, 11, 19}}, {{"X20-X2"}, {2, 20}}, {{"1", "X9*X9"}, {9}},
        {{"X14*X4"}, {4, 14}},
    };
    for (const auto& k : cases) {
        GraphWorld w;
        // One row of 20 columns, so that every variable number is in the data and none is passed
        // over for lack of a column.
        w.setData({std::vector<Real>(20, 1)});
        // setFit takes an initializer list, which cannot be made from the case's vector. It
        // therefore gets no terms here, and the loop below writes them into the form from index 1
        // on, index 0 being the function value.
        w.setFit("X3", {});
        int n = 0;
        for (const Text& t : k.terms)
            w.state.form.workingForm[std::size_t(++n)] = t;
        w.state.form.termCount = std::int16_t(n);
        GraphContext ctx = w.context();
        ASSERT_TRUE(BuildVariableDefaults(ctx)) << k.terms[0];
        for (int i = 1; i <= 20; ++i) {
            const bool want = std::find(k.used.begin(), k.used.end(), i) != k.used.end();
            EXPECT_EQ(w.format().variableUsed[std::size_t(i - 1)], want)
                << k.terms[0] << ": X" << i;
        }
        // The used numbers are listed in rising order, so the first is the lowest. For "X15*X1"
        // that is X1, although X15 comes first in the text.
        EXPECT_EQ(w.format().abscissaVar, k.used[0]) << "the first used variable";
    }
}

TEST(GraphDefaults, EdgeCasesOfTheRanges) {
    {
        // Abscissa values 1 to 6.
        GraphWorld w;
        w.setData({{1, 2}, {2, 4}, {3, 6}, {4, 8}, {5, 10}, {6, 12}});
        w.setFit("X2", {{"X1", 2}});
        GraphContext ctx = w.context();
        ASSERT_TRUE(BuildVariableDefaults(ctx));
        FillRangeDefaults(ctx);
        // The span of 5 gives a margin of 1, so the range is 0 to 7. Zero is written "0.0", while
        // other whole numbers have no decimals.
        EXPECT_EQ(w.format().xFromText, "0.0");
        EXPECT_EQ(w.format().xToText, "7");
        EXPECT_EQ(w.format().xStepText, "1");
        EXPECT_EQ(w.format().parameterText[0], "%") << "a single variable has no parameter";
    }
    {
        // The ordinate defaults evaluate the function value; records where the value cannot
        // be computed are left out.
        GraphWorld w;
        w.setData({{1, 1}, {2, 4}, {3, -1}});
        w.setFit("SQRT(X2)", {{"X1", 1}});
        GraphContext ctx = w.context();
        ASSERT_TRUE(BuildVariableDefaults(ctx));
        FillRangeDefaults(ctx);
        // The third record would need the root of -1 and drops out. The roots 1 and 2 remain, with
        // a span of 1 and a margin of 0.2.
        EXPECT_EQ(w.format().yFromText, "0.8");
        EXPECT_EQ(w.format().yToText, "2.2");
        EXPECT_EQ(w.format().yStepText, "0.2");
        EXPECT_EQ(w.format().ordinateLabel, "SQRT(X2)");
    }
    {
        // A spreadsheet's header names the axes: the abscissa's column, and the function
        // value where it is a column; an expression keeps its text.
        GraphWorld w;
        w.setData({{1, 2, 3}, {2, 4, 5}, {3, 7, 8}});
        w.state.data.dataTable.columnNames = {"Zeit", "", "Druck"};
        // Only the first pair names its type, which fixes that of the other two. X2 has a column
        // with an empty name and therefore keeps "X2" as its caption.
        for (const auto& [value, ordinate] :
             {std::pair<Text, Text>{"X3", "Druck"}, {"X2", "X2"}, {"SQRT(X3)", "SQRT(X3)"}}) {
            // The same world serves all three rounds, so each round also shows that the captions
            // of the one before are replaced.
            w.setFit(value, {{"X1", 1}});
            GraphContext ctx = w.context();
            ASSERT_TRUE(BuildVariableDefaults(ctx));
            FillRangeDefaults(ctx);
            EXPECT_EQ(w.format().abscissaLabel, "Zeit");
            EXPECT_EQ(w.format().ordinateLabel, ordinate);
        }
    }
    {
        // The ordinate caption is the value expression cut to 40 characters.
        GraphWorld w;
        w.setData({{1, 1}, {2, 2}});
        const Text longValue = "X2+X2+X2+X2+X2+X2+X2+X2+X2+X2+X2+X2+X2+X2+X2";
        w.setFit(longValue, {{"X1", 1}});
        GraphContext ctx = w.context();
        ASSERT_TRUE(BuildVariableDefaults(ctx));
        FillRangeDefaults(ctx);
        EXPECT_EQ(w.format().ordinateLabel, longValue.substr(0, 40));
    }
    {
        // A term variable the data do not hold is neither abscissa nor parameter.
        GraphWorld w;
        w.setData({{1, 1, 3}, {2, 2, 3}});
        w.setFit("X3", {{"X5", 1}, {"X2", 1}});
        GraphContext ctx = w.context();
        ASSERT_TRUE(BuildVariableDefaults(ctx));
        // The data have three columns, so X5 is passed over and X2 becomes the abscissa. X5 still
        // counts as used by the form, but its text is "%" and not a mark.
        EXPECT_EQ(w.format().abscissaVar, 2);
        EXPECT_EQ(w.format().constantText[4], "%");
        EXPECT_TRUE(w.format().variableUsed[4]);
    }
}

TEST(GraphDefaults, DefaultRangesPassTheirOwnCheck) {
    // A quartz near 10 MHz that varies by a few Hz: the short form would round start and end
    // of the ordinate to one text, and OK on the program's own proposal would be refused.
    GraphWorld w;
    // The span is 6 and the margin 1.2, so the limits are 9999998.8 and 10000007.2. With seven
    // digits they become 9999999 and 10000010, which still enclose the data.
    w.setData({{1, 10000000}, {2, 10000002}, {3, 10000004}, {4, 10000006}});
    w.setFit("X2", {{"X1", 2}, {"1", 9999998}});
    ScriptedDialog dialog({Ok()});
    GraphContext ctx = w.context();
    EXPECT_TRUE(EditGraphFormat(ctx, dialog)) << w.ui.texts().front();
    EXPECT_TRUE(w.ui.messages.empty());
    const GraphFormat& f = w.format();
    EXPECT_EQ(dialog.shown[0].yFromText, "9.999999E+0006");
    EXPECT_EQ(dialog.shown[0].yToText, "1.000001E+0007");
    EXPECT_EQ(dialog.shown[0].yStepText, "1.200000E+0000");
    EXPECT_TRUE(f.yFrom < 10000000 && f.yTo > 10000006) << "the data stay inside";
    EXPECT_EQ(f.xFromText, "0.4") << "values the short form tells apart keep it";
    // Fields 35 to 40 are the six range texts. The long exponent form must also fit their limit of
    // 20 characters.
    for (int i = 35; i < 41; ++i)
        EXPECT_TRUE(IsValidNumberInput(f.field(i), 1, 20)) << f.field(i);

    // Data that lack a variable of the form give no function value: the ordinate reads 0 to
    // 0, which the check names, instead of a range no number line takes.
    GraphWorld gone;
    gone.setData({{1, 2}, {2, 3}});
    // X3 is the function value, but the data have only two columns.
    gone.setFit("X3", {{"X1", 1}});
    // Two confirmations are refused with one message each; the third opening finds no step left
    // and cancels.
    ScriptedDialog twice({Ok(), Ok()});
    GraphContext goneCtx = gone.context();
    EXPECT_FALSE(EditGraphFormat(goneCtx, twice));
    EXPECT_EQ(twice.shown[0].yFromText, "0.0");
    EXPECT_EQ(twice.shown[0].yToText, "0.0");
    EXPECT_EQ(gone.ui.texts(), (std::vector<std::string>{"Ordinate nicht richtig formatiert!",
                                                         "Ordinate nicht richtig formatiert!"}));
}

TEST(GraphChecks, EachParameterMarkCountsFromTheFirstEntry) {
    // Two marks: both read the list from its start and each tells its own fault.
    GraphWorld w;
    w.setData({{1, 2, 3, 4}, {2, 3, 4, 5}});
    w.setFit("X4", {{"X1", 1}, {"X2", 1}, {"X3", 1}});
    GraphContext ctx = w.context();
    ASSERT_TRUE(BuildVariableDefaults(ctx));
    FillRangeDefaults(ctx);
    // X1 and X2 already have their default marks as abscissa and parameter, so this makes X3 a
    // second parameter.
    w.format().constantText[2] = "p";
    // The first entry is no number, so the list is empty for both marks. Each gives its own
    // message before the one about too many parameters, and the count stays 0.
    w.format().parameterText[0] = "x";
    EXPECT_FALSE(CheckGraphFormat(ctx));
    EXPECT_EQ(w.ui.texts(),
              (std::vector<std::string>{"Kein korrekter Parameter angegeben!",
                                        "Kein korrekter Parameter angegeben!", kTooMany}));
    EXPECT_EQ(w.format().parameterCount, 0);
}

TEST(GraphDefaults, PreconditionsShowTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(GraphWorld&)> setUp;
        std::vector<std::string> messages;
        // How often the dialog opens. The first three cases fail before it is shown, while low
        // memory is reported by the dialog itself and so needs one opening.
        int dialogs;
    } cases[] = {
        {"no result",
         [](GraphWorld& w) {
             TwoVariableWorld(w);
             w.state.fit.fitResult.computed = false;
         },
         {"Kein Ergebnis berechnet"},
         0},
        {"no data",
         [](GraphWorld& w) {
             TwoVariableWorld(w);
             w.state.data.dataTable.dataValid = false;
         },
         {"Es sind noch keine Daten vorhanden"},
         0},
        {"no variable in a term",
         [](GraphWorld& w) {
             w.setData({{1, 2}, {2, 3}});
             // PI is a constant, so neither term offers a variable for the abscissa.
             w.setFit("X2", {{"1", 1}, {"PI", 2}});
         },
         {"Zu wenig unabhängige Variablen"},
         0},
        {"low memory",
         [](GraphWorld& w) { TwoVariableWorld(w); },
         {"Nicht genug Arbeitsspeicher."},
         1},
    };
    for (const auto& k : cases) {
        GraphWorld w;
        k.setUp(w);
        // Low memory must end the loop after its message; if the dialog were opened again, a
        // second format would be recorded.
        ScriptedDialog dialog({[](GraphFormat&) { return Result::LowMemory; }});
        GraphContext ctx = w.context();
        EXPECT_FALSE(EditGraphFormat(ctx, dialog)) << k.name;
        EXPECT_EQ(w.ui.texts(), k.messages) << k.name;
        EXPECT_EQ(int(dialog.shown.size()), k.dialogs) << k.name;
        // setFit has cleared the flag, and none of these ways out may set it.
        EXPECT_FALSE(w.state.formatEntered);
        for (const auto& m : w.ui.messages)
            EXPECT_EQ(m.kind, MessageKind::Error);
    }
}

// The checks on the defaults of TwoVariableWorld after an edit.
struct CheckCase {
    const char* name;
    std::function<void(GraphFormat&)> edit;
    std::vector<std::string> messages; // UTF-8
};

// The parameterised cases run as Table/GraphChecks, so the plain tests named GraphChecks, which
// have another fixture, belong to a different suite.
class GraphChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(GraphChecks, MessagesInOrder) {
    const CheckCase& k = GetParam();
    GraphWorld w;
    TwoVariableWorld(w);
    GraphContext ctx = w.context();
    ASSERT_TRUE(BuildVariableDefaults(ctx));
    FillRangeDefaults(ctx);
    // The edit has to come after both default steps, which would otherwise write over it.
    k.edit(w.format());
    const bool ok = CheckGraphFormat(ctx);
    EXPECT_EQ(w.ui.texts(), k.messages);
    // Any message means refusal, and formatEntered follows the result.
    EXPECT_EQ(ok, k.messages.empty());
    EXPECT_EQ(w.state.formatEntered, ok);
    for (const auto& m : w.ui.messages)
        EXPECT_EQ(m.kind, MessageKind::Error);
}

// The messages are compared in order, and one edit can cause several. A "v" on X4 is refused
// because X4 is in no term, yet it still counts as a second variable beside X1. A "%" on X1 leaves
// a used variable without a number and also the plot without an abscissa. Blanks are accepted
// inside a constant such as " 2 0 " but not after a number in a range.
INSTANTIATE_TEST_SUITE_P(
    Table, GraphChecks,
    ::testing::Values(
        CheckCase{"defaults", [](GraphFormat&) {}, {}},
        CheckCase{"abscissa start = end",
                  [](GraphFormat& f) { f.xToText = "0.4"; },
                  {"Abszisse nicht richtig formatiert!"}},
        CheckCase{"ordinate start = end",
                  [](GraphFormat& f) { f.yFromText = "12.2"; },
                  {"Ordinate nicht richtig formatiert!"}},
        CheckCase{"a decimal comma in a range reads as the point, as the number line's check",
                  [](GraphFormat& f) { f.xStepText = "0,5"; },
                  {}},
        CheckCase{"exponent at the bound",
                  [](GraphFormat& f) { f.yToText = "1E4999"; },
                  {"Falsche Formatangaben !"}},
        CheckCase{"trailing blank",
                  [](GraphFormat& f) { f.yToText = "12 "; },
                  {"Falsche Formatangaben !"}},
        CheckCase{"failed conversions count as 0",
                  [](GraphFormat& f) {
                      // "abc" fails to convert and counts as 0, the same as the end, so the range
                      // is reported as empty first and the bad text afterwards.
                      f.xFromText = "abc";
                      f.xToText = "0";
                  },
                  {"Abszisse nicht richtig formatiert!", "Falsche Formatangaben !"}},
        CheckCase{"v on an unused variable",
                  [](GraphFormat& f) { f.constantText[3] = "v"; },
                  {"nicht erlaubt für Variable: X4", kTooMany}},
        CheckCase{"p on an unused variable",
                  [](GraphFormat& f) { f.constantText[2] = "Parameter"; },
                  {"nicht erlaubt für Parameter: X3", kTooMany}},
        CheckCase{"no abscissa",
                  [](GraphFormat& f) { f.constantText[0] = "%"; },
                  {"fehlender Zahlenwert bei X1", "keine Variable angegeben!"}},
        CheckCase{"missing constant",
                  [](GraphFormat& f) { f.constantText[1] = "zwei"; },
                  {"fehlender Zahlenwert bei X2"}},
        CheckCase{"constant with blanks", [](GraphFormat& f) { f.constantText[1] = " 2 0 "; }, {}},
        CheckCase{"first parameter not a number",
                  [](GraphFormat& f) { f.parameterText[0] = "x"; },
                  {"Kein korrekter Parameter angegeben!"}},
        CheckCase{"two parameters",
                  [](GraphFormat& f) {
                      // A small and a capital letter both count as marks. X1 loses its "v" here,
                      // so the missing abscissa is reported as well.
                      f.constantText[0] = "p";
                      f.constantText[1] = "P";
                  },
                  {kTooMany, "keine Variable angegeben!"}},
        CheckCase{"v and p in one text", [](GraphFormat& f) { f.constantText[0] = "vp"; }, {}},
        CheckCase{"unused variables may hold any text",
                  [](GraphFormat& f) { f.constantText[2] = "irgendwas"; },
                  {}},
        CheckCase{"marks beyond the data are ignored",
                  [](GraphFormat& f) { f.constantText[5] = "v"; },
                  {}},
        CheckCase{"zero and negative steps",
                  [](GraphFormat& f) {
                      // Steps of 0 or below pass the check; drawing the axes must cope with them
                      // and does so by stopping after one tick.
                      f.xStepText = "0";
                      f.yStepText = "-1";
                  },
                  {}}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so everything
        // else becomes "_". Two case names that differ only in such characters would collide.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(GraphChecks, MarksAreFoundAnywhereInTheText) {
    for (const char* text : {"v", "V12", "Verschiebung", "xvx", " Variable", "pv"}) {
        GraphWorld w;
        TwoVariableWorld(w);
        GraphContext ctx = w.context();
        ASSERT_TRUE(BuildVariableDefaults(ctx));
        FillRangeDefaults(ctx);
        // The "v" may be a capital and may stand in any place. In "pv" it wins over the "p", so
        // the field is the abscissa and not a second parameter beside X2.
        w.format().constantText[0] = text;
        EXPECT_TRUE(CheckGraphFormat(ctx)) << text;
        EXPECT_EQ(w.format().abscissaVar, 1) << text;
        // The check replaces whatever was typed by the full word.
        EXPECT_EQ(w.format().constantText[0], "Variable") << text;
    }
}

// Counting stops at the first text that is no number: in "1", "2", "", "4" the 4 is never reached,
// so the count is 2. Blanks around a number are accepted, but a decimal comma is not, unlike in
// the range fields, so "1,5" gives 0.
TEST(GraphChecks, TheParameterListEndsAtTheFirstNonNumber) {
    struct Case {
        std::vector<Text> texts;
        int count;
    } cases[] = {
        {{"1", "2", "", "4"}, 2},           {{"1", " 2 ", "x"}, 2}, {{"5"}, 1},
        {std::vector<Text>(15, "3.5"), 15}, {{"1,5"}, 0},
    };
    for (const auto& k : cases) {
        GraphWorld w;
        TwoVariableWorld(w);
        GraphContext ctx = w.context();
        ASSERT_TRUE(BuildVariableDefaults(ctx));
        FillRangeDefaults(ctx);
        // Clears the proposed 10, 20 and 30. Otherwise the single entry "5" would be followed by
        // 20 and 30 and count as three.
        w.format().parameterText.fill("%");
        for (std::size_t i = 0; i < k.texts.size(); ++i)
            w.format().parameterText[i] = k.texts[i];
        // A parameter variable without any value is refused.
        EXPECT_EQ(CheckGraphFormat(ctx), k.count > 0);
        EXPECT_EQ(w.format().parameterCount, k.count) << k.texts[0];
        // The parameter variable is set even where its list is empty and the check fails.
        EXPECT_EQ(w.format().parameterVar, 2);
    }
}

TEST(GraphEdit, AFailedCheckReopensWithTheDefaultRangesAndTheUsersOtherEntries) {
    GraphWorld w;
    TwoVariableWorld(w);
    ScriptedDialog dialog({Edit([](GraphFormat& f) {
                               // A number in place of the mark makes X2 a constant, so the plot
                               // has no parameter from here on.
                               f.constantText[1] = "20";
                               f.parameterText[0] = "7";
                               f.title = "Mein Titel";
                               f.abscissaLabel = "Weg";
                               // Equal start and end are the only fault, so this alone causes the
                               // second opening.
                               f.xFromText = "99";
                               f.xToText = "99";
                           }),
                           Ok()});
    GraphContext ctx = w.context();
    EXPECT_TRUE(EditGraphFormat(ctx, dialog));
    EXPECT_EQ(w.ui.texts(), std::vector<std::string>{"Abszisse nicht richtig formatiert!"});
    ASSERT_EQ(dialog.shown.size(), 2u);
    const GraphFormat& again = dialog.shown[1];
    EXPECT_EQ(again.constantText[1], "20");
    EXPECT_EQ(again.parameterText[0], "7");
    EXPECT_EQ(again.title, "Mein Titel");
    EXPECT_EQ(again.xFromText, "0.4");
    EXPECT_EQ(again.xToText, "4.6");
    // The axis captions are refilled together with the ranges, so "Weg" is lost while the title
    // stays.
    EXPECT_EQ(again.abscissaLabel, "X1");
    // The 7 is still in the list, but without a parameter mark it is not counted.
    EXPECT_EQ(w.format().parameterCount, 0) << "X2 is a constant now";
}

// All function values are 5, so the span and with it the margin are 0 and the proposed ordinate
// runs from 5 to 5. New defaults cannot mend this, and only cancelling ends the loop.
TEST(GraphEdit, EqualFunctionValuesGiveARefusedOrdinateUntilCancelled) {
    GraphWorld w;
    w.setData({{1, 5}, {2, 5}, {3, 5}});
    w.setFit("X2", {{"X1", 0}});
    ScriptedDialog dialog({Ok(), Ok()});
    GraphContext ctx = w.context();
    EXPECT_FALSE(EditGraphFormat(ctx, dialog));
    EXPECT_EQ(w.ui.texts(), (std::vector<std::string>{"Ordinate nicht richtig formatiert!",
                                                      "Ordinate nicht richtig formatiert!"}));
    // Two refused confirmations and the opening that cancels.
    ASSERT_EQ(dialog.shown.size(), 3u);
    EXPECT_EQ(dialog.shown[1].yFromText, dialog.shown[0].yFromText);
    EXPECT_EQ(dialog.shown[1].yFromText, "5");
    EXPECT_FALSE(w.state.formatEntered);
}

TEST(GraphEdit, WithoutAnAbscissaTheDefaultsReadZero) {
    GraphWorld w;
    TwoVariableWorld(w);
    // A plain number is a valid constant for X1, so the only complaint is that no variable is left
    // for the abscissa.
    ScriptedDialog dialog({Edit([](GraphFormat& f) { f.constantText[0] = "1"; })});
    GraphContext ctx = w.context();
    EXPECT_FALSE(EditGraphFormat(ctx, dialog));
    EXPECT_EQ(w.ui.texts(), std::vector<std::string>{"keine Variable angegeben!"});
    ASSERT_EQ(dialog.shown.size(), 2u);
    // 0 stands for no abscissa. The refilled ranges then have no column to read and show zeros,
    // and the caption is built from the number as "X0".
    EXPECT_EQ(w.format().abscissaVar, 0);
    EXPECT_EQ(dialog.shown[1].xFromText, "0.0");
    EXPECT_EQ(dialog.shown[1].xToText, "0.0");
    EXPECT_EQ(dialog.shown[1].xStepText, "0.0");
    EXPECT_EQ(dialog.shown[1].abscissaLabel, "X0");
}

TEST(GraphEdit, AFailedCheckAfterAConfirmationDoesNotKeepTheBrokenFormat) {
    GraphWorld w;
    TwoVariableWorld(w);
    GraphContext ctx = w.context();
    // The first dialog confirms the defaults, so the second one starts from an entered format,
    // which is shown without new defaults.
    ScriptedDialog first({Ok()});
    ASSERT_TRUE(EditGraphFormat(ctx, first));
    ASSERT_TRUE(w.state.formatEntered);
    // Confirmed before, now broken and then cancelled: the format is no longer entered.
    ScriptedDialog second({Edit([](GraphFormat& f) { f.xToText = f.xFromText; })});
    EXPECT_FALSE(EditGraphFormat(ctx, second));
    EXPECT_FALSE(w.state.formatEntered);
    // The cancelled opening comes after the failed check has cleared the flag, which is why it
    // shows fresh ranges and not the broken one.
    ASSERT_EQ(second.shown.size(), 2u);
    EXPECT_EQ(second.shown[1].xToText, "4.6") << "reopened with defaults";
}

// The field index is the order of the dialog and also of the lines in a graph file, so moving a
// member in this order would change what stored files mean.
TEST(GraphFormatFields, DialogOrderAndLengths) {
    GraphFormat f;
    EXPECT_EQ(&f.field(0), &f.constantText[0]);
    EXPECT_EQ(&f.field(19), &f.constantText[19]);
    EXPECT_EQ(&f.field(20), &f.parameterText[0]);
    EXPECT_EQ(&f.field(34), &f.parameterText[14]);
    Text* const ranges[] = {&f.xFromText, &f.xToText, &f.xStepText,
                            &f.yFromText, &f.yToText, &f.yStepText};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(&f.field(35 + i), ranges[i]);
    EXPECT_EQ(&f.field(41), &f.title);
    EXPECT_EQ(&f.field(42), &f.abscissaLabel);
    EXPECT_EQ(&f.field(43), &f.ordinateLabel);
    // Fields up to 40 take 20 characters; from the title at 41 on the limit is 40.
    EXPECT_EQ(GraphFormat::FieldMaxLength(40), 20);
    EXPECT_EQ(GraphFormat::FieldMaxLength(41), 40);
    // These captions stand in a newly made format until the range defaults replace those of the
    // axes. The title is not replaced and appears as "Grafik" in the first dialog.
    EXPECT_EQ(f.title, "Grafik");
    EXPECT_EQ(f.abscissaLabel, "X-Achse");
    EXPECT_EQ(f.ordinateLabel, "Y-Achse");
}

} // namespace
} // namespace zor
