/*
 * Takes one real data set from its files to a finished picture, compares the canvas with a stored
 * image, and then tests the reader of graph files by itself. The picture test hands a single
 * ProgramState through data, form, fit, format dialog and plot; every stage reads what the earlier
 * ones left there, so the order is fixed. The format texts come from a fixture file and enter
 * through a dialog, which puts them under the same checks as typed entries.
 */
#include "data/reader.h"
#include "fit/fit.h"
#include "graph/graph_file.h"
#include "graph/graph_format_edit.h"
#include "graph/plot.h"
#include "results/form_result_files.h"
#include "state/program_state.h"
#include "support/golden.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

const std::string kSource = ZOR_SOURCE_DIR;

// Copies the texts into the format on its first run and confirms; a later run cancels, so a
// refused format makes EditGraphFormat return false instead of opening the dialog for ever. The
// list is indexed without a check and must hold at least GraphFieldCount texts.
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
    // The fit works on the working form, so the entered form has to be copied there before
    // ComputeFit.
    state.form.workingForm = state.form.enteredForm;
    ASSERT_EQ(ComputeFit(state.fitContext(ui)), 0);
    ASSERT_TRUE(state.fit.fitResult.computed);

    std::vector<Text> fields;
    std::string problem;
    ASSERT_TRUE(ReadGraphFile(kSource + "/tests/graph/fixtures/DEMO2.graph", fields, problem))
        << problem;
    FieldsDialog dialog(fields);
    GraphContext ctx = state.graphContext(ui);
    ASSERT_TRUE(EditGraphFormat(ctx, dialog));
    EXPECT_EQ(state.graph.graphFormat.parameterCount, 3);
    // \x84 is the CP437 byte for ä. The literal is split because a hex escape swallows all hex
    // digits that follow it, and the "be" of "ben" would count as such.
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
    // 20 constants, 15 parameter values, 6 range texts and 3 captions make 44 fields.
    ASSERT_EQ(fields.size(), 44u);
    // The leading blank survives: the reader does not trim.
    EXPECT_EQ(fields[0], " Variable");
    EXPECT_EQ(fields[42], "Temperatur in \xF8"
                          "C");
    EXPECT_FALSE(ReadGraphFile(kSource + "/no/such/file", fields, problem));
    EXPECT_FALSE(problem.empty());

    test::TempDir dir;
    auto lines = [](int n, const std::string& end) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "F" + std::to_string(i) + end;
        return text;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"44 LF lines", lines(44, "\n"), true},
        {"44 CR LF lines without a final end",
         [&] {
             std::string t = lines(44, "\r\n");
             // Takes off the last CR LF, so the 44th line ends with the file.
             t.resize(t.size() - 2);
             return t;
         }(),
         true},
        {"empty lines after the 44th", lines(44, "\n") + "\n\n", true},
        {"a 45th line", lines(45, "\n"), false},
        {"43 lines", lines(43, "\n"), false},
        {"empty file", "", false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ReadGraphFile(dir.write("g", k.bytes), fields, problem), k.ok) << k.name;
        if (k.ok) {
            EXPECT_EQ(fields[43], "F43") << k.name;
        }
    }
    // Lines are cut to their field's length; CP437 bytes stay, UTF-8 becomes CP437.
    std::string text;
    for (int i = 0; i < 44; ++i)
        text += (i == 0    ? std::string(30, '7')
                 : i == 41 ? std::string(50, 't')
                 : i == 42 ? std::string("Gr\x94\xE1")
                 : i == 43 ? "Gr\xC3\xB6\xC3\x9F"
                           : "x") +
                "\n";
    ASSERT_TRUE(ReadGraphFile(dir.write("cut", text), fields, problem)) << problem;
    EXPECT_EQ(fields[0], std::string(20, '7'));
    EXPECT_EQ(fields[41], std::string(40, 't'));
    // 0x94 and 0xE1 are ö and ß in CP437. Field 42 was written with these bytes and field 43 with
    // the UTF-8 form of the same letters, and both read back alike.
    EXPECT_EQ(fields[42], "Gr\x94\xE1");
    EXPECT_EQ(fields[43], "Gr\x94\xE1");

    // What code page 437 lacks becomes "?", and the caller learns which characters, once.
    std::string greek = lines(44, "\n");
    // The new text holds a Greek delta twice, a micro sign, a real question mark and a euro sign.
    // Only the micro sign has a CP437 byte, 0xE6. The real "?" must not be reported as unmapped,
    // and the delta must be reported once.
    greek.replace(greek.find("F41"), 3, "\xCE\x94T \xC2\xB5s ? \xCE\x94\xE2\x82\xAC");
    std::string unmapped;
    ASSERT_TRUE(ReadGraphFile(dir.write("greek", greek), fields, problem, &unmapped)) << problem;
    EXPECT_EQ(fields[41], "?T \xE6s ? ??");
    EXPECT_EQ(unmapped, "\xCE\x94\xE2\x82\xAC");
}

} // namespace
} // namespace zor
