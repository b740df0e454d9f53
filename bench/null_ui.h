#pragma once
// A Ui that answers nothing and counts what it is told: the benchmarks measure the engine,
// not the messages.
#include "common/ui.h"

#include <optional>
#include <string>
#include <string_view>

namespace zor::bench {

class NullUi : public Ui {
  public:
    void message(MessageKind, std::string_view) override { ++messages; }
    Answer ask(MessageKind, std::string_view) override { return Answer::No; }
    bool askBlockLength(std::string&) override { return false; }
    std::optional<std::string> askFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    int messages = 0;
};

} // namespace zor::bench
