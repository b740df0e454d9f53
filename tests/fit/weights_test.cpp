// Weighted fits: what the weights do to the coefficients and the statistics, and every way a
// weight expression or its values can be refused.
#include "fit/fit.h"
#include "fit/residuals.h"
#include "fit/statistics.h"
#include "results/result_text.h"
#include "state/program_state.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zor {
namespace {

using test::Form;
using test::RecordingUi;
using test::SetData;

struct Fixture {
    ProgramState state;
    RecordingUi ui;
    explicit Fixture(const std::vector<std::vector<Real>>& rows) {
        SetData(state.data.dataTable, rows);
    }
    bool fit(const char* weights, FitSolver solver = FitSolver::NormalEquations,
             const FunctionForm& form = Form({"X2", "1", "X1"})) {
        state.fit.solver = solver;
        state.form.enteredForm = state.form.workingForm = form;
        state.form.weightText = weights;
        ui.messages.clear();
        return ComputeFit(state.fitContext(ui)) == 0 && state.fit.fitResult.computed;
    }
    const FitResult& result() const { return state.fit.fitResult; }
};

const std::vector<std::vector<Real>> Rows = {
    {1, 2.1L, 1, 0.5L}, {2, 3.9L, 2, 1},  {3, 6.2L, 0, 2},
    {4, 7.8L, 1, 1},    {5, 10.1L, 3, 0}, {6, 12.2L, 1, 0.7L},
};

// A weight of 1 everywhere is the unweighted fit bit for bit, by either solver, and the same
// weights scaled by 4 change no coefficient and scale the sums of squares.
TEST(WeightedFit, UnitWeightsAreTheUnweightedFit) {
    for (const FitSolver solver : {FitSolver::NormalEquations, FitSolver::Qr}) {
        Fixture plain(Rows), unit(Rows), scaled(Rows), weighted(Rows);
        ASSERT_TRUE(plain.fit("", solver));
        ASSERT_TRUE(unit.fit("1", solver));
        ASSERT_TRUE(weighted.fit("x4", solver));
        ASSERT_TRUE(scaled.fit("4*X4", solver));
        const FitResult &a = plain.result(), &b = unit.result();
        EXPECT_TRUE(a.weights.empty());
        for (int i = 1; i <= 2; ++i)
            EXPECT_EQ(a.coefficients[std::size_t(i)], b.coefficients[std::size_t(i)]);
        EXPECT_EQ(a.sumSquaredErrors, b.sumSquaredErrors);
        EXPECT_EQ(a.standardDeviation, b.standardDeviation);
        const FitStatistics sa =
            ComputeFitStatistics(plain.state.data.dataTable.recordCount, plain.state.form, a);
        const FitStatistics sb =
            ComputeFitStatistics(unit.state.data.dataTable.recordCount, unit.state.form, b);
        EXPECT_EQ(sa.rSquared, sb.rSquared);
        EXPECT_EQ(sa.coefficients[2].standardError, sb.coefficients[2].standardError);

        const FitResult &w = weighted.result(), &w4 = scaled.result();
        EXPECT_EQ(w.weightText, "X4");
        EXPECT_EQ(w.zeroWeights, 1);
        EXPECT_EQ(w.usedRecords, 5);
        EXPECT_NE(w.coefficients[2], a.coefficients[2]);
        for (int i = 1; i <= 2; ++i)
            EXPECT_NEAR(double(w4.coefficients[std::size_t(i)] / w.coefficients[std::size_t(i)]), 1,
                        1e-15);
        EXPECT_NEAR(double(w4.sumSquaredErrors / w.sumSquaredErrors), 4, 1e-14);
        // The weighted R² and the standard errors do not depend on the scale of the weights.
        const FitStatistics s =
            ComputeFitStatistics(weighted.state.data.dataTable.recordCount, weighted.state.form, w);
        const FitStatistics s4 =
            ComputeFitStatistics(scaled.state.data.dataTable.recordCount, scaled.state.form, w4);
        EXPECT_EQ(s.records, 5);
        EXPECT_EQ(s.degreesOfFreedom, 3);
        EXPECT_NEAR(double(s.rSquared), double(s4.rSquared), 1e-15);
        EXPECT_NEAR(double(s.coefficients[1].standardError / s4.coefficients[1].standardError), 1,
                    1e-13);
    }
}

// The record of weight 0 is left out: the fit equals the unweighted one of the others.
TEST(WeightedFit, AZeroWeightDropsTheRecord) {
    std::vector<std::vector<Real>> kept;
    for (const auto& row : Rows)
        if (row[3] != 0) kept.push_back(row);
    Fixture weighted(Rows), without(kept);
    ASSERT_TRUE(weighted.fit("x4 * 1"));
    ASSERT_TRUE(without.fit("X4"));
    for (int i = 1; i <= 2; ++i)
        EXPECT_NEAR(double(weighted.result().coefficients[std::size_t(i)]),
                    double(without.result().coefficients[std::size_t(i)]), 1e-15);
    const FitStatistics s = ComputeFitStatistics(weighted.state.data.dataTable.recordCount,
                                                 weighted.state.form, weighted.result());
    const ResidualTable r =
        ComputeResiduals(weighted.state.data.dataTable, weighted.state.form, weighted.result(), s);
    ASSERT_EQ(r.rows.size(), 6u);
    EXPECT_EQ(r.rows[4].leverage, 0);
    EXPECT_TRUE(std::isnan(r.rows[4].standardised));
    Real leverage = 0;
    for (const ResidualRow& row : r.rows)
        leverage += row.leverage;
    EXPECT_NEAR(double(leverage), 2, 1e-15); // the trace of the hat matrix is n
    // The result text names the weights in one line more.
    OutputText text;
    BuildResultText(weighted.state.form, weighted.result(), text);
    EXPECT_EQ(text.lastOutputLine, 2 + 10);
    EXPECT_EQ(text.outputLines[5],
              "    Gewichte           :  w       =  X4*1  (1 mit w = 0 ausgelassen)");
    EXPECT_EQ(text.outputLines[7].substr(0, 24), "    Fehlerquadrate     :");
}

TEST(WeightedFit, BadWeightsAreRefusedWithTheRecord) {
    struct Case {
        const char* weights;
        std::vector<std::string> messages;
        bool evalError;
    } cases[] = {
        {"X3$2", {"X$ ist nicht auswertbar", "Syntax Fehler: Gewicht"}, false},
        // The language's own syntax errors before any record, whatever the values would do.
        {"1/(X3-1", {"Syntax Error in Klammerebenen", "Syntax Fehler: Gewicht"}, false},
        {"X3**2", {"Zahl konnte nicht interpretiert werden", "Syntax Fehler: Gewicht"}, false},
        {"1/X3", {"Division durch Null", "Zeile:     3 Gewicht"}, true},
        {"X3-2", {"Ungültiges Gewicht (negativ oder nicht endlich)\rZeile:     1 Gewicht"}, false},
        {"0*X1", {"Alle Gewichte sind 0: kein Datensatz bleibt für die Berechnung"}, false},
        {"SQR((X1-3)*(X1-4)*(X1-6)*(X1-1))*X4",
         {"Nur ein Datensatz hat ein Gewicht über 0: zu wenig für die Berechnung"},
         false},
        {"X3*X4", {"Zu viele Koeffizienten angegeben"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weights);
        Fixture f(Rows);
        ASSERT_TRUE(f.fit(""));
        const FunctionForm form = std::string(c.weights) == "X3*X4"
                                      ? Form({"X2", "1", "X1", "X1^2", "X1^3", "X1^4"})
                                      : Form({"X2", "1", "X1"});
        EXPECT_FALSE(f.fit(c.weights, FitSolver::NormalEquations, form));
        EXPECT_EQ(f.state.fit.fitAbandoned, !c.evalError);
        EXPECT_FALSE(f.result().computed);
        const std::vector<std::string> texts = f.ui.texts();
        ASSERT_GE(texts.size(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(texts[texts.size() - c.messages.size() + i], c.messages[i]);
    }
}

// The weight is read in the fixed operator order too, and noted where the school rule differs.
TEST(WeightedFit, TheOperatorOrderNoteNamesTheWeight) {
    Fixture f(Rows);
    ASSERT_TRUE(f.fit("1/2*(x3+1)"));
    EXPECT_EQ(f.ui.texts(), std::vector<std::string>{"Hinweis: ZOR rechnet * vor / und + vor -.\r"
                                                     "Gewicht: 1/2*(X3+1) bedeutet 1/(2*(X3+1))"});
}

} // namespace
} // namespace zor
