#pragma once
// What the engine asks of whoever shows it: message boxes, questions and small dialogs.
// zor implements it with the windowing library, zorfit with stderr and its options, the
// tests with a recorder that returns scripted answers.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

enum class MessageKind { Error, Information, Warning, Confirmation };
enum class Answer { Yes, No, Cancel };

// What the reader tells about one line of a data file, besides its messages.
enum class DataLineEvent {
    Rejected,    // after the message about a value that does not convert
    Cut,         // longer than 255 characters: the rest was not read
    Replaced,    // characters other than printable ASCII and tabs were read as blanks
    ExtraValues, // more than 20 values: the further ones were not read
    Record,      // after an evaluation error: the line the record began on
};

// The lines of the progress window, index 1 to 7 (0 unused). CP437.
using ProgressLines = std::array<std::string, 8>;

class Ui {
  public:
    virtual ~Ui() = default;

    // A message box with an OK button. Texts are CP437; "\r" breaks a line and "\x03" at the
    // start of a line centres it.
    virtual void message(MessageKind kind, std::string_view text) = 0;

    // A message box with Yes, No and Cancel; Escape answers Cancel.
    virtual Answer ask(MessageKind kind, std::string_view text) = 0;

    // The block-length dialog: edits the text in place; false when cancelled.
    virtual bool askBlockLength(std::string& blockLength) = 0;

    // The file prompt with its wildcard pattern ("*.zor") and title: the chosen name as a
    // path, or nothing when the prompt was cancelled or could not be shown.
    virtual std::optional<std::string> askFileName(std::string_view pattern,
                                                   std::string_view title) = 0;

    // The progress window of a fit. redraw: clear and draw every line at column 1;
    // otherwise lines 3, 5, 6 and 7 are written over at column 2. Nothing by default, for
    // front ends without such a window.
    virtual void showProgress(const ProgressLines& lines, bool redraw) {
        (void)lines;
        (void)redraw;
    }
    // Whether an update of the progress would reach the screen now: a fit formats the lines
    // of its thousands of steps only then. False by default, as nothing shows them.
    virtual bool progressDue() { return false; }

    // Names a line of the data file (1 for its first line) with its text as read (CP437)
    // and, for Record, the record's number. A message box says enough without it; zorfit
    // writes the file name and line number after the message.
    virtual void dataLine(DataLineEvent event, int line, int record, std::string_view text) {
        (void)event;
        (void)line;
        (void)record;
        (void)text;
    }

    void error(std::string_view text) { message(MessageKind::Error, text); }
    void info(std::string_view text) { message(MessageKind::Information, text); }
};

} // namespace zor
