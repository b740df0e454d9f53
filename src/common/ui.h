#pragma once
// What the engine asks of whoever shows it: message boxes, questions and small dialogs.
// zor implements it with the windowing library, zorfit with stderr and its options, the
// tests with a recorder that returns scripted answers.
#include <string>
#include <string_view>

namespace zor {

enum class MessageKind { Error, Information, Warning, Confirmation };
enum class Answer { Yes, No, Cancel };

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

    void error(std::string_view text) { message(MessageKind::Error, text); }
    void info(std::string_view text) { message(MessageKind::Information, text); }
};

} // namespace zor
