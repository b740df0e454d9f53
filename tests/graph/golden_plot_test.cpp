#include "data/reader.h"
#include "fit/fit.h"
#include "graph/graph_context.h"
#include "graph/graph_file.h"
#include "graph/graph_format_edit.h"
#include "graph/plot.h"
#include "results/files.h"
#include "support/golden.h"
#include "support/recording_ui.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

const std::string kSource = ZOR_SOURCE_DIR;

class FieldsDialog : public GraphFormatDialog {
  public:
    explicit FieldsDialog(std::vector<Text> fields) : fields_(std::move(fields)) {}
    Result run(GraphFormat& f) override {
        if (runs_++ > 0) return Result::Cancel;
        for (int i = 0; i < GraphFieldCount; ++i)
            f.field(i) = fields_[std::size_t(i)];
        return Result::Ok;
    }

  private:
    std::vector<Text> fields_;
    int runs_ = 0;
};

// The package's steel rods: three lengths as the parameter, curves and connected points.
TEST(GoldenPlot, ThermalExpansionSampleWithThreeParameterValues) {
    ProgramState state;
    test::RecordingUi ui;
    ASSERT_TRUE(ReadNamedDataFile(state.data, state.formatEntered, ui, kSource + "/package/DEMO2"));
    ASSERT_TRUE(LoadFormFile(state.form, ui, kSource + "/package/DEMO2.ZOR"));
    state.form.workingForm = state.form.enteredForm;
    ASSERT_EQ(ComputeFit(state.fitContext(ui)), 0);
    ASSERT_TRUE(state.fit.fitResult.computed);

    std::vector<Text> fields;
    std::string problem;
    ASSERT_TRUE(ReadGraphFile(kSource + "/tests/graph/fixtures/DEMO2.graph", fields, problem))
        << problem;
    FieldsDialog dialog(fields);
    GraphContext ctx = GraphContextOf(state, ui);
    ASSERT_TRUE(EditGraphFormat(ctx, dialog));
    EXPECT_EQ(state.graph.graphFormat.parameterCount, 3);
    EXPECT_EQ(state.graph.graphFormat.title, "W\x84rmeausdehnung von Stahlst\x84"
                                             "ben");

    state.graph.plotMode = PlotCurveAndConnectedPoints;
    gfx::Canvas canvas(gfx::DetectAdapter());
    NoKeyboard keys;
    ASSERT_EQ(DrawPlot(ctx, canvas, keys), PlotOutcome{});
    EXPECT_TRUE(test::MatchesGolden(canvas, kSource + "/tests/graph/golden/DEMO2-mode4.png",
                                    std::string(ZOR_BINARY_DIR) + "/golden-diff"));
}

TEST(GraphFile, FieldsAreReadCutAndCounted) {
    std::vector<Text> fields;
    std::string problem;
    ASSERT_TRUE(ReadGraphFile(kSource + "/tests/graph/fixtures/DEMO2.graph", fields, problem));
    ASSERT_EQ(fields.size(), 44u);
    EXPECT_EQ(fields[0], " Variable");
    EXPECT_EQ(fields[42], "Temperatur in \xF8"
                          "C");
    EXPECT_FALSE(ReadGraphFile(kSource + "/no/such/file", fields, problem));
    EXPECT_FALSE(problem.empty());
}

} // namespace
} // namespace zor
