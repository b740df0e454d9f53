#pragma once
// A Ui for tests: keeps every message in order and answers from a script.
#include "common/ui.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zor::test {

struct RecordedMessage {
    MessageKind kind;
    std::string text; // CP437, as the engine passed it
    bool question = false;
    bool operator==(const RecordedMessage&) const = default;
};

class RecordingUi : public Ui {
  public:
    void message(MessageKind kind, std::string_view text) override;
    Answer ask(MessageKind kind, std::string_view text) override;
    bool askBlockLength(std::string& blockLength) override;
    std::optional<std::string> askFileName(std::string_view pattern,
                                           std::string_view title) override;
    void showProgress(const ProgressLines& lines, bool redraw) override;
    // Every step is recorded.
    bool progressDue() override { return true; }
    void dataLine(DataLineEvent event, int line, int record, std::string_view text) override;

    // Scripted answers, used in order; when they run out, questions answer No and the
    // block-length dialog is cancelled.
    std::deque<Answer> answers;
    std::deque<std::string> blockLengths; // "" in the queue means: cancel the dialog
    std::deque<std::string> fileNames;    // "" in the queue means: cancel the prompt

    struct FilePrompt {
        std::string pattern, title;
    };
    std::vector<FilePrompt> filePrompts;
    int progressRedraws = 0;
    int progressUpdates = 0;
    ProgressLines lastProgress;

    std::vector<RecordedMessage> messages;
    struct NamedLine {
        DataLineEvent event;
        int line;
        int record;
        std::string text;         // CP437
        std::size_t afterMessage; // how many messages were shown before it
        bool operator==(const NamedLine&) const = default;
    };
    std::vector<NamedLine> namedLines;
    int blockLengthDialogs = 0;

    // The texts alone, converted to UTF-8, for readable expectations.
    std::vector<std::string> texts() const;
};

} // namespace zor::test
