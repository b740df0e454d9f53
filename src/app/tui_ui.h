#pragma once
// The engine's messages and questions as message boxes and dialogs of the text interface.
#include "common/ui.h"

namespace zor::tui {
class Program;
}

namespace zor {

// Shown on the program's screen.
class TuiUi : public Ui {
  public:
    explicit TuiUi(tui::Program& program) : program_(program) {}
    void message(MessageKind kind, std::string_view text) override;
    Answer ask(MessageKind kind, std::string_view text) override;
    bool askBlockLength(std::string& blockLength) override;
    std::optional<std::string> askFileName(std::string_view pattern,
                                           std::string_view title) override;

  private:
    tui::Program& program_;
};

} // namespace zor
