// Any bytes as a zorfit graph file: read the fields, run the checks on the steel-rod data,
// and when the format is confirmed draw the plot, dump it to the laser printer and draw the
// report style as SVG and in text cells.
#include "graph/graph_file.h"
#include "graph/graph_format_edit.h"
#include "graph/plot.h"
#include "graph/plot_model.h"
#include "graph/printer_output.h"
#include "graph/report_cells.h"
#include "graph/report_plot.h"
#include "state/program_state.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace zor;

namespace {

// Answers every question with No and every prompt with a refusal, so no run waits for a user.
class QuietUi : public Ui {
  public:
    void message(MessageKind, std::string_view) override {}
    Answer ask(MessageKind, std::string_view) override { return Answer::No; }
    bool askBlockLength(std::string&) override { return false; }
    std::optional<std::string> askFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

// Plays the user's part in the format dialog: the first run fills in the fields from the file and
// confirms, and later runs cancel. A caller that reopens the dialog after rejecting a field
// therefore comes to an end. It keeps a reference, so the vector must outlive it.
class Fields : public GraphFormatDialog {
  public:
    explicit Fields(const std::vector<Text>& f) : fields_(f) {}
    Result run(GraphFormat& format) override {
        if (runs_++ > 0) return Result::Cancel;
        // Needs GraphFieldCount entries in fields_, which come from a successful ReadGraphFile.
        for (int i = 0; i < GraphFieldCount; ++i)
            format.field(i) = fields_[std::size_t(i)];
        return Result::Ok;
    }

  private:
    const std::vector<Text>& fields_;
    int runs_ = 0;
};

// Reports success for every write, so printing is not cut short by the sink.
class NullSink : public sys::ByteSink {
  public:
    bool write(std::string_view) override { return true; }
    bool flush() override { return true; }
};

// Ticks closer than a pixel apart make a loop of any length; keep the runs short.
bool FewTicks(Real from, Real to, Real step) {
    // A zero, negative or NaN step passes here. With a positive step, 0 to 100 by 0.1 gives 1000
    // ticks and passes, while by 0.05 it gives 2000 and is refused.
    if (!(step > 0)) return true;
    const Real n = (to - from) / step;
    return std::isfinite(n) && n < 2000;
}

} // namespace

// The reader takes a file name: one scratch file per process, removed at exit.
struct ScratchFile {
    std::string path = "/tmp/zor_fuzz_graph_" + std::to_string(::getpid());
    ~ScratchFile() { std::remove(path.c_str()); }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    std::vector<Text> fields;
    std::string problem;
    if (!ReadGraphFile(path, fields, problem)) return 0;

    ProgramState state;
    DataTable& t = state.data.dataTable;
    t.Reset(3);
    for (int r = 1; r <= 18; ++r) {
        t.TakeRecordSlot(r);
        const float x = float(20 * ((r - 1) % 6)), p = float((r - 1) / 6 + 1);
        t.setValue(r, 1, x);
        t.setValue(r, 2, p);
        t.setValue(r, 3, float(0.012 * x * p));
    }
    t.recordCount = 18;
    t.variableCount = 3;
    t.dataValid = true;
    state.form.workingForm[0] = "X3";
    state.form.workingForm[1] = "X1*X2";
    state.form.workingForm[2] = "X1^2*X2";
    state.form.termCount = 2;
    state.fit.fitResult.coefficients[1] = 0.012L;
    state.fit.fitResult.coefficients[2] = 1E-6L;
    state.fit.fitResult.computed = true;

    QuietUi ui;
    GraphContext ctx = state.graphContext(ui);
    Fields dialog(fields);
    const bool confirmed = EditGraphFormat(ctx, dialog);
    if (confirmed != state.formatEntered) std::abort();
    const GraphFormat& f = state.graph.graphFormat;
    if (!confirmed || !FewTicks(f.xFrom, f.xTo, f.xStep) || !FewTicks(f.yFrom, f.yTo, f.yStep))
        return 0;
    for (std::uint16_t mode = 0; mode < 5; mode += 4) {
        state.graph.plotMode = mode;
        // One model for both styles, as a report with a printout draws it.
        const PlotModel model = BuildPlotModel(ctx, {.classic = true, .report = true});
        gfx::Canvas canvas(gfx::AdapterMode::EgaVga);
        NoKeyboard keys;
        DrawClassicPlot(model, canvas, keys, ctx.variables);
        NullSink sink;
        PrintLaser(canvas, sink, ui);
        // The report style of the same format, as SVG (no raster) and in text cells.
        const std::unique_ptr<gfx::Surface> svg = gfx::MakeSvgSurface(320, 240);
        DrawReportPlot(model, *svg, {mode == 4});
        std::string error;
        if (!svg->finish(error)) std::abort();
        ReportCells(model, 60, 20, mode == 0);
    }
    return 0;
}
