// zorfit DATA FORM: reads a data file and a form file and computes the fit as zor does.
#include "batch/fit_command.h"
#include "batch/batch_commands.h"
#include "batch/data_source.h"
#include "batch/fit_report.h"
#include "batch/plot_command.h"
#include "batch/stderr_ui.h"
#include "common/cp437.h"
#include "common/number_text.h"
#include "common/text.h"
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

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zor::batch {

namespace {

// X1=V,X2=V,...: each Xn at most once, each V a text the dialog's input line accepts.
bool ParseSingle(std::string_view list, std::vector<SingleInput>& inputs, std::string& problem) {
    // The list is cut down item by item below, so the messages quote this copy of the whole
    // argument.
    const std::string whole(list);
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto equals = item.find('=');
        int n = 0;
        // The equals sign at position 2 or 3 leaves room for one or two digits after the X. "X7="
        // and "X12=" pass, while "X=", "X123=" and "X07=" fail, the last for its leading zero.
        bool ok = equals != std::string_view::npos && equals >= 2 && equals <= 3 &&
                  (item[0] == 'X' || item[0] == 'x') && item[1] != '0';
        // Builds the number digit by digit: for "X12" n goes from 1 to 12. The first character
        // that is no digit clears ok and ends the loop, so the n it leaves behind is not used.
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
            // Recognises a decimal comma. "X1=2,5" splits into "X1=2" and "5"; the second item is
            // digits only and follows an accepted variable, so the message speaks of the decimal
            // point instead of a missing Xn.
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
        // The text is kept, not a number, because it is later put into the input line of the
        // single-value computation as if typed there.
        inputs.push_back({n, text});
    }
    if (inputs.empty()) {
        problem = "--single needs Xn=VALUE";
        return false;
    }
    return true;
}

} // namespace

// Goes through the arguments once and then checks which options may stand together, so the order
// of options does not matter. On false, problem holds the message and options may be partly
// filled. Nothing here sets options.batch; the caller has to set it beforehand, as the checks at
// the end depend on it.
bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& problem) {
    bool formatGiven = false;
    // The environment is read before the arguments, so that a --max-records overwrites its value.
    // A bad value in the environment is refused even when the option is given too.
    if (!RecordLimitFromEnvironment(options.maxRecords)) {
        problem = "ZOR_MAX_RECORDS is no whole number from 0";
        return false;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            // Whatever follows is a file, also a name that begins with "-".
            options.files.insert(options.files.end(), args.begin() + std::ptrdiff_t(i) + 1,
                                 args.end());
            break;
        }
        // An option that takes a value has to be listed here as well as handled in the chain
        // below. The last branch of that chain has no test of its own and takes whatever is left
        // as --single.
        const bool takesValue = arg == "--format" || arg == "--block" || arg == "--answer" ||
                                arg == "-o" || arg == "--single" || arg == "--solver" ||
                                arg == "--weights" || arg == "--max-records" || arg == "-j";
        if (!takesValue) {
            if (arg == "--float32-data" || arg == "--stats" || arg == "--interval" ||
                arg == "--json" || arg == "--csv" || arg == "--residuals" || arg == "--verify" ||
                arg == "--skip-empty" || arg == "--csv-out") {
                // Each flag is combined with its earlier value, because every flag option passes
                // through all these lines. With "--stats --json" the second pass would otherwise
                // clear stats again.
                options.skipEmpty = options.skipEmpty || arg == "--skip-empty";
                options.csvOut = options.csvOut || arg == "--csv-out";
                if (arg == "--float32-data") options.storage = DataStorage::Single;
                options.residuals = options.residuals || arg == "--residuals";
                options.verify = options.verify || arg == "--verify";
                options.stats = options.stats || arg == "--stats";
                options.interval = options.interval || arg == "--interval";
                options.json = options.json || arg == "--json";
                options.csv = options.csv || arg == "--csv";
                continue;
            }
            // A lone "-" has size 1 and so falls through to the files, where it means standard
            // input.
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
        // The next argument is taken whatever it looks like, also when it begins with "-", and the
        // loop does not see it again.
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
            // Kept as text in CP437, since FitUi gets it as the answer to the block-length
            // question and not as a number.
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
        } else if (arg == "--max-records") {
            if (!ParseRecordLimit(value, options.maxRecords)) {
                problem = "--max-records takes a whole number from 0 (0: no limit)";
                return false;
            }
        } else if (arg == "-j") {
            int threads = 0;
            // The parser for record limits also lets 0 through, which there means no limit. Here 0
            // is refused, which leaves it free to mean that no -j was given in the check further
            // down.
            if (!ParseRecordLimit(value, threads) || threads < 1 || threads > 1024) {
                problem = "-j takes a number of threads from 1 to 1024";
                return false;
            }
            options.threads = threads;
        } else if (arg == "-o") {
            options.output = std::string(value);
        } else if (arg == "--weights") {
            const Text text = Utf8ToCp437(value);
            // The length is measured after the conversion to CP437, where a character takes one
            // byte, so the limit counts characters and not UTF-8 bytes.
            if (text.size() > ExpressionLength) {
                problem = "--weights: the expression is longer than 50 characters";
                return false;
            }
            options.weights = text;
        } else {
            // Every --single opens a list of its own and so becomes a point of its own. "--single
            // X1=1 --single X1=2" gives two points, while "--single X1=1,X1=2" is refused as
            // naming X1 twice.
            if (!ParseSingle(value, options.singles.emplace_back(), problem)) return false;
        }
        // Remembered apart from the values, since "--format auto" sets the format without leaving
        // a trace that it was given, and --csv has to refuse it too.
        if (arg == "--format" || arg == "--block") formatGiven = true;
    }
    if (options.batch) {
        if (options.files.empty()) {
            problem = "FORM needed";
            return false;
        }
        // A batch may name a form and no data file, but it may not ask for output that belongs to
        // one fit.
        if (options.output || !options.singles.empty() || options.residuals || options.verify) {
            problem = "-o, --single, --residuals and --verify belong to a single fit";
            return false;
        }
    } else if (options.files.size() != 2) {
        problem = options.files.size() < 2 ? "DATA and FORM needed" : "too many files";
        return false;
    } else if (options.threads != 0 || options.csvOut) {
        problem = "-j and --csv-out belong to --batch";
        return false;
    }
    if (options.skipEmpty && !options.csv) {
        problem = "--skip-empty goes with --csv";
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
    // Standard input can be read to its end only once, so it can serve one of the two files. The
    // index is good here because a count other than two was refused above for a single fit.
    if (!options.batch && options.files[0] == "-" && options.files[1] == "-") {
        problem = "DATA and FORM cannot both be standard input";
        return false;
    }
    return true;
}

namespace {

// False when stdout did not take the text (a full disk, a closed pipe): the result is lost.
bool Print(const std::string& utf8, Ui& ui) {
    // The flush brings a write error out here, where it can still change the exit status. Without
    // it a full disk would show only when stdout is closed at the end of the program.
    if (std::fputs(utf8.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
    ui.error(Utf8ToCp437("Fehler beim Schreiben der Datei"));
    return false;
}

bool PrintLines(std::span<const Text> lines, Ui& ui) {
    std::size_t size = 0;
    for (const Text& line : lines)
        size += line.size() + 1;
    std::string text;
    // Some CP437 characters take two or three bytes in UTF-8. An eighth more than the CP437 size
    // usually saves the string from growing; it is only a reserve, so a text with more of them
    // still comes out whole.
    text.reserve(size + size / 8);
    for (const Text& line : lines) {
        AppendCp437AsUtf8(text, line);
        text += '\n';
    }
    return Print(text, ui);
}

bool PrintLines(const OutputText& output, int last, Ui& ui) {
    // last is the index of the last line printed, counted from 0: a last of 9 prints ten lines,
    // and -1 prints none.
    return PrintLines(std::span(output.outputLines).first(std::size_t(last + 1)), ui);
}

// The terms at the variables the single-value computation has set; they evaluated there.
std::array<Real, MaxTerms + 1> TermValuesAt(ProgramState& state) {
    // Element 0 stays zero, as the terms count from 1. The error of each evaluation is dropped,
    // because the same terms have just been computed at the same values.
    std::array<Real, MaxTerms + 1> t{};
    for (int i = 1; i <= state.form.termCount; ++i) {
        EvalError error = 0;
        t[std::size_t(i)] =
            EvaluateExpression(state.form.workingForm[std::size_t(i)], state.VariableValues, error);
    }
    return t;
}

} // namespace

namespace {

// A FitUi whose lines are kept, not shown (with the information messages when asked).
struct QuietUi : FitUi {
    explicit QuietUi(const Options& options, bool information = false)
        : FitUi(options.answer, options.block) {
        // Handed over in the constructor's body, because lines does not exist yet while the base
        // class is being built.
        keepLines(&lines, information);
    }
    std::string lines;
};

// NotApplicable means that no byte of the data has been read, so the caller starts from the
// beginning. InMemory leaves data and form in the state and only the computing to do. Done means
// that status is final, whether the fit succeeded or not.
enum class Streamed { NotApplicable, InMemory, Done };

// 1048576 bytes. A file of exactly this size is already streamed; a pipe or standard input is
// streamed whatever its size, as that is not known beforehand.
constexpr off_t SmallFileBytes = 1 << 20;

// The fit of a regular file read record by record, so that its records need no memory: the
// form is loaded and prepared first, each record evaluated and added to the sums as it is
// read, and the residuals come from a second read of the file. The messages stand where the
// in-memory fit shows them; whatever the sums cannot tell as that fit would (a record that
// fails, a read that starts over in the line format, a column the form names but a line
// lacks) is read again into memory (InMemory: the read's messages are out, the form's not yet).
Streamed StreamFit(ProgramState& state, FitUi& ui, const Options& options, const std::string& data,
                   const std::string& form, int& status) {
    struct stat st;
    const bool known = data != "-" && ::stat(data.c_str(), &st) == 0;
    // A stream (standard input, a pipe) is copied into a file as it comes, and read from it.
    const bool stream = data == "-" || (known && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
    if ((!stream && (!known || !S_ISREG(st.st_mode) || ::access(data.c_str(), R_OK) != 0)) ||
        options.weights)
        return Streamed::NotApplicable;
    // A small file costs less read once into memory than twice record by record.
    if (!stream && st.st_size < SmallFileBytes) return Streamed::NotApplicable;
    PreparedInput dataInput, formInput;
    std::string problem;
    if (!PrepareInput(form, false, formInput, problem)) return Streamed::NotApplicable;
    QuietUi formUi(options, true);
    formUi.setSubject(formInput.name);
    // A weight expression in the form file rules streaming out just as --weights does above. What
    // formUi collects is held back, so that the messages on the form can follow those on the data.
    if (!LoadFormFile(state.form, formUi, formInput.path) || !IsBlank(state.form.weightText))
        return Streamed::NotApplicable;
    state.form.workingForm = state.form.enteredForm;
    QuietUi prepareUi(options, true);
    // The number of records is not known before the read, so the largest int stands in for it.
    // Terms and records are compared after the read instead.
    if (!PrepareForm(state.form, std::numeric_limits<int>::max(), prepareUi))
        return Streamed::NotApplicable;
    // The highest Xn that the form uses. The sink compares it with the columns of the table, as a
    // form that names X5 cannot be evaluated on records of four columns.
    const int highest = HighestFormVariable(state.form);
    // From here the stream is read: every way on reads the copy.
    std::string path = data;
    // Has to live until the function returns: path leads to the copy through its descriptor, and
    // the file is opened for the first read and again for the second.
    TemporaryFile copy;
    if (stream) {
        const int fd = data == "-" ? STDIN_FILENO : ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
        const bool copied = fd >= 0 && copy.copyFrom(fd);
        // Saved at once, because the close below may set errno anew before the message is made.
        const int error = errno;
        if (fd >= 0 && data != "-") ::close(fd);
        if (!copied) {
            // The stream is already partly used up at this point, so there is no going back to the
            // in-memory way: the failure is reported here and ends the run.
            ui.problem(DisplayName(data) + ": " + std::strerror(error));
            status = ExitUsage;
            return Streamed::Done;
        }
        path = copy.path();
    }

    DataTable& table = state.data.dataTable;
    QuietUi evaluationUi(options);
    StreamingFit fit(state.fitContext(evaluationUi));
    bool fallBack = false;
    int starts = 0;
    // Called for each record in place of storing it. Record number 1 coming a second time shows
    // that the reader has started over, and the sums then hold records of the abandoned attempt.
    // Once fallBack is set nothing more is added, but the read goes on to its end, so that its
    // messages come out complete.
    table.recordSink = [&](int r, const Real* values, int line) {
        starts += r == 1 ? 1 : 0;
        fallBack = fallBack || starts > 1 || table.variableCount < highest;
        if (!fallBack) fit.add(values, table.width(), r, line);
        fallBack = fallBack || fit.error() != 0;
    };
    // path is a regular file by now, so this only sets up the written lines for the messages. For
    // a stream it would also name the copy, which is why the user's own name is put back in the
    // next step.
    PrepareInput(path, false, dataInput, problem);
    dataInput.name = DisplayName(data);
    ui.setSubject(dataInput.name);
    ui.setDataFile(dataInput.name, std::move(dataInput.original));
    const bool read = ReadNamedDataFile(state.data, state.formatEntered, ui, path);
    // The sink refers to local variables of this function and must not stay in the table, which
    // outlives them. With it gone, a later read stores its records again.
    table.recordSink = nullptr;
    fit.flush();
    // The flush may still bring out an error that no add has shown, so the error is looked at once
    // more before the sums are trusted with a result.
    fallBack = fallBack || fit.error() != 0;
    HintCsv(state, ui, dataInput);
    ui.setSubject("");
    if (!read) {
        status = ExitUsage;
        return Streamed::Done;
    }
    const auto showFormMessages = [&] { ui.writeLine(formUi.lines); };
    // Too few records for the terms is also left to the in-memory fit, which sees the data as
    // usual and gives its own messages: 3 records for 4 terms end up here.
    if (fallBack || !table.dataValid || state.form.termCount > table.recordCount) {
        // The second read goes through a QuietUi whose lines are dropped, since the first read has
        // already shown the same messages. Only the form's loading messages are written after it.
        QuietUi again(options);
        again.setDataFile(dataInput.name);
        ReadNamedDataFile(state.data, state.formatEntered, again, path);
        showFormMessages();
        return Streamed::InMemory;
    }
    showFormMessages();
    // Written only on the streamed way, where PrepareForm ran above. On the way back to memory
    // these lines are dropped and ComputeFit is left to give its own.
    ui.writeLine(prepareUi.lines);
    const int m = table.recordCount;
    // The residuals need the finished coefficients, so they cannot be formed during the first
    // pass. finish gets a function that goes through the file again and hands it every record in
    // the same order.
    const EvalError error = fit.finish(
        m,
        [&](const RecordVisitor& visit) {
            QuietUi again(options);
            // A table of its own keeps the counts and settings of the first read untouched.
            // Format, block length, storage and record limit are copied, because the second pass
            // must yield the same records with the same values; with another storage, for one, the
            // residuals would belong to differently rounded data.
            DataState second;
            second.dataFormat = state.data.dataFormat;
            second.blockLength = state.data.blockLength;
            second.detectCsv = state.data.detectCsv;
            second.dataTable.storage = table.storage;
            second.dataTable.maxRecords = table.maxRecords;
            second.dataTable.recordSink = [&](int, const Real* values, int) {
                visit(values, second.dataTable.width());
            };
            // Takes the place of state.formatEntered, so that the repeated read leaves the state's
            // flag alone.
            bool entered = false;
            ReadNamedDataFile(second, entered, again, path);
        },
        ui);
    status = state.fit.fitAbandoned || error != 0 ? ExitFailed : ExitOk;
    if (status == ExitOk && !state.fit.fitResult.computed) {
        ui.error(Utf8ToCp437("Kein Ergebnis berechnet"));
        status = ExitFailed;
    }
    return Streamed::Done;
}

} // namespace

// Puts the options into the state, tries the streamed way where it is allowed, and otherwise reads
// data and form into memory and computes there. Returns an exit status; after ExitOk the result is
// in state.fit.fitResult. A caller that needs the records afterwards has to pass stream as false.
int Fit(ProgramState& state, FitUi& ui, const Options& options, const std::string& data,
        const std::string& form, bool stream, const FormState* loaded) {
    state.data.dataFormat = options.format;
    state.data.dataTable.storage = options.storage;
    state.data.dataTable.maxRecords = options.maxRecords;
    state.data.detectCsv = false;
    state.fit.solver = options.solver;
    // ConvertCsv writes the table format, so the format must not be guessed. An export of one
    // column holds a single value in each line, which the automatic choice would take for the line
    // format.
    if (options.csv) state.data.dataFormat = DataFormat::Table;
    // Only what the records are not needed for again streams: no plot, residuals, single
    // values or 256-bit check, and the normal equations.
    const bool streamable = stream && !options.csv && options.solver == FitSolver::NormalEquations;
    int status = ExitOk;
    const Streamed streamed =
        streamable ? StreamFit(state, ui, options, data, form, status) : Streamed::NotApplicable;
    if (streamed == Streamed::Done) return status;
    if (streamed == Streamed::NotApplicable) {
        // StreamFit may have loaded and prepared a form before it gave up, so the form starts
        // afresh here.
        state.form = FormState{};
        if (const int read = ReadDataAndForm(state, ui, data, form, options.csv, options.skipEmpty,
                                             loaded, options.batch);
            read != ExitOk)
            return read;
    }

    // Has to follow the loading, which replaces the whole form, and so overrides a weight line
    // from the form file. It is also right after StreamFit, since that declines whenever --weights
    // is given.
    if (options.weights) state.form.weightText = *options.weights;
    // Confirming the function form dialog with the loaded form.
    if (!state.form.prepared) state.form.workingForm = state.form.enteredForm;
    const EvalError error = ComputeFit(state.fitContext(ui));
    ui.setEvalError(error);
    if (state.fit.fitAbandoned || error != 0) return ExitFailed;
    if (!state.fit.fitResult.computed) {
        ui.error(Utf8ToCp437("Kein Ergebnis berechnet"));
        return ExitFailed;
    }
    return ExitOk;
}

namespace {

// For the commands with one data file and one form file. ParseOptions has refused any other count
// for them, so both elements exist.
int Fit(ProgramState& state, FitUi& ui, const Options& options, bool stream = false) {
    return Fit(state, ui, options, options.files[0], options.files[1], stream);
}

// The fit with everything the options ask for; reported tells whether the JSON report is out.
int FitAndReport(ProgramState& state, FitUi& ui, const Options& options, const PlotOptions& plot,
                 bool& reported) {
    // These four go back to the records after the fit. A streamed fit does not keep them, so one
    // of them is enough to force the in-memory way.
    const bool recordsNeeded =
        plot.file || options.residuals || options.verify || !options.singles.empty();
    // Has to be set before the fit, because the design is filled while that runs. ComputeResiduals
    // and VerifyCoefficients below read it.
    state.fit.keepDesign = options.residuals || options.verify;
    // reported is still false on this way out, which makes RunFit write the error object for
    // --json.
    if (const int status = Fit(state, ui, options, !recordsNeeded); status != ExitOk) return status;

    // The notes on the operator order went to stderr during the fit; JSON lists them too, in
    // one line each.
    std::vector<Text> warnings;
    // The note is taken by value and so may be changed. A carriage return separates its lines on
    // the screen and becomes a space here.
    for (Text note : OperatorOrderNotes(state.form)) {
        for (char& c : note)
            if (c == '\r') c = ' ';
        warnings.push_back(std::move(note));
    }
    // As zor shows it once the result window is open; the result itself stands.
    if (Text warning = ConditionWarning(state.fit.fitResult); !warning.empty()) {
        ui.message(MessageKind::Warning, warning);
        warnings.push_back(std::move(warning));
    }

    // How many variables there are is known only after the data was read, so ParseOptions could
    // not check this. It still comes before the first output, so that a wrong --single leaves no
    // half report on stdout: with four variables, X5 ends here.
    const int variables = SingleValueInputCount(state.data.dataTable);
    for (const std::vector<SingleInput>& point : options.singles)
        for (const SingleInput& input : point)
            if (input.variable > variables) {
                const std::string problem = "--single: X" + std::to_string(input.variable) +
                                            " is not a variable of the data";
                // noteFailure keeps the text for the JSON error object, while UsageError gives the
                // exit status.
                ui.noteFailure(problem);
                return UsageError(FitCommand, problem);
            }

    const FitResult& result = state.fit.fitResult;
    // On the heap where asked for: an empty optional of the 16 KB would be zeroed all the same,
    // four pages of the stack that a plain fit would touch for nothing.
    std::unique_ptr<const FitStatistics> statistics;
    // Residuals and intervals are computed from the statistics, so these are made for each of the
    // three options, though the table itself is printed only with --stats. The dereference for the
    // residuals below relies on this condition.
    if (options.stats || options.interval || options.residuals)
        statistics = std::make_unique<const FitStatistics>(
            ComputeFitStatistics(state.data.dataTable.recordCount, state.form, result));
    std::optional<ResidualTable> residuals;
    if (options.residuals)
        residuals = ComputeResiduals(state.data.dataTable, state.form, result, *statistics,
                                     &state.fit.design);
    std::optional<VerifiedCoefficients> verified;
    if (options.verify)
        verified =
            VerifyCoefficients(state.data.dataTable, state.form, result, true, &state.fit.design);

    // state.output is used again for each single value further down, so the result has to be
    // written or printed before the first point is computed.
    BuildResultText(state.form, result, state.output);
    // With -o the result text goes into the file instead of to stdout, also together with --json.
    // The texts of --stats, --residuals, --verify and --single still go to stdout.
    if (options.output) {
        ui.setSubject(*options.output);
        if (!WriteResultFile(state.form, result, state.output, ui, *options.output))
            return ExitFailed;
        ui.setSubject("");
    } else if (!options.json) {
        // The result leaves out the last line of the output, while a single-value text below is
        // printed up to and including its last line.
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
    // Marks the variables that at least one term mentions. It does not depend on the point and so
    // is built once before the loop.
    std::array<bool, MaxValues + 1> termVariables{};
    for (int f = 1; f <= state.form.termCount; ++f)
        for (const int v : VariablesOf(state.form.workingForm[std::size_t(f)]))
            termVariables[std::size_t(v)] = true;
    for (const std::vector<SingleInput>& point : options.singles) {
        // Each point from the first record's values, as the dialog first shows them.
        if (!PrepareSingleValueInputs(state.singleValueContext(ui))) return ExitFailed;
        for (const SingleInput& input : point)
            state.singleValueInputs[std::size_t(input.variable - 1)] = input.text;
        // The inputs are the variables the terms name and those given; what the terms need
        // but the point does not give comes from the first record, and is said so.
        std::vector<int> inputs;
        // Collects what the first record had to supply. With terms in X1 and X3, "--single X1=2"
        // gives a note on X3 with its value; an X2 that no term mentions is neither noted nor
        // listed among the inputs.
        Text taken;
        for (int v = 1; v <= variables; ++v) {
            const bool given = std::any_of(point.begin(), point.end(),
                                           [v](const SingleInput& i) { return i.variable == v; });
            if (!given && !termVariables[std::size_t(v)]) continue;
            inputs.push_back(v);
            if (!given)
                taken += (taken.empty() ? "" : ", ") + ("X" + std::to_string(v)) + " = " +
                         state.singleValueInputs[std::size_t(v - 1)];
        }
        if (!taken.empty()) {
            const Text note = "Hinweis: --single nimmt aus dem ersten Datensatz " + taken;
            ui.message(MessageKind::Information, note);
            warnings.push_back(note);
        }
        // Sets state.VariableValues from the input texts. The list of inputs and TermValuesAt
        // below both read them, so they must come after this call and before the next point.
        if (!ComputeSingleValueText(state.singleValueContext(ui))) return ExitFailed;
        // The reference is good until another element is appended, which happens only in the next
        // turn of the loop.
        SingleValueReport& single = singles.emplace_back();
        for (const int i : inputs)
            single.inputs.emplace_back(i, state.VariableValues[std::size_t(i - 1)]);
        const std::array<Real, MaxTerms + 1> terms = TermValuesAt(state);
        // IntervalsAt gives the value together with its intervals, and is used whenever statistics
        // exist. The flag says whether the intervals were asked for, so --stats with --single but
        // without --interval reports the value alone.
        if (statistics) {
            single.value = IntervalsAt(*statistics, result, terms);
            single.intervals = options.interval;
        } else {
            // The fitted value is the sum of coefficient times term: coefficients 2 and 3 with
            // terms 1 and 4 give 2 + 12 = 14.
            for (int i = 1; i <= state.form.termCount; ++i)
                single.value.value = single.value.value +
                                     result.coefficients[std::size_t(i)] * terms[std::size_t(i)];
        }
        if (!options.json) {
            if (!PrintLines(state.output, state.output.lastOutputLine, ui)) return ExitFailed;
            if (options.interval &&
                !PrintLines(IntervalText(single.value, !result.weights.empty()), ui))
                return ExitFailed;
        }
    }
    // Printed only when all points are done, so that stdout holds one complete object with every
    // warning collected on the way.
    if (options.json) {
        const JsonReport report{state.form,
                                result,
                                options.solver,
                                state.data.dataTable.recordCount,
                                options.stats ? &*statistics : nullptr,
                                residuals ? &*residuals : nullptr,
                                verified ? &*verified : nullptr,
                                singles,
                                warnings,
                                &state.data.dataTable.columnNames,
                                {},
                                false};
        if (!Print(JsonText(report), ui)) return ExitFailed;
        // Set only after the print has succeeded. From here on a failing plot changes the exit
        // status but adds no second object to stdout.
        reported = true;
    }
    // The plot comes last, so the numbers are already out when the graph format is refused or a
    // picture cannot be written.
    if (plot.file) return RunPlot(state, ui, plot);
    return ExitOk;
}

// The plot options are taken out first and only the rest goes to ParseOptions, which would refuse
// them as unknown. Everything later reports through one FitUi, and its last failure is what the
// JSON error object is made from.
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
    bool reported = false;
    const int status = FitAndReport(state, ui, options, plot, reported);
    // A script reading stdout with a JSON parser learns why there is no result.
    if (status != ExitOk && options.json && !reported)
        std::fputs(JsonErrorText(ui.failure(status)).c_str(), stdout);
    return status;
}

int RunGraphTemplate(std::span<const std::string_view> args) {
    Options options;
    std::string problem;
    if (!ParseOptions(args, options, problem)) return UsageError(GraphTemplateCommand, problem);
    // ParseOptions accepts these for a single fit, but a template prints only the dialog's fields,
    // so they are refused rather than silently ignored.
    if (options.output || !options.singles.empty() || options.stats || options.interval ||
        options.json)
        return UsageError(GraphTemplateCommand,
                          "-o, --single, --stats, --interval and --json belong to the fit");
    ProgramState state;
    FitUi ui(options.answer, options.block);
    // stream keeps its default of false, so the records are in memory when the defaults of the
    // graph format are built.
    if (const int status = Fit(state, ui, options); status != ExitOk) return status;
    // The fields as the graph format dialog first shows them after this fit.
    GraphContext context = state.graphContext(ui);
    // The variable defaults come first and the ranges are filled in after them. A failure here is
    // the case the help text names, a form in which no term mentions a variable.
    if (!BuildVariableDefaults(context)) return ExitFailed;
    FillRangeDefaults(context);
    std::vector<Text> fields;
    // The order of the fields is the order of the lines in a graph file. --graph reads them back
    // by position, so a changed order would break files already saved.
    for (int i = 0; i < GraphFieldCount; ++i)
        fields.push_back(state.graph.graphFormat.field(i));
    return PrintLines(fields, ui) ? ExitOk : ExitFailed;
}

} // namespace

// The option names in these texts are matched as plain strings in ParseOptions and, for the plot
// options, in ExtractPlotOptions. Nothing ties the two together, so a new option, default or limit
// has to be changed in both places. -j and --csv-out are absent because ParseOptions refuses them
// outside a batch.
const Command FitCommand = {
    "",
    "zorfit [--format auto|table|lines] [--block N] [--csv [--skip-empty]] [--max-records N] "
    "[--answer yes|no] "
    "[--float32-data] [--solver normal|qr] [--weights EXPR] [--stats] [--residuals] [--verify] "
    "[--json] [-o RESULT] "
    "[--single X1=V,X2=V,... ... [--interval]] [--] DATA FORM [--plot OUT.png|.svg|.pdf "
    "[--graph GRAPHFILE] [--mode 0..4] [--style classic|report] [--size WxH] "
    "[--plot-residuals] [--printer 9|24|hp --printer-out FILE]]",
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
    "                             a line with an empty cell, a quote not closed or another\n"
    "                             count of cells than the first data line is refused as a\n"
    "                             bad line, one with no cell filled is blank. 2.469 is\n"
    "                             2469 among decimal commas, 2.469 without them, refused as\n"
    "                             ambiguous where the file has both commas and points.\n"
    "                             UTF-16 with a byte order mark is decoded. It is then read\n"
    "                             as a table\n"
    "  --skip-empty               with --csv: a line with an empty cell is dropped before the\n"
    "                             reader sees it, and the dropped lines are counted in one\n"
    "                             line (\"59 Zeilen mit leeren Zellen übergangen\")\n"
    "  --max-records N            reads up to N records (default 250, or ZOR_MAX_RECORDS;\n"
    "                             0: as many as memory holds, 16 bytes a value)\n"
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
    "                             significant digits; a value that is not finite is null;\n"
    "                             one beyond a double's range (1e400) is a string of its\n"
    "                             digits, in any member. Without a result the object is\n"
    "                             {error: {message, file, code, record, line}, status}\n"
    "  --single X1=V,X2=V,...     then computes the fitted function for these values as the\n"
    "                             single-value command does (variables not named keep the\n"
    "                             value of the first data record, named on stderr and in the\n"
    "                             warnings where a term needs them) and prints its window text;\n"
    "                             given again, for each point in turn. A comma separates the\n"
    "                             variables: write a decimal point\n"
    "  --interval                 with --single: also the 95 % confidence interval of the\n"
    "                             fitted value and the 95 % prediction interval of a new\n"
    "                             observation there (with weights: of weight 1)\n"
    "  --plot OUT.png             then plots the fit as zor's graphics command does and\n"
    "                             writes the 640x480 picture as a PNG file: the graph format\n"
    "                             is built as the graph format dialog first shows it and\n"
    "                             confirmed unchanged. The extension picks the format: .png,\n"
    "                             .svg or .pdf (the report style); any other is refused\n"
    "  --style classic|report     classic (default for .png): the picture of zor's screen;\n"
    "                             report (default for .svg and .pdf): anti-aliased, round\n"
    "                             tick steps, labels that never overlap, each curve in its\n"
    "                             own colour and line style, a legend of the parameter\n"
    "                             values, everything cut to the frame; text in DejaVu Sans\n"
    "                             (SVG labels stay text). The printer dump is always classic\n"
    "  --size WxH                 with --style report: the picture's size, pixels for PNG\n"
    "                             (default 1280x960), points for SVG and PDF (default\n"
    "                             480x360), each 1 to 20000\n"
    "  --plot-residuals           with --style report: a panel below the plot with each\n"
    "                             point's residual (measured - fitted) and the zero line\n"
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

// Shares ParseOptions with the fit, so options common to both behave alike; those that
// RunGraphTemplate refuses are left out of this usage line. The help speaks of 44 fields, a number
// that has to agree with GraphFieldCount.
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
