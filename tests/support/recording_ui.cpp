/*
 * Stands in for the user: each call is recorded first, then questions and prompts take their reply
 * from the front of a queue filled by the test. An empty queue gives a refusal, so a test cannot
 * hang waiting for input.
 */
#include "support/recording_ui.h"

#include "common/cp437.h"

namespace zor::test {

void RecordingUi::message(MessageKind kind, std::string_view text) {
    messages.push_back({kind, std::string(text), false});
}

Answer RecordingUi::ask(MessageKind kind, std::string_view text) {
    messages.push_back({kind, std::string(text), true});
    if (answers.empty()) return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

bool RecordingUi::askBlockLength(std::string& blockLength) {
    ++blockLengthDialogs;
    if (blockLengths.empty()) return false;
    std::string next = blockLengths.front();
    blockLengths.pop_front();
    // The empty entry is already removed, so it cancels this one dialog and the next call gets the
    // following entry; blockLength keeps its value.
    if (next.empty()) return false;
    blockLength = next;
    return true;
}

std::optional<std::string> RecordingUi::askFileName(std::string_view pattern,
                                                    std::string_view title) {
    filePrompts.push_back({std::string(pattern), std::string(title)});
    if (fileNames.empty()) return std::nullopt;
    std::string next = fileNames.front();
    fileNames.pop_front();
    if (next.empty()) return std::nullopt;
    return next;
}

void RecordingUi::dataLine(DataLineEvent event, int line, int record, std::string_view text) {
    // The message count places the line among the messages: 2 means it came after the second.
    namedLines.push_back({event, line, record, std::string(text), messages.size()});
}

void RecordingUi::showProgress(const ProgressLines& lines, bool redraw) {
    ++(redraw ? progressRedraws : progressUpdates);
    // Only the latest lines are kept; earlier calls survive just in the two counters.
    lastProgress = lines;
}

std::vector<std::string> RecordingUi::texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages)
        out.push_back(Cp437ToUtf8(m.text));
    return out;
}

} // namespace zor::test
