#pragma once
// The Ui of zorfit: messages go to stderr in UTF-8; there is nobody to answer questions.
// What a message quotes of a file shows its control characters escaped.
#include "common/ui.h"
#include "data/original_lines.h"

#include <set>
#include <string>
#include <utility>

namespace zor::batch {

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
    // A problem of zorfit's own, not the engine's message: "zorfit: PROBLEM" (UTF-8).
    virtual void problem(const std::string& utf8);

    // The file the following messages are about ("" for none), as the user named it.
    void setSubject(std::string name) { subject_ = std::move(name); }
    const std::string& subject() const { return subject_; }
    const std::string& dataFile() const { return dataFile_; }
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
