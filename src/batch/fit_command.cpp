// zorfit DATA FORM: reads a data file and a form file and computes the fit as zor does.
#include "batch/batch_commands.h"
#include "batch/plot_command.h"
#include "batch/stderr_ui.h"
#include "common/cp437.h"
#include "common/number_text.h"
#include "data/reader.h"
#include "fit/fit.h"
#include "results/form_result_files.h"
#include "results/result_text.h"
#include "results/single_value.h"
#include "state/program_state.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zor::batch {

namespace {

// The answers the options give to the questions a read asks.
class FitUi : public StderrUi {
  public:
    FitUi(Answer answer, std::string blockLength)
        : answer_(answer), blockLength_(std::move(blockLength)) {}
    Answer ask(MessageKind kind, std::string_view text) override {
        message(kind, text);
        return answer_;
    }
    bool askBlockLength(std::string& blockLength) override {
        blockLength = blockLength_;
        return true;
    }

  private:
    Answer answer_;
    std::string blockLength_;
};

struct SingleInput {
    int variable; // 1..20
    Text text;    // CP437, as typed
};

struct Options {
    DataFormat format = DataFormat::Automatic;
    std::string block = "2";
    Answer answer = Answer::No;
    std::optional<std::string> output;
    std::optional<std::vector<SingleInput>> single;
    std::vector<std::string> files;
};

// X1=V,X2=V,...: each Xn at most once, each V a text the dialog's input line accepts.
bool ParseSingle(std::string_view list, std::vector<SingleInput>& inputs, std::string& problem) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto equals = item.find('=');
        int n = 0;
        bool ok = equals != std::string_view::npos && equals >= 2 && equals <= 3 &&
                  (item[0] == 'X' || item[0] == 'x') && item[1] != '0';
        for (std::size_t i = 1; ok && i < equals; ++i) {
            ok = item[i] >= '0' && item[i] <= '9';
            n = n * 10 + (item[i] - '0');
        }
        ok = ok && n >= 1 && n <= MaxValues;
        for (const SingleInput& input : inputs)
            ok = ok && input.variable != n;
        if (!ok) {
            problem = "bad --single entry: " + std::string(item);
            return false;
        }
        const Text text = Utf8ToCp437(item.substr(equals + 1));
        if (!IsValidNumberInput(text, 1, int(SingleValueInputLength))) {
            problem = "bad number in --single: " + std::string(item);
            return false;
        }
        inputs.push_back({n, text});
    }
    if (inputs.empty()) {
        problem = "--single needs at least one Xn=VALUE";
        return false;
    }
    return true;
}

bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& problem) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool takesValue = arg == "--format" || arg == "--block" || arg == "--answer" ||
                                arg == "-o" || arg == "--single";
        if (!takesValue) {
            if (arg.size() > 1 && arg[0] == '-') {
                problem = "unknown option " + std::string(arg);
                return false;
            }
            options.files.emplace_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) {
            problem = std::string(arg) + " needs a value";
            return false;
        }
        const std::string_view value = args[++i];
        if (arg == "--format") {
            if (value == "auto")
                options.format = DataFormat::Automatic;
            else if (value == "table")
                options.format = DataFormat::Table;
            else if (value == "lines")
                options.format = DataFormat::Lines;
            else {
                problem = "--format is auto, table or lines";
                return false;
            }
        } else if (arg == "--block") {
            // What the block-length dialog's input line lets through.
            if (!IsValidIntegerInput(Utf8ToCp437(value), 1, 2)) {
                problem = "--block takes a whole number of at most 2 characters";
                return false;
            }
            options.block = Utf8ToCp437(value);
        } else if (arg == "--answer") {
            if (value == "yes")
                options.answer = Answer::Yes;
            else if (value == "no")
                options.answer = Answer::No;
            else {
                problem = "--answer is yes or no";
                return false;
            }
        } else if (arg == "-o") {
            options.output = std::string(value);
        } else {
            options.single.emplace();
            if (!ParseSingle(value, *options.single, problem)) return false;
        }
    }
    if (options.files.size() != 2) {
        problem = options.files.size() < 2 ? "DATA and FORM needed" : "too many files";
        return false;
    }
    return true;
}

// False when stdout did not take the text (a full disk, a closed pipe): the result is lost.
bool PrintLines(const OutputText& output, int last, Ui& ui) {
    std::string text;
    for (int i = 0; i <= last; ++i)
        text.append(Cp437ToUtf8(output.outputLines[std::size_t(i)])).append("\n");
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
    ui.error(Utf8ToCp437("Fehler beim Schreiben der Datei"));
    return false;
}

int RunFit(std::span<const std::string_view> args) {
    Options options;
    std::string problem;
    PlotOptions plot;
    std::vector<std::string_view> fitArgs;
    if (!ExtractPlotOptions(args, plot, fitArgs, problem) ||
        !ParseOptions(fitArgs, options, problem))
        return UsageError(FitCommand, problem);

    ProgramState state;
    state.data.dataFormat = options.format;
    FitUi ui(options.answer, options.block);
    if (!ReadNamedDataFile(state.data, state.formatEntered, ui, options.files[0])) return ExitUsage;
    if (!LoadFormFile(state.form, ui, options.files[1])) return ExitUsage;

    // Confirming the function form dialog with the loaded form.
    state.form.workingForm = state.form.enteredForm;
    const EvalError error = ComputeFit(state.fitContext(ui));
    if (state.fit.fitAbandoned || error != 0) return ExitFailed;
    if (!state.fit.fitResult.computed) {
        ui.error(Utf8ToCp437("Kein Ergebnis berechnet"));
        return ExitFailed;
    }

    if (options.single) {
        const int v = SingleValueInputCount(state.data.dataTable);
        for (const SingleInput& input : *options.single)
            if (input.variable > v)
                return UsageError(FitCommand, "X" + std::to_string(input.variable) +
                                                  " is not a variable of the data");
    }

    BuildResultText(state.form, state.fit.fitResult, state.output);
    if (options.output) {
        if (!WriteResultFile(state.form, state.fit.fitResult, state.output, ui, *options.output))
            return ExitFailed;
    } else {
        if (!PrintLines(state.output, state.output.lastOutputLine - 1, ui)) return ExitFailed;
    }

    if (options.single) {
        if (!PrepareSingleValueInputs(state.singleValueContext(ui))) return ExitFailed;
        for (const SingleInput& input : *options.single)
            state.singleValueInputs[std::size_t(input.variable - 1)] = input.text;
        if (!ComputeSingleValueText(state.singleValueContext(ui))) return ExitFailed;
        if (!PrintLines(state.output, state.output.lastOutputLine, ui)) return ExitFailed;
    }
    if (plot.png) return RunPlot(state, ui, plot);
    return ExitOk;
}

} // namespace

const Command FitCommand = {
    "",
    "zorfit [--format auto|table|lines] [--block N] [--answer yes|no] [-o RESULT] "
    "[--single X1=V,X2=V,...] DATA FORM [--plot OUT.png [--graph GRAPHFILE] [--mode 0..4] "
    "[--printer 9|24|hp --printer-out FILE]]",
    "DATA FORM (the fit)\n"
    "  Reads the data file DATA as zor's read-data command does, loads the function form\n"
    "  file FORM (21 lines: the function value, then terms 1 to 20) and computes the fit as\n"
    "  confirming the function form dialog does. Prints the result text on stdout in UTF-8.\n"
    "  --format auto|table|lines  the data format (default auto: a table, unless a data line\n"
    "                             holds a single value; then the file is read in lines)\n"
    "  --block N                  the block length of the line format (default 2)\n"
    "  --answer yes|no            the answer to every question about a bad data line:\n"
    "                             no (default) ignores the line, yes stops the read\n"
    "  -o RESULT                  writes the result file RESULT instead (CP437, CR LF), as\n"
    "                             zor saves a result; an existing file is replaced\n"
    "  --single X1=V,X2=V,...     then computes the fitted function for these values as the\n"
    "                             single-value command does (variables not named keep the\n"
    "                             value of the first data record) and prints its window text\n"
    "  --plot OUT.png             then plots the fit as zor's graphics command does and\n"
    "                             writes the 640x480 picture as a PNG file: the graph format\n"
    "                             is built as the graph format dialog first shows it and\n"
    "                             confirmed unchanged\n"
    "  --graph GRAPHFILE          takes the 44 fields of the graph format dialog from\n"
    "                             GRAPHFILE instead, one a line in the dialog's order (the\n"
    "                             constants of X1..X20, the parameter values 1..15, abscissa\n"
    "                             from, to, step, ordinate from, to, step, title, abscissa\n"
    "                             caption, ordinate caption), and checks them as the dialog\n"
    "                             does\n"
    "  --mode 0..4                the plot mode: 0 curve and points (default), 1 curve only,\n"
    "                             2 points only, 3 points connected, 4 curve and connected\n"
    "                             points\n"
    "  --printer 9|24|hp --printer-out FILE\n"
    "                             also writes the screen dump for a 9-needle, a 24-needle or\n"
    "                             an HP laser printer into FILE (replaced), byte for byte\n"
    "  Every message zor would show goes to stderr, one line per line of the message.\n"
    "  Exit status 0 when a result was computed; 1 when none was (no data, an error in the\n"
    "  form, an evaluation error, no solution, a result that cannot be written), and\n"
    "  with --plot also when the graph format is refused, the plot ends with an error or its\n"
    "  files cannot be written; 2 for bad arguments and files that cannot be read.\n",
    RunFit,
};

} // namespace zor::batch
