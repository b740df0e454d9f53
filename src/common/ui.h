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

    void error(std::string_view text) { message(MessageKind::Error, text); }
    void info(std::string_view text) { message(MessageKind::Information, text); }
};

} // namespace zor
