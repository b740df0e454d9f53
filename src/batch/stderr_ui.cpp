/*
 * Turns the engine's messages into UTF-8 lines and sends them to stderr or into a string the
 * caller supplied. Messages, zorfit's own problems and remarks on data lines are each built as a
 * whole line and go through writeLine, which alone chooses the destination. Questions are answered
 * at once with a refusal. Remarks on data lines appear only after setDataFile has named a file.
 */
#include "batch/stderr_ui.h"

#include "common/cp437.h"
#include "common/text.h"

#include <cstdio>
#include <string>

namespace zor::batch {

namespace {

void Write(const std::string& line) {
    // Written by length: a NUL in a text from a file must not cut off the rest of the line.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

std::string MessageToUtf8(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += '\n';
        else if (c != '\x03')
            AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
    }
    // The line breaks are the message's own; any other control character came from a file.
    std::string escaped;
    // Escapes piece by piece so that the line breaks survive. For "a\nb" the pieces start at 0 and
    // 2, and from = 4 ends the loop; min turns a search without a hit into the end of the text.
    for (std::size_t from = 0; from <= out.size();) {
        const std::size_t to = std::min(out.find('\n', from), out.size());
        escaped +=
            EscapeControls(std::string_view(out).substr(from, to - from), QuotedEncoding::Utf8);
        if (to < out.size()) escaped += '\n';
        from = to + 1;
    }
    return escaped;
}

std::string DisplayName(const std::string& argument) {
    return argument == "-" ? "(standard input)" : argument;
}

void StderrUi::writeLine(const std::string& line) {
    if (kept_)
        kept_->append(line);
    else
        Write(line);
}

void StderrUi::message(MessageKind kind, std::string_view text) {
    if (kept_ && !keptInformation_ && kind == MessageKind::Information) return;
    std::string line = MessageToUtf8(text);
    // The name takes the place of leading blanks. For a text of blanks alone min gives an empty
    // rest, where substr with npos would throw.
    if (kind != MessageKind::Information && !subject_.empty())
        line = subject_ + ": " + line.substr(std::min(line.find_first_not_of(' '), line.size()));
    writeLine(line + "\n");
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

void StderrUi::problem(const std::string& utf8) {
    writeLine("zorfit: " + utf8 + "\n");
}

void StderrUi::setDataFile(std::string name, OriginalLines original) {
    dataFile_ = std::move(name);
    original_ = std::move(original);
    // Line numbers start again with a new file, so what was reported for the last one must not
    // silence it.
    named_.clear();
}

void StderrUi::dataLine(DataLineEvent event, int line, int record, std::string_view text) {
    // The insertion comes last, so a call without a file or a valid line marks nothing as
    // reported. One line can still appear once as Cut and once as Replaced.
    if (dataFile_.empty() || line < 1 || !named_.insert({line, int(event)}).second) return;
    // The user's own line is preferred and is already UTF-8; the reader's text is CP437 and needs
    // converting.
    const std::optional<std::string> asWritten = original_.line(line);
    const std::string written =
        asWritten ? EscapeControls(*asWritten, QuotedEncoding::Utf8) : MessageToUtf8(text);
    std::string what;
    switch (event) {
    case DataLineEvent::Rejected:
        if (std::string why = original_.refusal(line); !why.empty()) what = why + ": ";
        what += written;
        break;
    case DataLineEvent::Cut:
        what = "cut after 255 characters";
        break;
    case DataLineEvent::Replaced:
        what = "characters other than printable ASCII read as blanks: " + written;
        break;
    case DataLineEvent::ExtraValues:
        what = "only the first 20 values read";
        break;
    case DataLineEvent::Record:
        what = "record " + std::to_string(record) + ": " + written;
        break;
    }
    writeLine(dataFile_ + ":" + std::to_string(line) + ": " + what + "\n");
}

} // namespace zor::batch
