#include "batch/plot_command.h"

#include "batch/batch_commands.h"
#include "common/cp437.h"
#include "graph/graph_file.h"
#include "graph/graph_format_edit.h"
#include "graph/plot.h"
#include "graph/printer_output.h"
#include "platform/gfx/png_file.h"
#include "platform/os/atomic_file.h"
#include "platform/sys/printer_port.h"
#include "state/program_state.h"

#include <cstdio>

namespace zor::batch {
namespace {

// Confirms the format once, with the given fields or unchanged; a refused format is then
// cancelled, since nobody is there to correct it.
class BatchGraphDialog final : public GraphFormatDialog {
  public:
    explicit BatchGraphDialog(const std::vector<Text>* fields) : fields_(fields) {}
    Result run(GraphFormat& format) override {
        if (runs_++ > 0) return Result::Cancel;
        if (fields_)
            for (int i = 0; i < GraphFieldCount; ++i)
                format.field(i) = (*fields_)[std::size_t(i)];
        return Result::Ok;
    }

  private:
    const std::vector<Text>* fields_;
    int runs_ = 0;
};

// A printer dump file of its own: replaced whole, not appended to; a device or a pipe is
// written directly.
class DumpFile final : public sys::ByteSink {
  public:
    explicit DumpFile(const std::string& path) : open_(file_.open(path)) {}
    bool isOpen() const { return open_; }
    bool write(std::string_view bytes) override {
        return open_ && file_.write(bytes) == bytes.size();
    }
    bool flush() override { return open_; }
    // Puts the dump in place; false when anything failed.
    bool close() { return open_ && file_.commit(); }
    const sys::FileError& error() const { return file_.error(); }

  private:
    sys::OutputFile file_;
    bool open_;
};

// The problem with a file, named by it unless the problem already names it.
std::string AboutFile(const std::string& path, const std::string& problem) {
    return problem.find(path) == std::string::npos ? path + ": " + problem : problem;
}

int Fail(const std::string& problem) {
    std::fprintf(stderr, "zorfit: %s\n", problem.c_str());
    return ExitFailed;
}

} // namespace

bool ExtractPlotOptions(std::span<const std::string_view> args, PlotOptions& options,
                        std::vector<std::string_view>& rest, std::string& problem) {
    bool anyPlotOption = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            // The end of the options: the rest are files, for the fit's options to take.
            rest.insert(rest.end(), args.begin() + std::ptrdiff_t(i), args.end());
            break;
        }
        if (arg != "--plot" && arg != "--graph" && arg != "--mode" && arg != "--printer" &&
            arg != "--printer-out") {
            rest.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) {
            problem = std::string(arg) + " needs a value";
            return false;
        }
        const std::string_view value = args[++i];
        if (arg == "--plot") {
            options.png = std::string(value);
            continue;
        }
        anyPlotOption = true;
        if (arg == "--graph") {
            options.graphFile = std::string(value);
        } else if (arg == "--mode") {
            if (value.size() != 1 || value[0] < '0' || value[0] > '4') {
                problem = "--mode is 0, 1, 2, 3 or 4";
                return false;
            }
            options.mode = std::uint16_t(value[0] - '0');
        } else if (arg == "--printer") {
            if (value == "9")
                options.printer = OutputNeedle9;
            else if (value == "24")
                options.printer = OutputNeedle24;
            else if (value == "hp")
                options.printer = OutputLaser;
            else {
                problem = "--printer is 9, 24 or hp";
                return false;
            }
        } else {
            options.printerOut = std::string(value);
        }
    }
    if (anyPlotOption && !options.png) {
        problem = "--graph, --mode and --printer need --plot";
        return false;
    }
    if ((options.printer != 0) != options.printerOut.has_value()) {
        problem = "--printer and --printer-out go together";
        return false;
    }
    return true;
}

int RunPlot(ProgramState& state, StderrUi& ui, const PlotOptions& options) {
    std::vector<Text> fields;
    if (options.graphFile) {
        std::string problem;
        if (!ReadGraphFile(*options.graphFile, fields, problem)) {
            std::fprintf(stderr, "zorfit: %s\n", AboutFile(*options.graphFile, problem).c_str());
            return ExitUsage;
        }
    }
    GraphContext context = state.graphContext(ui);
    BatchGraphDialog dialog(options.graphFile ? &fields : nullptr);
    if (!EditGraphFormat(context, dialog)) return ExitFailed;

    state.graph.plotMode = options.mode;
    state.graph.outputTarget = options.printer;
    gfx::Canvas canvas(gfx::DetectAdapter());
    NoKeyboard keys;
    const PlotOutcome outcome = DrawPlot(context, canvas, keys);
    if (outcome.kind != PlotOutcome::Kind::Completed) {
        ShowPlotOutcome(ui, outcome);
        return ExitFailed;
    }
    std::string error;
    if (!gfx::WritePng(canvas, *options.png, &error)) return Fail(AboutFile(*options.png, error));
    if (options.printer != OutputScreen) {
        DumpFile dump(*options.printerOut);
        if (!dump.isOpen()) return Fail("cannot open " + dump.error().describe());
        ui.setSubject(*options.printerOut);
        const bool printed = PrintCanvas(options.printer, canvas, dump, ui);
        if (!dump.close() && printed) {
            ui.error(kPrinterWriteFault);
            return ExitFailed;
        }
        ui.setSubject("");
        if (!printed) return ExitFailed;
    }
    state.graph.outputTarget = OutputScreen;
    return ExitOk;
}

} // namespace zor::batch
