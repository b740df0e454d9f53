#include "common/cp437.h"
#include "expr/evaluator.h"
#include "fit/fit.h"
#include "state/program_state.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

namespace zor {
namespace {

using test::Form;
using test::RecordedMessage;
using test::RecordingUi;
using test::SetData;

const std::string NoData = "Es sind noch keine Daten vorhanden";
const std::string NoSolution =
    "Keine Lösung für das Gleichungssystem (evtl. 0 = 0: triviale Lösung)";
// The hex escape ends at the W, which is no hex digit. A text starting with A to F straight after
// \x03 would be swallowed into the escape.
const std::string SolveRange =
    "Fehler beim Lösen des Gleichungssystems.\r\x03Wertebereich überschritten !";
const std::string SetupRange =
    "Fehler beim Aufstellen des Gleichungssystems.\r\x03Wertebereich überschritten !";

// GoogleTest builds a new fixture object for each test, so state and messages start fresh there.
// Between two fits inside one test nothing is reset.
class FitTest : public ::testing::Test {
  protected:
    // Confirms the form as the function form dialog does and runs the fit.
    EvalError Fit(const FunctionForm& form) {
        // Both copies are needed: the fit rewrites the working form (upper case, blanks removed,
        // gaps closed), while the entered form must keep what was typed.
        state.form.enteredForm = form;
        state.form.workingForm = form;
        return ComputeFit(state.fitContext(ui));
    }
    bool Computed() const { return state.fit.fitResult.computed; }
    // Counts from 1, so A(i) belongs to the expression in place i of the working form. Place 0 of
    // the form is the function value and has no coefficient.
    Real A(int i) const { return state.fit.fitResult.coefficients[std::size_t(i)]; }

    ProgramState state;
    RecordingUi ui;
};

// Missing data counts neither as an evaluation error (the return is 0) nor as an abandoned fit,
// and formatEntered survives because no new result replaced the old one.
TEST_F(FitTest, WithoutDataOnlyTheMessage) {
    state.formatEntered = true;
    EXPECT_EQ(Fit(StartForm()), 0);
    EXPECT_FALSE(state.fit.fitAbandoned);
    EXPECT_FALSE(Computed());
    EXPECT_TRUE(state.formatEntered);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{NoData});
}

// The records lie on y = 2 + 3x, so the residuals vanish up to rounding. A successful fit clears
// formatEntered, whereas the failing cases further down must leave it set.
TEST_F(FitTest, StraightLineExactly) {
    SetData(state.data.dataTable, {{0, 2}, {1, 5}, {2, 8}, {3, 11}, {4, 14}});
    state.formatEntered = true;
    EXPECT_EQ(Fit(Form({"x2", "1", "x1"})), 0);
    ASSERT_TRUE(Computed());
    EXPECT_FALSE(state.formatEntered);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_NEAR(double(A(1)), 2.0, 1e-15);
    EXPECT_NEAR(double(A(2)), 3.0, 1e-15);
    const FitResult& r = state.fit.fitResult;
    for (Real s : {r.sumSquaredErrors, r.sumErrors, r.meanError, r.standardDeviation, r.variance})
        EXPECT_NEAR(double(s), 0.0, 1e-12);
}

TEST_F(FitTest, StartFormOnFourRecordsFitsExactly) {
    // y = 1 - x + 0.5 x^2 + 0.25 x^3 at four distinct x.
    std::vector<std::vector<Real>> rows;
    // These x give y values that are exact in binary, for example 1 + 1 + 0.5 - 0.25 = 2.25 at x =
    // -1. The data therefore carry no rounding of their own, and the tolerances cover the fit
    // alone.
    for (float x : {-1.0f, 0.5f, 2.0f, 3.0f})
        rows.push_back({x, 1 - x + 0.5f * x * x + 0.25f * x * x * x});
    SetData(state.data.dataTable, rows);
    EXPECT_EQ(Fit(StartForm()), 0);
    ASSERT_TRUE(Computed());
    EXPECT_EQ(state.form.termCount, 4);
    EXPECT_EQ(state.form.workingForm[3], "X1^2");
    EXPECT_NEAR(double(A(1)), 1.0, 1e-12);
    EXPECT_NEAR(double(A(2)), -1.0, 1e-12);
    EXPECT_NEAR(double(A(3)), 0.5, 1e-12);
    EXPECT_NEAR(double(A(4)), 0.25, 1e-12);
    EXPECT_NEAR(double(state.fit.fitResult.sumSquaredErrors), 0.0, 1e-20);
}

TEST_F(FitTest, StatisticsUseMAndMMinusOne) {
    // One term 1 fits the mean 2 of 1, 2, 3: residuals -1, 0, 1.
    SetData(state.data.dataTable, {{0, 1}, {0, 2}, {0, 3}});
    EXPECT_EQ(Fit(Form({"X2", "1"})), 0);
    ASSERT_TRUE(Computed());
    // A reference, so after the second fit below the same name reads the new statistics.
    const FitResult& r = state.fit.fitResult;
    // Exact comparison works because all the numbers are small integers: the single equation is 3a
    // = 6, the squares sum to 1 + 0 + 1 = 2, and the variance is 2 / (3 - 1) = 1.
    EXPECT_EQ(A(1), 2);
    EXPECT_EQ(r.sumSquaredErrors, 2);
    EXPECT_EQ(r.sumErrors, 0);
    EXPECT_EQ(r.meanError, 0);
    EXPECT_EQ(r.variance, 1);
    EXPECT_EQ(r.standardDeviation, 1);
    // Residuals 1, 1, -2 (y = 0, 0, 3; mean 1): Fm is the mean of the signed residuals.
    SetData(state.data.dataTable, {{0, 0}, {0, 0}, {0, 3}, {0, 1}});
    // Four records give 4a = 4, so a = 1. The squared residuals sum to 1 + 1 + 4 + 0 = 6 and the
    // variance is 6 / (4 - 1) = 2.
    EXPECT_EQ(Fit(Form({"X2", "1"})), 0);
    EXPECT_EQ(r.sumSquaredErrors, 6);
    EXPECT_EQ(r.meanError, 0);
    EXPECT_EQ(r.variance, 2);
}

// In the table below a failure shows up in one of two ways: either the fit is abandoned and
// returns 0, or an expression failed to evaluate, which returns a non-zero code and leaves the
// abandoned flag unset.
struct FailureCase {
    // Also becomes the suffix of the test's name, so it must be unique and free of blanks and
    // punctuation.
    const char* name;
    std::vector<std::vector<Real>> rows;
    FunctionForm form;
    std::vector<std::string> messages;
    bool abandoned;
    EvalError error; // -1: any non-zero code
};

class FitFailureTest : public FitTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FitFailureTest, MessagesAndFlags) {
    const FailureCase& c = GetParam();
    SetData(state.data.dataTable, c.rows);
    state.formatEntered = true;
    const EvalError error = Fit(c.form);
    EXPECT_EQ(ui.texts(), c.messages);
    EXPECT_EQ(state.fit.fitAbandoned, c.abandoned);
    if (c.error < 0) {
        EXPECT_NE(error, 0);
    } else {
        EXPECT_EQ(error, c.error);
    }
    // Whatever stage failed, no result may be marked as computed, and formatEntered stays as it
    // was.
    EXPECT_FALSE(Computed());
    EXPECT_TRUE(state.formatEntered);
    for (const RecordedMessage& m : ui.messages)
        EXPECT_EQ(m.kind, MessageKind::Error);
}

// Record i holds X1 = i and X2 = 2i + 1. All values are positive, so a logarithm of either column
// succeeds unless a case plants a bad value.
std::vector<std::vector<Real>> Rows(int n) {
    std::vector<std::vector<Real>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({float(i), float(2 * i + 1)});
    return rows;
}

// The vector counts from 0 and the records from 1, so index 6 is the record the message calls 7.
std::vector<std::vector<Real>> ZeroAtSeven() {
    auto rows = Rows(9);
    rows[6][0] = 0;
    return rows;
}

std::vector<std::vector<Real>> MinusOneAtTwelve() {
    auto rows = Rows(14);
    rows[11][1] = -1;
    return rows;
}

// Zero in X1 at record 7 and in X2 at record 5: expressions that fail in different records.
std::vector<std::vector<Real>> ZerosAtFiveAndSeven() {
    auto rows = ZeroAtSeven();
    rows[4][1] = 0;
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitFailureTest,
    ::testing::Values(
        FailureCase{"IdenticalTerms", Rows(5), Form({"X2", "X1", "X1"}), {NoSolution}, true, 0},
        FailureCase{
            "ZeroTermAmongOthers", Rows(5), Form({"X2", "1", "0*X1", "X1"}), {NoSolution}, true, 0},
        FailureCase{"OneZeroTerm", Rows(5), Form({"X2", "0"}), {SolveRange}, true, 0},
        FailureCase{"StatisticsBeyondRange",
                    {{1, 0}, {2, 0}},
                    Form({"X1*10^2500", "1"}),
                    {SolveRange},
                    true,
                    0},
        FailureCase{"ProductOfSetUpBeyondRange",
                    Rows(3),
                    Form({"X2", "X1*10^3000"}),
                    {SetupRange},
                    true,
                    0},
        FailureCase{"LogOfZeroInRecordSeven",
                    ZeroAtSeven(),
                    Form({"X2", "1", "LN(X1)"}),
                    {"ln(x): Argument kleiner Null", "Zeile:    7, Koeff.:   2"},
                    false,
                    -1},
        FailureCase{"FunctionValueFailsInRecordTwelve",
                    MinusOneAtTwelve(),
                    Form({"LN(X2)", "1", "X1"}),
                    {"ln(x): Argument kleiner Null", "Zeile:    12 Funktionswert (y)"},
                    false,
                    -1},
        // Record by record, the first record with a failure is reported, and in it the first
        // term, or the function value after all terms.
        FailureCase{"LaterTermInEarlierRecord",
                    ZerosAtFiveAndSeven(),
                    Form({"X2", "1", "LN(X1)", "1/X2"}),
                    {"Division durch Null", "Zeile:    5, Koeff.:   3"},
                    false,
                    13},
        FailureCase{"FunctionValueInEarlierRecord",
                    ZerosAtFiveAndSeven(),
                    Form({"LN(X2)", "1", "LN(X1)"}),
                    {"ln(x): Argument kleiner Null", "Zeile:     5 Funktionswert (y)"},
                    false,
                    5},
        FailureCase{"FirstTermOfTheRecord",
                    ZeroAtSeven(),
                    Form({"LN(X1)", "1", "1/X1", "LN(X1)"}),
                    {"Division durch Null", "Zeile:    7, Koeff.:   2"},
                    false,
                    13},
        FailureCase{
            "NoTerms", Rows(3), Form({"X2"}), {"Es sind keine Koeffizienten angegeben"}, true, 0},
        FailureCase{"MoreTermsThanRecords",
                    Rows(4),
                    Form({"X2", "1", "X1", "X1^2", "X1^3", "X1^4"}),
                    {"Zu viele Koeffizienten angegeben"},
                    true,
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// A variable the data lack is named in one line before the evaluation's messages: the
// highest one named, in a term or in the function value.
TEST_F(FitTest, MissingVariableIsNamedAndFailsInRecordOne) {
    struct Case {
        FunctionForm form;
        std::string line;
        std::string record;
    } cases[] = {
        {Form({"X2", "1", "X3"}), "X3 kommt in der Form vor, die Daten haben 2 Spalten",
         "Zeile:    1, Koeff.:   2"},
        {Form({"X12", "EXP(X1)", "X2*X1"}), "X12 kommt in der Form vor, die Daten haben 2 Spalten",
         "Zeile:     1 Funktionswert (y)"},
        {Form({"X2", "X20+X5", "X1"}), "X20 kommt in der Form vor, die Daten haben 2 Spalten",
         "Zeile:    1, Koeff.:   1"},
    };
    for (const Case& c : cases) {
        ui = RecordingUi();
        SetData(state.data.dataTable, Rows(4));
        const EvalError error = Fit(c.form);
        EXPECT_TRUE(error == 58 || error == 59) << error;
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{
                                  c.line, Cp437ToUtf8(EvalErrorMessage(error)), c.record}));
    }
}

TEST_F(FitTest, PrepareFormCompactsAndNames) {
    SetData(state.data.dataTable, Rows(6));
    FunctionForm form;
    form[0] = " x2 ";
    form[2] = "1";
    form[5] = "x 1";
    form[17] = "sqr(x1)";
    EXPECT_EQ(Fit(form), 0);
    EXPECT_TRUE(Computed());
    EXPECT_EQ(state.form.termCount, 3);
    EXPECT_EQ(state.form.workingForm[0], "X2");
    EXPECT_EQ(state.form.workingForm[1], "1");
    EXPECT_EQ(state.form.workingForm[2], "X1");
    EXPECT_EQ(state.form.workingForm[3], "SQR(X1)");
    for (int i = 4; i <= MaxTerms; ++i)
        EXPECT_TRUE(state.form.workingForm[std::size_t(i)].empty());
    EXPECT_EQ(state.form.enteredForm[5], "x 1"); // as typed, where typed

    // A bad term typed in position 12 is the third coefficient after compaction.
    ui.messages.clear();
    form[12] = "x1+foo";
    form[17].clear();
    EXPECT_EQ(Fit(form), 0);
    EXPECT_TRUE(state.fit.fitAbandoned);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"FOO ist nicht auswertbar",
                                                    "Syntax Fehler:   3 te Koeffizient"}));

    // A term from a form file quoted in the message box, its control characters escaped: a
    // "\r" would break the box's line, ESC act on a terminal.
    ui.messages.clear();
    form[12] = "x1+\x1B[2J\rA\x03";
    EXPECT_EQ(Fit(form), 0);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"^[[J^MA^C ist nicht auswertbar",
                                                    "Syntax Fehler:   3 te Koeffizient"}));
}

// The fixed order is the language's: a form that reads differently under the school rule gets
// one note per expression, naming it, and is fitted unchanged.
TEST_F(FitTest, OperatorOrderNoteNamesEachExpressionAndTheFitStillRuns) {
    SetData(state.data.dataTable, Rows(6));
    FunctionForm form;
    form[0] = "x2/2*x1";
    form[2] = "1";
    form[4] = "1/2*x1^2";
    form[6] = "x1";
    EXPECT_EQ(Fit(form), 0);
    ASSERT_TRUE(Computed());
    // Each quotes the expression and how the fixed order reads it.
    const std::string note = "Hinweis: ZOR rechnet * vor / und + vor -.\r";
    EXPECT_EQ(
        ui.messages,
        (std::vector<RecordedMessage>{
            {MessageKind::Information, note + "Funktionswert: X2/2*X1 bedeutet X2/(2*X1)"},
            {MessageKind::Information, note + "Ausdruck von a2: 1/2*X1^2 bedeutet 1/(2*X1^2)"}}));
    const FitResult noted = state.fit.fitResult;

    // The same fit written as the language reads it: the same coefficients, no note.
    ui.messages.clear();
    EXPECT_EQ(Fit(Form({"X2/(2*X1)", "1", "1/(2*X1^2)", "X1"})), 0);
    ASSERT_TRUE(Computed());
    EXPECT_TRUE(ui.messages.empty());
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(state.fit.fitResult.coefficients[std::size_t(i)],
                  noted.coefficients[std::size_t(i)])
            << i;

    // A form that fails its check shows its errors only.
    ui.messages.clear();
    EXPECT_EQ(Fit(Form({"1/2*X2", "1", "foo"})), 0);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"FOO ist nicht auswertbar",
                                                    "Syntax Fehler:   2 te Koeffizient"}));
}

TEST_F(FitTest, BadFunctionValueShowsTwoMessages) {
    SetData(state.data.dataTable, Rows(4));
    EXPECT_EQ(Fit(Form({"x2+bar", "1"})), 0);
    EXPECT_TRUE(state.fit.fitAbandoned);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"BAR ist nicht auswertbar",
                                                    "Syntax Fehler: Funktionswert"}));
}

TEST_F(FitTest, ProgressLines) {
    SetData(state.data.dataTable, Rows(3));
    EXPECT_EQ(Fit(Form({"X2", "1", "X1"})), 0);
    EXPECT_EQ(ui.progressRedraws, 1);
    // A step for each term over all records, then the three of the solution.
    EXPECT_EQ(ui.progressUpdates, 2 + 3);
    const ProgressLines& p = ui.lastProgress;
    EXPECT_EQ(p[1], "   Berechnung der Koeffizienten:");
    EXPECT_EQ(p[2], "");
    EXPECT_EQ(Cp437ToUtf8(p[3]), " Gleichungssystem lösen     ");
    EXPECT_EQ(p[4], "");
    EXPECT_EQ(p[5], std::string(28, ' '));
    EXPECT_EQ(p[6], std::string(17, ' '));
    EXPECT_EQ(p[7], "      Fehler...  ");
    // The lines of the evaluation phase, seen after a failure in it.
    RecordingUi failing;
    SetData(state.data.dataTable, ZeroAtSeven());
    state.form.workingForm = Form({"X2", "1", "LN(X1)"});
    ComputeFit(state.fitContext(failing));
    EXPECT_EQ(failing.lastProgress[3], " Gleichungssystem aufstellen");
    EXPECT_EQ(failing.lastProgress[5], "      Datensatz   :    7");
    EXPECT_EQ(failing.lastProgress[6], "      Variable    :    2");
    EXPECT_EQ(failing.lastProgress[7], std::string(17, ' '));
}

// Where no step would reach the screen, the steps are neither written nor shown; a failed one
// still is, as its messages stand over the window.
TEST_F(FitTest, ProgressStepsOnlyWhereTheyAreSeen) {
    struct Unseen : RecordingUi {
        bool progressDue() override { return false; }
    };
    Unseen unseen;
    SetData(state.data.dataTable, Rows(3));
    state.form.workingForm = Form({"X2", "1", "X1"});
    ComputeFit(state.fitContext(unseen));
    EXPECT_TRUE(Computed());
    EXPECT_EQ(unseen.progressRedraws, 1);
    EXPECT_EQ(unseen.progressUpdates, 3);
    Unseen failing;
    SetData(state.data.dataTable, ZeroAtSeven());
    state.form.workingForm = Form({"X2", "1", "LN(X1)"});
    ComputeFit(state.fitContext(failing));
    // The single update is the one for the failed step, written although progress is not due, so
    // the window shows the record and variable the messages refer to.
    EXPECT_EQ(failing.progressUpdates, 1);
    EXPECT_EQ(failing.lastProgress[5], "      Datensatz   :    7");
    EXPECT_EQ(failing.lastProgress[6], "      Variable    :    2");
}

// A failing function value names its record in the window before its messages, not the step
// of an earlier computation.
TEST_F(FitTest, FailingFunctionValueShowsItsRecordBeforeTheMessages) {
    struct Unseen : RecordingUi {
        bool progressDue() override { return false; }
        void showProgress(const ProgressLines& lines, bool redraw) override {
            RecordingUi::showProgress(lines, redraw);
            if (!redraw) messagesBeforeUpdate = messages.size();
        }
        std::size_t messagesBeforeUpdate = 99;
    };
    Unseen ui;
    SetData(state.data.dataTable, ZeroAtSeven());
    state.form.workingForm = Form({"X2", "1", "LN(X1)"});
    ComputeFit(state.fitContext(ui)); // leaves record 7, term 2 in the lines
    ui.messages.clear();
    SetData(state.data.dataTable, MinusOneAtTwelve());
    state.form.workingForm = Form({"LN(X2)", "1", "X1"});
    ComputeFit(state.fitContext(ui));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messagesBeforeUpdate, 0u);
    EXPECT_EQ(ui.lastProgress[5], "      Datensatz   :   12");
    EXPECT_EQ(ui.lastProgress[6], "      Variable    :    2");
}

// Design values of m records: t[d][f], y[d].
struct Design {
    std::vector<std::array<Real, MaxTerms>> t;
    std::vector<Real> y;
};

// Reference of the set-up exactly as the loops are written: every product checked, both
// triangles, each sum over the records.
bool ReferenceSetUp(NormalMatrix& N, const Design& design, int n) {
    const std::size_t m = design.y.size();
    for (int p = 1; p <= n; ++p) {
        for (int r = 1; r <= n + 1; ++r) {
            N[p][r] = 0;
            for (std::size_t d = 0; d < m; ++d) {
                EvalError e = 0;
                const Real x = r <= n ? design.t[d][std::size_t(r - 1)] : design.y[d];
                N[p][r] = N[p][r] + CheckedMultiply(x, design.t[d][std::size_t(p - 1)], e);
                if (e) return false;
            }
        }
    }
    return true;
}

// Compares the 10 bytes that hold an extended-precision value; the rest of its storage is padding
// with no defined content. Unlike ==, this tells +0 from -0.
bool SameBits(const NormalMatrix& a, const NormalMatrix& b, int n) {
    for (int p = 1; p <= n; ++p)
        for (int r = 1; r <= n + 1; ++r)
            if (std::memcmp(&a[p][r], &b[p][r], 10) != 0) return false;
    return true;
}

// The sums added record by record, with the range check decided once a record, give the same
// bits and the same error decisions as the full checked loops, for tame values, for values
// near the check's limit and with zeros of both signs.
TEST(NormalEquations, SameValuesAndDecisionsAsTheFullLoops) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    const int scales[] = {0, 2000, 4800, 4900, 5400, 5499, 5501, 6000, 12000};
    int succeeded = 0, failed = 0;
    for (int scale : scales) {
        for (int round = 0; round < 20; ++round) {
            const int m = 30, n = 6;
            Design design;
            for (int d = 1; d <= m; ++d) {
                std::array<Real, MaxTerms>& t = design.t.emplace_back();
                for (int f = 0; f < n; ++f) {
                    Real v = Real(mantissa(random)) *
                             std::exp(Real(scale) * Real(mantissa(random) > 0 ? 1 : -1) *
                                      Real(round % 3 == 0 ? 1 : 0.5));
                    if (random() % 17 == 0) v = (random() % 2) ? Real(0) : -Real(0);
                    // Values at the edges of the once-decided check: a denormal, the
                    // exponent bounds on both sides, an infinity.
                    static const Real edges[] = {
                        std::ldexp(Real(1), -16400), std::ldexp(Real(1), 7000),
                        -std::ldexp(Real(1), 7001),  std::ldexp(Real(1.5), -7000),
                        std::ldexp(Real(1), -7001),  std::numeric_limits<Real>::infinity()};
                    if (scale == 0 && round > 10 && random() % 29 == 0)
                        v = edges[random() % std::size(edges)];
                    t[std::size_t(f)] = v;
                }
                design.y.push_back(Real(mantissa(random)) * 100);
            }
            NormalMatrix expected{}, fast{}, checked{};
            const bool ok = ReferenceSetUp(expected, design, n);
            ++(ok ? succeeded : failed);
            NormalSums fastSums(n), checkedSums(n);
            for (int d = 0; d < m; ++d) {
                fastSums.add(design.t[std::size_t(d)].data(), design.y[std::size_t(d)]);
                checkedSums.addChecked(design.t[std::size_t(d)].data(), design.y[std::size_t(d)]);
            }
            EXPECT_EQ(fastSums.rangeError(), !ok) << scale;
            EXPECT_EQ(checkedSums.rangeError(), !ok) << scale;
            if (ok) {
                fastSums.store(fast);
                checkedSums.store(checked);
                EXPECT_TRUE(SameBits(expected, fast, n)) << scale;
                EXPECT_TRUE(SameBits(expected, checked, n)) << scale;
            }
        }
    }
    // Both outcomes occur, so both decisions were compared.
    EXPECT_GT(succeeded, 20);
    EXPECT_GT(failed, 20);
}

// Records that cannot be read twice: the coefficients are those of the two-pass fit bit for
// bit; the residual statistics from the compensated sums keep fewer digits the closer the fit
// gets, as SSE = Σy² - 2a'X'y + a'X'Xa cancels however exactly its sums are formed. The digits
// that agree with the second pass are recorded (--gtest_output=json shows them): 14 with a
// scatter of 1, 9 with 1e-3, 3 with 1e-6 on values near 100 — which is why zorfit reads a
// regular file a second time and keeps a stream's copy instead of using these sums.
// Any change of a value's bits, in any record and column, or of the counts changes the
// fingerprint; the same data give the same.
TEST(DataFingerprint, EveryBitOfTheValuesCounts) {
    DataTable table;
    table.Reset(7);
    for (int d = 1; d <= 9; ++d) {
        table.TakeRecordSlot(d);
        for (int v = 1; v <= 7; ++v)
            table.setValue(d, v, Real(d * 10 + v) / 3);
    }
    table.recordCount = 9;
    table.variableCount = 7;
    table.dataValid = true;
    const std::uint64_t original = DataFingerprint(table);
    EXPECT_EQ(DataFingerprint(table), original);
    for (int d = 1; d <= 9; ++d)
        for (int v = 1; v <= 7; ++v) {
            const Real x = table.value(d, v);
            for (const Real changed : {-x, std::nextafter(x, Real(0)), 2 * x}) {
                table.setValue(d, v, changed);
                EXPECT_NE(DataFingerprint(table), original) << d << " " << v;
            }
            table.setValue(d, v, x);
        }
    EXPECT_EQ(DataFingerprint(table), original);
    table.recordCount = 8;
    EXPECT_NE(DataFingerprint(table), original);
}

TEST(StreamingFit, OnePassAgainstTheSecondPass) {
    const auto agreeing = [](Real a, Real b) {
        if (a == b) return Real(19);
        return std::min(Real(19), -std::log10(std::fabs(a - b) / std::fabs(b)));
    };
    struct Case {
        double scatter;
        Real minimumDigits;
    } cases[] = {{1, 13}, {1e-3, 8}, {1e-6, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scatter);
        ProgramState state;
        std::vector<std::vector<Real>> rows;
        for (int i = 0; i < 500; ++i) {
            const Real x = Real(i) / 50;
            rows.push_back({x, 1 + 2 * x + 3 * x * x + Real(c.scatter) * std::sin(Real(i) * 7.1L)});
        }
        state.data.dataTable.maxRecords = 0;
        SetData(state.data.dataTable, rows);
        RecordingUi ui;
        state.form.workingForm = Form({"X2", "1", "X1", "X1^2"});
        ASSERT_EQ(ComputeFit(state.fitContext(ui)), 0);
        ASSERT_TRUE(state.fit.fitResult.computed);
        const FitResult twoPass = state.fit.fitResult;

        StreamingFit stream(state.fitContext(ui), true);
        for (int d = 1; d <= 500; ++d)
            stream.add(state.data.dataTable.row(d), 2, d, d);
        ASSERT_EQ(stream.finishOnePass(500, ui), 0);
        const FitResult& onePass = state.fit.fitResult;
        ASSERT_TRUE(onePass.computed);
        for (int f = 1; f <= 3; ++f)
            EXPECT_EQ(std::memcmp(&onePass.coefficients[std::size_t(f)],
                                  &twoPass.coefficients[std::size_t(f)], 10),
                      0)
                << f;
        const Real sse = agreeing(onePass.sumSquaredErrors, twoPass.sumSquaredErrors);
        const Real sst = agreeing(onePass.valueSquaresAboutMean, twoPass.valueSquaresAboutMean);
        ::testing::Test::RecordProperty("scatter " + std::to_string(c.scatter) + " SSE digits",
                                        std::to_string(double(sse)));
        EXPECT_GE(sse, c.minimumDigits);
        EXPECT_GE(sst, 15);
        EXPECT_GE(agreeing(onePass.variance, twoPass.variance), c.minimumDigits);
        // The sum of the residuals is a difference of two sums near each other: its size is
        // what the two passes share, not its digits.
        EXPECT_LT(std::fabs(onePass.sumErrors - twoPass.sumErrors), 1e-12L * twoPass.valueSquares);
    }
}

TEST(Solver, OneCoefficient) {
    NormalMatrix N{};
    N[1][1] = 4;
    N[1][2] = 10;
    std::array<Real, MaxTerms + 1> a{};
    RecordingUi ui;
    bool abandoned = false;
    EXPECT_TRUE(SolveNormalEquations(N, 1, a, ui, abandoned));
    EXPECT_EQ(a[1], Real(2.5));
    // With a single coefficient a zero element leads to the range message, not to the one for no
    // solution.
    N[1][1] = 0;
    EXPECT_FALSE(SolveNormalEquations(N, 1, a, ui, abandoned));
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{SolveRange});
}

TEST(Solver, ColumnExchangesAreUndone) {
    // The largest element stands in column 3, so the columns are exchanged; the solution is
    // x = (1, 2, 3) with the coefficients in their own places.
    NormalMatrix N{};
    // The 9 in row 3, column 3 is the first pivot, so rows and columns both move. The right-hand
    // sides come to 7, 13 and 28.
    const Real M[3][3] = {{2, 1, 1}, {1, 3, 2}, {1, 0, 9}};
    const Real x[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            N[i + 1][j + 1] = M[i][j];
        N[i + 1][4] = M[i][0] * x[0] + M[i][1] * x[1] + M[i][2] * x[2];
    }
    std::array<Real, MaxTerms + 1> a{};
    RecordingUi ui;
    bool abandoned = false;
    ASSERT_TRUE(SolveNormalEquations(N, 3, a, ui, abandoned));
    EXPECT_NEAR(double(a[1]), 1.0, 1e-15);
    EXPECT_NEAR(double(a[2]), 2.0, 1e-15);
    EXPECT_NEAR(double(a[3]), 3.0, 1e-15);
}

TEST(Solver, OnlyAnExactZeroIsNoSolution) {
    // Nearly singular but not exactly: solved with extended precision.
    NormalMatrix N{};
    N[1][1] = 1;
    N[1][2] = 1;
    N[2][1] = 1;
    // Real has enough mantissa bits to keep 1 + 2^-60 apart from 1. In a double the sum would
    // round to 1 and the matrix would be singular.
    N[2][2] = 1 + std::ldexp(Real(1), -60);
    N[1][3] = 2;
    N[2][3] = 2 + std::ldexp(Real(1), -60);
    std::array<Real, MaxTerms + 1> a{};
    RecordingUi ui;
    bool abandoned = false;
    EXPECT_TRUE(SolveNormalEquations(N, 2, a, ui, abandoned));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_NEAR(double(a[1]), 1.0, 1e-9);
    EXPECT_NEAR(double(a[2]), 1.0, 1e-9);
    // The last pivot exactly 0 after elimination.
    NormalMatrix S{};
    // Row 2 is twice row 1. Scaled by the pivot 4 the rest is 0.5*0.5 - 0.25 = 0 on both sides,
    // the 0 = 0 case, which is reported as no solution although the equations agree.
    S[1][1] = 1;
    S[1][2] = 2;
    S[2][1] = 2;
    S[2][2] = 4;
    S[1][3] = 1;
    S[2][3] = 2;
    EXPECT_FALSE(SolveNormalEquations(S, 2, a, ui, abandoned));
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{NoSolution});
}

// The elimination written out step by step as it is meant: complete pivoting where the first
// element of largest magnitude wins, every remaining row divided by the pivot, the negated
// update, back substitution from the last row. False for no solution or a range error.
bool ReferenceSolve(NormalMatrix& N, int n, std::array<Real, MaxTerms + 1>& a) {
    EvalError e = 0;
    int perm[MaxTerms + 1];
    for (int i = 1; i <= n; ++i)
        perm[i] = i;
    for (int k = 1; k <= n - 1; ++k) {
        Real max = 0;
        int pr = 0, pc = 0;
        for (int i = k; i <= n; ++i)
            for (int j = k; j <= n; ++j)
                if (std::fabs(N[i][j]) > std::fabs(max)) {
                    max = N[i][j];
                    pr = i;
                    pc = j;
                }
        if (max == 0) return false;
        const Real pivot = max;
        if (pr != k)
            for (int j = 1; j <= n + 1; ++j)
                std::swap(N[k][j], N[pr][j]);
        if (pc != k) {
            std::swap(perm[k], perm[pc]);
            for (int i = 1; i <= n; ++i)
                std::swap(N[i][k], N[i][pc]);
        }
        for (int i = k; i <= n; ++i)
            for (int j = k; j <= n + 1; ++j) {
                N[i][j] = CheckedDivide(N[i][j], pivot, e);
                if (e) return false;
            }
        for (int i = k + 1; i <= n; ++i) {
            const Real u = N[i][k], w = N[k][k];
            for (int j = 1; j <= n + 1; ++j) {
                const Real left = CheckedMultiply(N[k][j], u, e);
                if (e) return false;
                const Real right = CheckedMultiply(N[i][j], w, e);
                if (e) return false;
                N[i][j] = left - right;
            }
        }
    }
    if (N[n][n] == 0) return false;
    // Each operation of the back substitution checked; the first error fails it.
    bool failed = false;
    const auto mul = [&](Real x, Real y) {
        const Real r = CheckedMultiply(x, y, e);
        failed = failed || e != 0;
        return r;
    };
    const auto div = [&](Real x, Real y) {
        const Real r = CheckedDivide(x, y, e);
        failed = failed || e != 0;
        return r;
    };
    Real x[MaxTerms + 1];
    x[n] = div(N[n][n + 1], N[n][n]);
    const Real last = mul(x[n], N[n - 1][n]);
    x[n - 1] = div(N[n - 1][n + 1] - last, N[n - 1][n - 1]);
    for (int i = n - 2; i >= 1; --i) {
        Real s = 0;
        for (int j = i + 1; j <= n - 1; ++j)
            s = s + mul(N[i][j], x[j]);
        x[i] = div((N[i][n + 1] - s) - mul(x[n], N[i][n]), N[i][i]);
    }
    if (failed) return false;
    for (int i = 1; i <= n; ++i)
        a[std::size_t(perm[i])] = x[i];
    return true;
}

// Bit for bit the same matrix afterwards, the same coefficients and the same decisions as the
// written-out elimination: with many ties of equal magnitude (small integers of both signs), so
// the choice among equal pivots, the scaling of all rows and the negated update all show; with
// zeros of both signs in wide systems; and with values spread over the whole range, denormals
// among them, where the steps must check their operations and some leave the range.
TEST(Solver, SameBitsAsTheWrittenOutElimination) {
    enum class Values { Ties, ThirdsOfTies, Zeros, Spread, Extremes, Denormals };
    struct Case {
        Values values;
        int largest; // terms
        int atLeastSolved, atLeastFailed;
    };
    const Case cases[] = {{Values::Ties, 7, 100, 1},         {Values::ThirdsOfTies, 7, 100, 1},
                          {Values::Zeros, MaxTerms, 100, 1}, {Values::Spread, 12, 100, 1},
                          {Values::Extremes, 6, 10, 100},    {Values::Denormals, 6, 50, 50}};
    std::mt19937_64 random(11);
    for (const Case& c : cases) {
        int solved = 0, failed = 0;
        const auto value = [&]() -> Real {
            const Real tie = Real(int(random() % 7) - 3);
            switch (c.values) {
            case Values::Ties:
                return tie;
            case Values::ThirdsOfTies:
                return tie / 3;
            case Values::Zeros:
                return random() % 3 == 0 ? (random() % 2 ? Real(0) : -Real(0))
                                         : Real(std::int64_t(random() % 2001) - 1000) / 7;
            case Values::Spread:
                return std::ldexp(tie + Real(0.5), int(random() % 8001) - 4000);
            case Values::Extremes:
                return std::ldexp(tie + Real(0.5), int(random() % 20001) - 10000);
            case Values::Denormals:
                return random() % 16 == 0 ? std::ldexp(tie, -16400) : tie / 3;
            }
            return 0;
        };
        for (int round = 0; round < 300; ++round) {
            const int n = 2 + int(random() % std::uint64_t(c.largest - 1));
            NormalMatrix N{};
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n + 1; ++j)
                    N[i][j] = value();
            NormalMatrix expected = N;
            std::array<Real, MaxTerms + 1> a{}, reference{};
            RecordingUi ui;
            bool abandoned = false;
            const bool ok = ReferenceSolve(expected, n, reference);
            ASSERT_EQ(SolveNormalEquations(N, n, a, ui, abandoned), ok) << round;
            EXPECT_EQ(abandoned, !ok);
            if (!ok) {
                ++failed;
                continue;
            }
            ++solved;
            EXPECT_TRUE(SameBits(expected, N, n)) << round;
            for (int i = 1; i <= n; ++i)
                EXPECT_EQ(std::memcmp(&a[std::size_t(i)], &reference[std::size_t(i)], 10), 0)
                    << round << " a" << i;
        }
        EXPECT_GE(solved, c.atLeastSolved) << int(c.values);
        EXPECT_GE(failed, c.atLeastFailed) << int(c.values);
    }
}

// Among equal magnitudes the first in row-by-row order is the pivot: here the 2 in row 1,
// column 2, which exchanges the columns and leaves the rows in place.
TEST(Solver, FirstLargestElementIsThePivot) {
    NormalMatrix N{};
    N[1][1] = 1;
    N[1][2] = 2;
    N[2][1] = -2;
    N[2][2] = 1;
    N[1][3] = 5; // x1 + 2 x2 = 5
    N[2][3] = 0; // -2 x1 + x2 = 0
    std::array<Real, MaxTerms + 1> a{};
    RecordingUi ui;
    bool abandoned = false;
    ASSERT_TRUE(SolveNormalEquations(N, 2, a, ui, abandoned));
    // Row 1 scaled by the pivot 2 after the column exchange: (1, 0.5 | 2.5).
    EXPECT_EQ(N[1][1], Real(1));
    // Had the -2 in row 2 been taken, the rows would have moved and the right-hand side here would
    // be 0. With the 2, elimination leaves 1.25 = 1.25 for the exchanged column, so x1 = 1, and
    // then x2 = 2.5 - 0.5 = 2.
    EXPECT_EQ(N[1][2], Real(0.5));
    EXPECT_EQ(N[1][3], Real(2.5));
    EXPECT_EQ(a[1], Real(1));
    EXPECT_EQ(a[2], Real(2));
}

} // namespace
} // namespace zor
