#pragma once
// The fit's options and the fit itself, which the batch runs once for each data file.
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
// records are not kept, with the same results and messages.
int Fit(ProgramState& state, FitUi& ui, const Options& options, const std::string& data,
        const std::string& form, bool stream = false);

} // namespace zor::batch
