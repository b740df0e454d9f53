#pragma once
// The engine's messages and questions as message boxes and dialogs of the text interface.
#include "common/ui.h"

namespace zor {

class TuiUi : public Ui {
  public:
    void message(MessageKind kind, std::string_view text) override;
    Answer ask(MessageKind kind, std::string_view text) override;
    bool askBlockLength(std::string& blockLength) override;
    std::optional<std::string> askFileName(std::string_view pattern,
                                           std::string_view title) override;
};

} // namespace zor
