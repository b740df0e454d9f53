/*
 * Turns the plot options of a command line into files once a fit has been computed.
 * ExtractPlotOptions sorts the arguments and checks how they combine, and RunPlot relies on those
 * checks: it reads options.file and options.style without testing them again. RunPlot confirms the
 * graph format through a dialog that answers itself, builds one PlotModel and passes it to the
 * report writer, the classic canvas or both. The canvas serves as the PNG file of the classic
 * style and as the source of a printer dump. The first failure ends the run with its exit status,
 * while missing glyphs and fonts only cause a message.
 */
#include "batch/plot_command.h"

#include "batch/batch_commands.h"
#include "common/cp437.h"
#include "graph/graph_file.h"
#include "graph/graph_format_edit.h"
#include "graph/plot.h"
#include "graph/plot_model.h"
#include "graph/printer_output.h"
#include "graph/report_plot.h"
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
    // The pointer is kept, not the texts, so the vector must outlive the dialog. Null means that
    // the format is confirmed as it stands.
    explicit BatchGraphDialog(const std::vector<Text>* fields) : fields_(fields) {}
    Result run(GraphFormat& format) override {
        // The counter lets the first call answer Ok and each later one Cancel, so a caller that
        // asks again after refusing the format comes to an end.
        if (runs_++ > 0) return Result::Cancel;
        // Needs at least GraphFieldCount entries in the vector, in the order of the format's
        // fields.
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
        // A short write counts as a failure, since a dump with bytes missing is of no use.
        return open_ && file_.write(bytes) == bytes.size();
    }
    // Pushes nothing out and only tells whether the file is open; the result is settled by the
    // commit in close.
    bool flush() override { return open_; }
    // Puts the dump in place; false when anything failed.
    bool close() { return open_ && file_.commit(); }
    const sys::FileError& error() const { return file_.error(); }

  private:
    // Must stay declared before open_: members are initialised in the order of declaration, and
    // the constructor sets open_ by opening file_.
    sys::OutputFile file_;
    bool open_;
};

// The problem with a file, named by it unless the problem already names it.
std::string AboutFile(const std::string& path, const std::string& problem) {
    // With the path "a.png", "disk full" becomes "a.png: disk full", while "cannot write a.png"
    // stays as it is.
    return problem.find(path) == std::string::npos ? path + ": " + problem : problem;
}

int Fail(const std::string& problem) {
    std::fprintf(stderr, "zorfit: %s\n", problem.c_str());
    return ExitFailed;
}

// Splits at the first x, so "640x480" gives 640 and 480, and "640x480x2" is refused because
// "480x2" is not a number. The size is assigned only when both halves are good.
bool ParseSize(std::string_view text, std::optional<std::pair<int, int>>& size) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    const auto number = [](std::string_view digits, int& out) {
        // At most five digits keep the sum within int (99999 at the most) before the range is
        // checked. Leading zeros count as digits: "00640" is 640, "000640" is refused.
        if (digits.empty() || digits.size() > 5) return false;
        out = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        return out >= 1 && out <= kMaxPlotSize;
    };
    if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
    size = std::pair{w, h};
    return true;
}

// The report plot into its file; a missing font or glyph is told once and is no failure.
int WriteReport(const PlotModel& model, StderrUi& ui, const PlotOptions& options) {
    // The option holds a file only if PlotFileFormat knew its ending, so there is a format to take
    // here.
    const gfx::SurfaceFormat format = *PlotFileFormat(*options.file);
    // Both defaults have the proportions 4:3; the smaller one is for the vector formats.
    const auto [width, height] = options.size.value_or(
        format == gfx::SurfaceFormat::Png ? std::pair{1280, 960} : std::pair{480, 360});
    // Asked first, so that a missing backend ends the run before a font is looked up or a file is
    // written.
    if (const std::string problem = gfx::ReportBackendProblem(); !problem.empty())
        return Fail("the report style needs Cairo: " + problem);
    const gfx::FontMetrics& font = gfx::FontMetrics::Shared();
    if (font.fellBack())
        std::fprintf(stderr, "zorfit: the font DejaVu Sans was not found; %s is used instead\n",
                     font.family().c_str());
    const ReportFileResult written =
        WriteReportPlot(model, format, width, height, {options.residuals}, *options.file);
    // Told before the outcome is looked at, so the message also appears when the writing itself
    // failed.
    if (!written.missingGlyphs.empty())
        std::fprintf(stderr, "zorfit: the font %s has no glyph for: %s\n", font.family().c_str(),
                     written.missingGlyphs.c_str());
    switch (written.kind) {
    case ReportFileResult::Kind::Written:
        return ExitOk;
    case ReportFileResult::Kind::Overflow:
        ui.error(kPlotOverflow);
        return ExitFailed;
    case ReportFileResult::Kind::Encode:
        return Fail(AboutFile(*options.file, written.encodeError));
    case ReportFileResult::Kind::File:
        return Fail(AboutFile(*options.file, written.file.describe()));
    }
    return ExitFailed;
}

} // namespace

// Arguments that are not plot options keep their order in rest. An option given twice takes its
// last value. After a false return, options and rest may be partly filled and are not to be used.
bool ExtractPlotOptions(std::span<const std::string_view> args, PlotOptions& options,
                        std::vector<std::string_view>& rest, std::string& problem) {
    bool anyPlotOption = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The "--" is passed on as well: "--plot a.png -- --size" leaves "--" and "--size" in
        // rest, and --size is then no option.
        if (arg == "--") {
            // The end of the options: the rest are files, for the fit's options to take.
            rest.insert(rest.end(), args.begin() + std::ptrdiff_t(i), args.end());
            break;
        }
        if (arg == "--plot-residuals") {
            options.residuals = true;
            anyPlotOption = true;
            continue;
        }
        if (arg != "--plot" && arg != "--graph" && arg != "--mode" && arg != "--printer" &&
            arg != "--printer-out" && arg != "--style" && arg != "--size") {
            rest.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) {
            problem = std::string(arg) + " needs a value";
            return false;
        }
        // The next argument is the value whatever it looks like, even if it begins with a dash;
        // the step of i keeps it from being read as an option of its own.
        const std::string_view value = args[++i];
        if (arg == "--plot") {
            if (!PlotFileFormat(value)) {
                problem = "--plot writes .png, .svg or .pdf files, not " + std::string(value);
                return false;
            }
            options.file = std::string(value);
            continue;
        }
        // Not reached for --plot, which can stand alone; the flag marks the options that depend on
        // it.
        anyPlotOption = true;
        if (arg == "--style") {
            if (value == "classic")
                options.style = PlotStyle::Classic;
            else if (value == "report")
                options.style = PlotStyle::Report;
            else {
                problem = "--style is classic or report";
                return false;
            }
        } else if (arg == "--size") {
            if (!ParseSize(value, options.size)) {
                problem = "--size is WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxPlotSize);
                return false;
            }
        } else if (arg == "--graph") {
            options.graphFile = std::string(value);
        } else if (arg == "--mode") {
            // Exactly one character from 0 to 4, which makes the subtraction below the whole
            // conversion.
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
    // Checked after the loop, so the options may come in any order: "--size 640x480 --plot a.svg"
    // is accepted.
    if (anyPlotOption && !options.file) {
        problem = "--graph, --mode, --printer, --style, --size and --plot-residuals need --plot";
        return false;
    }
    if (options.file) {
        const bool png = PlotFileFormat(*options.file) == gfx::SurfaceFormat::Png;
        // The default must be settled before the two checks below. For a PNG file with --size but
        // no --style it is classic, and the options are therefore refused.
        if (!options.style) options.style = png ? PlotStyle::Classic : PlotStyle::Report;
        if (*options.style == PlotStyle::Classic && !png) {
            problem = "--style classic writes PNG files only";
            return false;
        }
        if (*options.style == PlotStyle::Classic && (options.size || options.residuals)) {
            problem = "--size and --plot-residuals need --style report";
            return false;
        }
    }
    // A printer of 0 means that --printer was not given; one option without the other is an error
    // either way round.
    if ((options.printer != 0) != options.printerOut.has_value()) {
        problem = "--printer and --printer-out go together";
        return false;
    }
    return true;
}

// Returns ExitUsage for a graph file that cannot be read and ExitFailed for later failures. The
// options must have passed ExtractPlotOptions.
int RunPlot(ProgramState& state, StderrUi& ui, const PlotOptions& options) {
    std::vector<Text> fields;
    if (options.graphFile) {
        std::string problem, unmapped;
        if (!ReadGraphFile(*options.graphFile, fields, problem, &unmapped)) {
            std::fprintf(stderr, "zorfit: %s\n", AboutFile(*options.graphFile, problem).c_str());
            return ExitUsage;
        }
        // Only a warning: the plot is still drawn, with the replaced characters in its texts.
        if (!unmapped.empty())
            std::fprintf(stderr, "zorfit: %s\n",
                         AboutFile(*options.graphFile,
                                   "the graph format keeps its texts in code page 437, which "
                                   "lacks " +
                                       unmapped + ": drawn as ?")
                             .c_str());
    }
    GraphContext context = state.graphContext(ui);
    // The dialog points into fields, which is why that vector is declared outside the block that
    // fills it.
    BatchGraphDialog dialog(options.graphFile ? &fields : nullptr);
    if (!EditGraphFormat(context, dialog)) return ExitFailed;

    state.graph.plotMode = options.mode;
    state.graph.outputTarget = options.printer;
    // Style report without a printer needs the report plot alone, report with --printer 24 needs
    // both plots, and style classic needs just the classic one.
    const bool report = options.style == PlotStyle::Report;
    // The classic picture is the file itself, or the canvas the printer dump copies.
    const bool classic = !report || options.printer != OutputScreen;
    const PlotModel model = BuildPlotModel(context, {.classic = classic, .report = report});
    if (report) {
        // The report file is finished before the canvas is drawn, so a later failure of the
        // printer dump does not take it away.
        if (const int status = WriteReport(model, ui, options); status != ExitOk) return status;
        if (!classic) return ExitOk;
    }
    gfx::Canvas canvas(gfx::DetectAdapter());
    NoKeyboard keys;
    const PlotOutcome outcome = DrawClassicPlot(model, canvas, keys, context.variables);
    if (outcome.kind != PlotOutcome::Kind::Completed) {
        ShowPlotOutcome(ui, outcome);
        return ExitFailed;
    }
    if (const Text missing = ClassicMissingGlyphs(state.graph.graphFormat);
        !report && !missing.empty())
        std::fprintf(stderr, "zorfit: the classic font has no glyph for: %s\n",
                     Cp437ToUtf8(missing).c_str());
    std::string error;
    // In the report style options.file already holds the report plot; writing the canvas there
    // would replace it.
    if (!report && !gfx::WritePng(canvas, *options.file, &error))
        return Fail(AboutFile(*options.file, error));
    if (options.printer != OutputScreen) {
        DumpFile dump(*options.printerOut);
        if (!dump.isOpen()) return Fail("cannot open " + dump.error().describe());
        // Makes the messages given during printing name the dump file instead of standing without
        // a file.
        ui.setSubject(*options.printerOut);
        const bool printed = PrintCanvas(options.printer, canvas, dump, ui);
        // close stands on the left so that it runs even after a failed print. The write fault is
        // reported only when the printing itself succeeded.
        if (!dump.close() && printed) {
            ui.error(kPrinterWriteFault);
            return ExitFailed;
        }
        ui.setSubject("");
        if (!printed) return ExitFailed;
    }
    // Takes back the printer target set above, so that it does not stay in the caller's state
    // after a successful run.
    state.graph.outputTarget = OutputScreen;
    return ExitOk;
}

} // namespace zor::batch
