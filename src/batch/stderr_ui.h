#pragma once
// The Ui of zorfit: messages go to stderr in UTF-8; there is nobody to answer questions.
#include "common/ui.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zor::batch {

// The lines a user wrote where the reader reads a converted copy (a spreadsheet export):
// line n (from 1) in UTF-8 at index n - 1, and why a line was refused before the reader saw it.
struct OriginalLines {
    std::vector<std::string> text;
    std::map<int, std::string> refused;
    // Reads text when a line is first named, for a file whose lines are seldom needed.
    std::function<std::vector<std::string>()> load;
};

class StderrUi : public Ui {
  public:
    // Errors, warnings and questions begin with the name of the file they are about.
    void message(MessageKind kind, std::string_view text) override;
    // Prints the question and answers No.
    Answer ask(MessageKind kind, std::string_view text) override;
    // Leaves the text as it is and reports the dialog cancelled.
    bool askBlockLength(std::string& blockLength) override;
    // There is nobody to type a name: the prompt counts as cancelled.
    std::optional<std::string> askFileName(std::string_view pattern,
                                           std::string_view title) override;
    // "DATA:LINE: ..." once for each line and event, while a data file is set.
    void dataLine(DataLineEvent event, int line, int record, std::string_view text) override;

    // The file the following messages are about ("" for none), as the user named it.
    void setSubject(std::string name) { subject_ = std::move(name); }
    // The data file whose lines dataLine names, with what the user wrote where it differs
    // from what the reader read.
    void setDataFile(std::string name, OriginalLines original = {});

    // A line of its own (UTF-8, with its line break) where the messages go.
    void writeLine(const std::string& line);
    // From now on the lines are kept in text instead of written to stderr, information
    // messages left out unless information: a batch writes them with the file's result.
    void keepLines(std::string* text, bool information = false) {
        kept_ = text;
        keptInformation_ = information;
    }

  private:
    std::string* kept_ = nullptr;
    bool keptInformation_ = false;
    std::string subject_;
    std::string dataFile_;
    OriginalLines original_;
    std::set<std::pair<int, int>> named_; // line, event
};

// A CP437 message as UTF-8 lines: "\r" breaks a line, the centring mark is dropped.
std::string MessageToUtf8(std::string_view text);

// How messages name a file given on the command line: "-" is standard input.
std::string DisplayName(const std::string& argument);

} // namespace zor::batch
