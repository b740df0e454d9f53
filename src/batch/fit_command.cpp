// zorfit DATA FORM: reads a data file and a form file and computes the fit as zor does.
#include "batch/batch_commands.h"
#include "batch/data_source.h"
#include "batch/fit_report.h"
#include "batch/plot_command.h"
#include "batch/stderr_ui.h"
#include "common/cp437.h"
#include "common/number_text.h"
#include "data/reader.h"
#include "fit/fit.h"
#include "fit/residuals.h"
#include "fit/statistics.h"
#include "fit/verify.h"
#include "graph/graph_format_edit.h"
#include "results/form_result_files.h"
#include "results/result_text.h"
#include "results/single_value.h"
#include "results/statistics_text.h"
#include "state/program_state.h"

#include <array>
#include <cstdio>
#include <optional>
#include <span>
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
    DataStorage storage = DataStorage::Extended;
    FitSolver solver = FitSolver::NormalEquations;
    bool stats = false;
    bool residuals = false;
    bool verify = false;
    std::optional<std::string> weights; // overrides the form file's weight line
    bool interval = false;
    bool json = false;
    bool csv = false;
    std::string block = "2";
    Answer answer = Answer::No;
    std::optional<std::string> output;
    std::vector<std::vector<SingleInput>> singles; // one point for each --single, in order
    std::vector<std::string> files;
};

// X1=V,X2=V,...: each Xn at most once, each V a text the dialog's input line accepts.
bool ParseSingle(std::string_view list, std::vector<SingleInput>& inputs, std::string& problem) {
    const std::string whole(list);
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
            if (ok && input.variable == n) {
                problem = "--single " + whole + ": X" + std::to_string(n) + " twice";
                return false;
            }
        if (!ok) {
            const bool digits =
                !item.empty() && item.find_first_not_of("0123456789") == std::string_view::npos;
            problem = "--single " + whole + ": " +
                      (digits && !inputs.empty()
                           ? "a comma separates the variables; write a decimal point"
                           : "\"" + std::string(item) + "\" is no Xn=VALUE with n from 1 to 20");
            return false;
        }
        const Text text = Utf8ToCp437(item.substr(equals + 1));
        if (!IsValidNumberInput(text, 1, int(SingleValueInputLength))) {
            problem = "--single " + whole + ": \"" + std::string(item.substr(equals + 1)) +
                      "\" is no number";
            return false;
        }
        inputs.push_back({n, text});
    }
    if (inputs.empty()) {
        problem = "--single needs Xn=VALUE";
        return false;
    }
    return true;
}

bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& problem) {
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            // Whatever follows is a file, also a name that begins with "-".
            options.files.insert(options.files.end(), args.begin() + std::ptrdiff_t(i) + 1,
                                 args.end());
            break;
        }
        const bool takesValue = arg == "--format" || arg == "--block" || arg == "--answer" ||
                                arg == "-o" || arg == "--single" || arg == "--solver" ||
                                arg == "--weights";
        if (!takesValue) {
            if (arg == "--float32-data" || arg == "--stats" || arg == "--interval" ||
                arg == "--json" || arg == "--csv" || arg == "--residuals" || arg == "--verify") {
                if (arg == "--float32-data") options.storage = DataStorage::Single;
                options.residuals = options.residuals || arg == "--residuals";
                options.verify = options.verify || arg == "--verify";
                options.stats = options.stats || arg == "--stats";
                options.interval = options.interval || arg == "--interval";
                options.json = options.json || arg == "--json";
                options.csv = options.csv || arg == "--csv";
                continue;
            }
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
        } else if (arg == "--solver") {
            if (value == "normal")
                options.solver = FitSolver::NormalEquations;
            else if (value == "qr")
                options.solver = FitSolver::Qr;
            else {
                problem = "--solver is normal or qr";
                return false;
            }
        } else if (arg == "-o") {
            options.output = std::string(value);
        } else if (arg == "--weights") {
            const Text text = Utf8ToCp437(value);
            if (text.size() > ExpressionLength) {
                problem = "--weights: the expression is longer than 50 characters";
                return false;
            }
            options.weights = text;
        } else {
            if (!ParseSingle(value, options.singles.emplace_back(), problem)) return false;
        }
        if (arg == "--format" || arg == "--block") formatGiven = true;
    }
    if (options.files.size() != 2) {
        problem = options.files.size() < 2 ? "DATA and FORM needed" : "too many files";
        return false;
    }
    if (options.interval && options.singles.empty()) {
        problem = "--interval needs --single";
        return false;
    }
    if (options.csv && formatGiven) {
        problem = "--csv reads a table: no --format or --block with it";
        return false;
    }
    if (options.files[0] == "-" && options.files[1] == "-") {
        problem = "DATA and FORM cannot both be standard input";
        return false;
    }
    return true;
}

// False when stdout did not take the text (a full disk, a closed pipe): the result is lost.
bool Print(const std::string& utf8, Ui& ui) {
    if (std::fputs(utf8.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
    ui.error(Utf8ToCp437("Fehler beim Schreiben der Datei"));
    return false;
}

bool PrintLines(std::span<const Text> lines, Ui& ui) {
    std::string text;
    for (const Text& line : lines)
        text.append(Cp437ToUtf8(line)).append("\n");
    return Print(text, ui);
}

bool PrintLines(const OutputText& output, int last, Ui& ui) {
    return PrintLines(std::span(output.outputLines).first(std::size_t(last + 1)), ui);
}

// The terms at the variables the single-value computation has set; they evaluated there.
std::array<Real, MaxTerms + 1> TermValuesAt(ProgramState& state) {
    std::array<Real, MaxTerms + 1> t{};
    for (int i = 1; i <= state.form.termCount; ++i) {
        EvalError error = 0;
        t[std::size_t(i)] =
            EvaluateExpression(state.form.workingForm[std::size_t(i)], state.VariableValues, error);
    }
    return t;
}

// Reads the data and the form and computes the fit; ExitOk, or the status to end with.
int Fit(ProgramState& state, FitUi& ui, const Options& options) {
    state.data.dataFormat = options.format;
    state.data.dataTable.storage = options.storage;
    state.fit.solver = options.solver;
    if (options.csv) state.data.dataFormat = DataFormat::Table;
    if (const int status =
            ReadDataAndForm(state, ui, options.files[0], options.files[1], options.csv);
        status != ExitOk)
        return status;

    if (options.weights) state.form.weightText = *options.weights;
    // Confirming the function form dialog with the loaded form.
    state.form.workingForm = state.form.enteredForm;
    const EvalError error = ComputeFit(state.fitContext(ui));
    if (state.fit.fitAbandoned || error != 0) return ExitFailed;
    if (!state.fit.fitResult.computed) {
        ui.error(Utf8ToCp437("Kein Ergebnis berechnet"));
        return ExitFailed;
    }
    return ExitOk;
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
    FitUi ui(options.answer, options.block);
    if (const int status = Fit(state, ui, options); status != ExitOk) return status;

    // As zor shows it once the result window is open; the result itself stands.
    std::vector<Text> warnings;
    if (Text warning = ConditionWarning(state.fit.fitResult); !warning.empty()) {
        ui.message(MessageKind::Warning, warning);
        warnings.push_back(std::move(warning));
    }

    const int variables = SingleValueInputCount(state.data.dataTable);
    for (const std::vector<SingleInput>& point : options.singles)
        for (const SingleInput& input : point)
            if (input.variable > variables)
                return UsageError(FitCommand, "--single: X" + std::to_string(input.variable) +
                                                  " is not a variable of the data");

    const FitResult& result = state.fit.fitResult;
    std::optional<FitStatistics> statistics;
    if (options.stats || options.interval || options.residuals)
        statistics = ComputeFitStatistics(state.data.dataTable, state.form, result);
    std::optional<ResidualTable> residuals;
    if (options.residuals)
        residuals = ComputeResiduals(state.data.dataTable, state.form, result, *statistics);
    std::optional<VerifiedCoefficients> verified;
    if (options.verify)
        verified = VerifyCoefficients(state.data.dataTable, state.form.termCount, result);

    BuildResultText(state.form, result, state.output);
    if (options.output) {
        ui.setSubject(*options.output);
        if (!WriteResultFile(state.form, result, state.output, ui, *options.output))
            return ExitFailed;
        ui.setSubject("");
    } else if (!options.json) {
        if (!PrintLines(state.output, state.output.lastOutputLine - 1, ui)) return ExitFailed;
    }
    if (options.stats && !options.json &&
        !PrintLines(StatisticsText(*statistics, options.solver), ui))
        return ExitFailed;
    if (residuals && !options.json &&
        !PrintLines(ResidualText(*residuals, !result.weights.empty()), ui))
        return ExitFailed;
    if (verified && !options.json && !PrintLines(VerifyText(*verified, state.form.termCount), ui))
        return ExitFailed;

    std::vector<SingleValueReport> singles;
    for (const std::vector<SingleInput>& point : options.singles) {
        // Each point from the first record's values, as the dialog first shows them.
        if (!PrepareSingleValueInputs(state.singleValueContext(ui))) return ExitFailed;
        for (const SingleInput& input : point)
            state.singleValueInputs[std::size_t(input.variable - 1)] = input.text;
        if (!ComputeSingleValueText(state.singleValueContext(ui))) return ExitFailed;
        SingleValueReport& single = singles.emplace_back();
        for (int i = 1; i <= variables; ++i)
            single.inputs.emplace_back(i, state.VariableValues[std::size_t(i - 1)]);
        const std::array<Real, MaxTerms + 1> terms = TermValuesAt(state);
        if (statistics) {
            single.value = IntervalsAt(*statistics, result, terms);
            single.intervals = options.interval;
        } else {
            for (int i = 1; i <= state.form.termCount; ++i)
                single.value.value = single.value.value +
                                     result.coefficients[std::size_t(i)] * terms[std::size_t(i)];
        }
        if (!options.json) {
            if (!PrintLines(state.output, state.output.lastOutputLine, ui)) return ExitFailed;
            if (options.interval && !PrintLines(IntervalText(single.value), ui)) return ExitFailed;
        }
    }
    if (options.json) {
        const JsonReport report{state.form,
                                result,
                                options.solver,
                                state.data.dataTable.recordCount,
                                options.stats ? &*statistics : nullptr,
                                residuals ? &*residuals : nullptr,
                                verified ? &*verified : nullptr,
                                singles,
                                warnings};
        if (!Print(JsonText(report), ui)) return ExitFailed;
    }
    if (plot.png) return RunPlot(state, ui, plot);
    return ExitOk;
}

int RunGraphTemplate(std::span<const std::string_view> args) {
    Options options;
    std::string problem;
    if (!ParseOptions(args, options, problem)) return UsageError(GraphTemplateCommand, problem);
    if (options.output || !options.singles.empty() || options.stats || options.interval ||
        options.json)
        return UsageError(GraphTemplateCommand,
                          "-o, --single, --stats, --interval and --json belong to the fit");
    ProgramState state;
    FitUi ui(options.answer, options.block);
    if (const int status = Fit(state, ui, options); status != ExitOk) return status;
    // The fields as the graph format dialog first shows them after this fit.
    GraphContext context = state.graphContext(ui);
    if (!BuildVariableDefaults(context)) return ExitFailed;
    FillRangeDefaults(context);
    std::vector<Text> fields;
    for (int i = 0; i < GraphFieldCount; ++i)
        fields.push_back(state.graph.graphFormat.field(i));
    return PrintLines(fields, ui) ? ExitOk : ExitFailed;
}

} // namespace

const Command FitCommand = {
    "",
    "zorfit [--format auto|table|lines] [--block N] [--csv] [--answer yes|no] "
    "[--float32-data] [--solver normal|qr] [--weights EXPR] [--stats] [--residuals] [--verify] "
    "[--json] [-o RESULT] "
    "[--single X1=V,X2=V,... ... [--interval]] [--] DATA FORM [--plot OUT.png [--graph GRAPHFILE] "
    "[--mode 0..4] [--printer 9|24|hp --printer-out FILE]]",
    "DATA FORM (the fit)\n"
    "  Reads the data file DATA as zor's read-data command does, loads the function form\n"
    "  file FORM (21 lines: the function value, then terms 1 to 20) and computes the fit as\n"
    "  confirming the function form dialog does. Prints the result text on stdout in UTF-8.\n"
    "  DATA may be - for standard input; DATA and FORM may be pipes (/dev/stdin, <(...), a\n"
    "  FIFO): a stream is read once, however often the reader goes through it. After --\n"
    "  every argument is a file, also one whose name begins with -.\n"
    "  --format auto|table|lines  the data format (default auto: a table, unless a data line\n"
    "                             holds a single value; then the file is read in lines)\n"
    "  --block N                  the block length of the line format (default 2)\n"
    "  --csv                      DATA is a spreadsheet export: cells separated by ;, a tab\n"
    "                             or , (as the first data line shows, tried in that order),\n"
    "                             a decimal comma unless commas separate (1.234,5 is 1234.5),\n"
    "                             quoted cells allowed; a first line of names is skipped and\n"
    "                             reported with the column each names (X1, X2, ... in order);\n"
    "                             a line with an empty cell or a quote not closed is refused\n"
    "                             as a bad line, one with no cell filled is blank. 2.469 is\n"
    "                             2469 among decimal commas, 2.469 without them, refused as\n"
    "                             ambiguous where the file has both commas and points.\n"
    "                             UTF-16 with a byte order mark is decoded. It is then read\n"
    "                             as a table\n"
    "  --answer yes|no            the answer to every question about a bad data line:\n"
    "                             no (default) ignores the line, yes stops the read\n"
    "  --float32-data             keeps each data value rounded to a 32-bit float (about 7\n"
    "                             significant digits), as ZOR stored data before, for\n"
    "                             comparing with results made that way; by default a value\n"
    "                             keeps every digit the 80-bit conversion gives it (about 19)\n"
    "  -o RESULT                  writes the result file RESULT instead (CP437, CR LF), as\n"
    "                             zor saves a result; an existing file is replaced\n"
    "  --solver normal|qr         normal (default): the normal equations by Gaussian\n"
    "                             elimination with complete pivoting, as zor solves them;\n"
    "                             qr: Householder QR of the column-scaled design values, for\n"
    "                             ill-conditioned fits (the same result text)\n"
    "  --stats                    then prints for each coefficient its standard error, t\n"
    "                             value, two-sided p value and 95 % confidence interval\n"
    "                             (Student's t with m - n degrees of freedom), the residual\n"
    "                             standard error, R² and adjusted R² (about the mean with a\n"
    "                             constant term, about 0 without one), F with its p value, the\n"
    "                             condition number and the covariance matrix. The result's own\n"
    "                             \"Standardabweichung\" and \"Varianz\" divide by m - 1, these\n"
    "                             statistics by m - n (m records, n terms)\n"
    "  --weights EXPR             fits with the weight EXPR of each record (1/X3^2, or X4 for a\n"
    "                             column of weights) instead of the form file's W= line:\n"
    "                             the weighted sum of squares is minimised and every\n"
    "                             statistic is the weighted one (R² about the weighted mean);\n"
    "                             a record of weight 0 is left out and counted, a negative,\n"
    "                             infinite or failing weight refuses the fit with its record\n"
    "  --residuals                then prints for each record the measured and the fitted\n"
    "                             value, the residual, the standardised residual, the\n"
    "                             leverage (hat value) and Cook's distance, the largest\n"
    "                             |standardised residual| marked with *\n"
    "  --verify                   then recomputes the fit of the stored term and function\n"
    "                             values in 256-bit arithmetic and prints how many of the 15\n"
    "                             significant digits of each printed coefficient are right\n"
    "  --json                     prints everything as one JSON object on stdout instead of\n"
    "                             the texts: records, terms, value_expression, solver,\n"
    "                             coefficients (term, value; with --stats se, t, p, ci95),\n"
    "                             sum_squared_errors, sum_errors, mean_error,\n"
    "                             standard_deviation, variance; with --stats residual_se, dof,\n"
    "                             r_squared, adjusted_r_squared, f, f_p, condition, covariance;\n"
    "                             with --single a member single (inputs, value; with\n"
    "                             --interval ci95, pi95), an array of them for several\n"
    "                             --single; with weights a member weights (expression,\n"
    "                             zero_weights, records_used); with --residuals residuals\n"
    "                             and largest_standardised_record; with --verify verify\n"
    "                             (bits, solved, lowest_digits, digits, exact); and\n"
    "                             warnings. Numbers carry 21\n"
    "                             significant digits; a value that is not finite is null\n"
    "  --single X1=V,X2=V,...     then computes the fitted function for these values as the\n"
    "                             single-value command does (variables not named keep the\n"
    "                             value of the first data record) and prints its window text;\n"
    "                             given again, for each point in turn. A comma separates the\n"
    "                             variables: write a decimal point\n"
    "  --interval                 with --single: also the 95 % confidence interval of the\n"
    "                             fitted value and the 95 % prediction interval of a new\n"
    "                             observation there\n"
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
    "  Every message zor would show goes to stderr, one line per line of the message, and\n"
    "  one about a file begins with the file's name; a data line the reader rejects or\n"
    "  repairs (cut at 255 characters, other than ASCII, more than 20 values) follows as\n"
    "  \"DATA:LINE: ...\", and an evaluation error names the line its record began on; so\n"
    "  does the warning of a fit whose coefficients keep fewer than 6 trustworthy digits\n"
    "  (\"Warnung: Das Gleichungssystem ist schlecht konditioniert ...\"), which leaves the\n"
    "  exit status 0.\n"
    "  Exit status 0 when a result was computed; 1 when none was (no data, an error in the\n"
    "  form, an evaluation error, no solution, a result that cannot be written), and\n"
    "  with --plot also when the graph format is refused, the plot ends with an error or its\n"
    "  files cannot be written; 2 for bad arguments and files that cannot be read.\n",
    RunFit,
};

const Command GraphTemplateCommand = {
    "--graph-template",
    "zorfit --graph-template [--format auto|table|lines] [--block N] [--csv] [--answer yes|no] "
    "DATA "
    "FORM",
    "--graph-template DATA FORM (a graph file to edit)\n"
    "  Reads and fits as the fit does, then prints the 44 fields of the graph format dialog\n"
    "  as the dialog first shows them for this data and form, one a line in the dialog's\n"
    "  order, in UTF-8: a GRAPHFILE for --graph that a script can change line by line.\n"
    "  Exit status as for the fit; 1 also when no term of the form mentions a variable.\n",
    RunGraphTemplate,
};

} // namespace zor::batch
