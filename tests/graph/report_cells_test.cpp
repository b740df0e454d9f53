// The report style in text cells: labels, captions and legend as characters, curves in their
// palette colours, and only the characters a Linux console has in half blocks.
#include "common/cp437.h"
#include "graph/plot_model.h"
#include "graph/report_cells.h"

#include "graph_fixture.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

// Joins the cells of one row as UTF-8. A position found in the result counts bytes, not columns,
// so compare the order of two finds but never read a column from them.
std::string Row(const gfx::CellPicture& p, int y) {
    std::string out;
    for (int x = 0; x < p.columns; ++x)
        AppendUtf8(out, p.at(x, y));
    return out;
}

std::string All(const gfx::CellPicture& p) {
    std::string out;
    for (int y = 0; y < p.rows; ++y)
        out += Row(p, y) + "\n";
    return out;
}

// y = X1 * X2 for X2 = 1 and 2, the points on the lines; X1 from 0 to 10.
class ReportCellsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<std::vector<Real>> rows;
        for (int p = 1; p <= 2; ++p)
            for (int x = 0; x <= 10; ++x)
                rows.push_back({Real(x), Real(p), Real(x * p)});
        // Each record lies exactly on the fit: X1 = 10 with X2 = 2 gives X3 = 20, the largest
        // ordinate value and one of the labels looked for below.
        world.setData(rows);
        world.setFit("X3", {{"X1*X2", 1}});
        test::ScriptedDialog dialog({test::Edit([](GraphFormat& f) {
            f.constantText[0] = "v";
            f.constantText[1] = "p";
            f.parameterText[0] = "1";
            f.parameterText[1] = "2";
            f.parameterText[2] = "%";
            f.title = "Gerade";
        })});
        GraphContext ctx = world.context();
        // A fatal failure here keeps the test body from running, so no test works on an empty
        // model. The model is built only after the dialog has filled the format.
        ASSERT_TRUE(EditGraphFormat(ctx, dialog));
        model = BuildPlotModel(world.context());
    }
    test::GraphWorld world;
    PlotModel model;
};

TEST_F(ReportCellsTest, LabelsAndLegendAreCharactersInBothModes) {
    for (const bool braille : {true, false}) {
        SCOPED_TRACE(braille ? "braille" : "half blocks");
        const gfx::CellPicture p = ReportCells(model, 80, 24, braille);
        ASSERT_EQ(p.columns, 80);
        ASSERT_EQ(p.rows, 24);
        const std::string text = All(p);
        EXPECT_NE(Row(p, 0).find("Gerade"), std::string::npos) << text;
        for (const char* label : {"X2 = 1", "X2 = 2", "X1", "X3", "10", "20"})
            EXPECT_NE(text.find(label), std::string::npos) << label << "\n" << text;
        // The abscissa labels in the row above the caption, left to right.
        const std::string ticks = Row(p, 22);
        // If the label 0 were missing, the first '0' found would be the one in "10", one place
        // after its '1', and the comparison would fail.
        EXPECT_LT(ticks.find('0'), ticks.find("10")) << text;
        bool brailleSeen = false, curveColours[2] = {false, false};
        for (int y = 0; y < p.rows; ++y)
            for (int x = 0; x < p.columns; ++x) {
                const char32_t c = p.at(x, y);
                brailleSeen = brailleSeen || (c >= 0x2800 && c <= 0x28FF);
                if (!braille) {
                    EXPECT_TRUE(c < 0x80 || c == U'\u2580' || c == U'\u2584' || c == U'\u2588')
                        << "not on a console: U+" << std::hex << unsigned(c);
                }
                // SeriesTextColour is asked for 1 and 2, the flags are indexed 0 and 1. One cell
                // in each colour is enough.
                for (int k : {0, 1})
                    curveColours[k] = curveColours[k] || p.colour(x, y) == SeriesTextColour(k + 1);
            }
        EXPECT_EQ(brailleSeen, braille);
        EXPECT_TRUE(curveColours[0] && curveColours[1]);
    }
}

TEST_F(ReportCellsTest, TooSmallOrUnusableRangesGiveAnEmptyPicture) {
    // Each size is small in one direction only, so neither limit can hide behind the other.
    for (const auto& [columns, rows] : {std::pair{10, 24}, std::pair{80, 5}}) {
        const gfx::CellPicture p = ReportCells(model, columns, rows, true);
        EXPECT_EQ(All(p).find_first_not_of(" \n"), std::string::npos);
    }
    // 80 by 24 cells draw a picture in the test above, so a blank one here comes from the ordinate
    // range of zero length.
    model.yTo = model.yFrom;
    EXPECT_EQ(All(ReportCells(model, 80, 24, true)).find_first_not_of(" \n"), std::string::npos);
}

} // namespace
} // namespace zor
