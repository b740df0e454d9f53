#pragma once
// The fit's options and the fit itself, which the batch runs once for each data file.
#include "batch/fit_report.h"
#include "batch/stderr_ui.h"
#include "data/data_table.h"
#include "fit/fit.h"
#include "state/program_state.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor::batch {

// The answers the options give to the questions a read asks; and what went wrong, for the
// error object of --json.
class FitUi : public StderrUi {
  public:
    FitUi(Answer answer, std::string blockLength)
        : answer_(answer), blockLength_(std::move(blockLength)) {}
    void message(MessageKind kind, std::string_view text) override {
        StderrUi::message(kind, text);
        if (kind == MessageKind::Error) noteFailure(MessageToUtf8(text));
    }
    Answer ask(MessageKind kind, std::string_view text) override {
        StderrUi::message(kind, text);
        return answer_;
    }
    bool askBlockLength(std::string& blockLength) override {
        blockLength = blockLength_;
        return true;
    }
    void dataLine(DataLineEvent event, int line, int record, std::string_view text) override {
        StderrUi::dataLine(event, line, record, text);
        if (event == DataLineEvent::Record) {
            failure_.file = dataFile();
            failure_.record = record;
            failure_.line = line;
        }
    }
    void problem(const std::string& utf8) override {
        StderrUi::problem(utf8);
        noteFailure(utf8);
    }
    // A failure told on stderr by other means. Its lines go into the message without the
    // blanks that lay a message box out.
    void noteFailure(std::string_view utf8) {
        if (failure_.file.empty()) failure_.file = subject();
        while (!utf8.empty()) {
            const std::size_t end = std::min(utf8.find('\n'), utf8.size());
            std::string_view line = utf8.substr(0, end);
            utf8.remove_prefix(std::min(end + 1, utf8.size()));
            line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
            line = line.substr(0, line.find_last_not_of(' ') + 1);
            if (!line.empty())
                failure_.message.append(failure_.message.empty() ? "" : "\n").append(line);
        }
    }
    void setEvalError(EvalError code) {
        if (code != 0) failure_.code = code;
    }
    // What went wrong, as far as it was told.
    JsonError failure(int status) const {
        JsonError failure = failure_;
        failure.status = status;
        return failure;
    }

  private:
    Answer answer_;
    std::string blockLength_;
    JsonError failure_;
};

struct SingleInput {
    int variable; // 1..20
    Text text;    // CP437, as typed
};

struct Options {
    bool batch = false; // set before parsing: FORM [DATA ...], -j and --csv-out allowed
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
    bool skipEmpty = false; // with csv: lines with an empty cell are dropped and counted
    int maxRecords = MaxRecords;
    int threads = 0;     // -j; 0 for one a processor
    bool csvOut = false; // the batch's table instead of JSON Lines
    std::string block = "2";
    Answer answer = Answer::No;
    std::optional<std::string> output;
    std::vector<std::vector<SingleInput>> singles; // one point for each --single, in order
    std::vector<std::string> files;
};

// The options of the fit (or of the batch, with options.batch set); false with the problem.
bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& problem);

// Reads DATA and FORM and computes the fit; ExitOk, or the status to end with. With stream
// (nothing needs the records after the fit) a regular file is read record by record and its
// records are not kept, with the same results and messages. With loaded, FORM has been loaded
// into it already, without a message, and is not read again.
int Fit(ProgramState& state, FitUi& ui, const Options& options, const std::string& data,
        const std::string& form, bool stream = false, const FormState* loaded = nullptr);

} // namespace zor::batch
