#include "batch/stderr_ui.h"

#include "common/cp437.h"

#include <cstdio>
#include <string>

namespace zor::batch {

std::string MessageToUtf8(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += '\n';
        else if (c != '\x03')
            AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

void StderrUi::message(MessageKind, std::string_view text) {
    // Written by length: a NUL in a text from a file must not cut off the rest of the line.
    const std::string line = MessageToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

Answer StderrUi::ask(MessageKind kind, std::string_view text) {
    message(kind, text);
    return Answer::No;
}

bool StderrUi::askBlockLength(std::string&) {
    return false;
}

std::optional<std::string> StderrUi::askFileName(std::string_view, std::string_view) {
    return std::nullopt;
}

} // namespace zor::batch
