#pragma once
// The Ui of zorfit: messages go to stderr in UTF-8; there is nobody to answer questions.
#include "common/ui.h"

namespace zor::batch {

class StderrUi : public Ui {
  public:
    void message(MessageKind kind, std::string_view text) override;
    // Prints the question and answers No.
    Answer ask(MessageKind kind, std::string_view text) override;
    // Leaves the text as it is and reports the dialog cancelled.
    bool askBlockLength(std::string& blockLength) override;
};

// A CP437 message as UTF-8 lines: "\r" breaks a line, the centring mark is dropped.
std::string MessageToUtf8(std::string_view text);

} // namespace zor::batch
