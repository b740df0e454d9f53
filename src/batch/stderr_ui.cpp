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
    const std::string line = MessageToUtf8(text) + "\n";
    std::fputs(line.c_str(), stderr);
}

Answer StderrUi::ask(MessageKind kind, std::string_view text) {
    message(kind, text);
    return Answer::No;
}

bool StderrUi::askBlockLength(std::string&) {
    return false;
}

} // namespace zor::batch
