#pragma once
// The editing state of a one-line text field, apart from drawing and events, so the input
// line and its tests share one set of rules.
#include <string>
#include <string_view>

namespace zor::tui {

class LineEdit {
  public:
    explicit LineEdit(int maxLength) : maxLength_(maxLength < 0 ? 0 : maxLength) {}

    const std::string& text() const { return text_; }
    int maxLength() const { return maxLength_; }
    int cursor() const { return cursor_; }
    // The selection is [selStart, selEnd); empty when both are equal.
    int selStart() const { return anchor_ < cursor_ ? anchor_ : cursor_; }
    int selEnd() const { return anchor_ < cursor_ ? cursor_ : anchor_; }
    bool hasSelection() const { return anchor_ != cursor_; }
    bool insertMode() const { return insert_; }
    // The first character shown in a field of `width` visible characters.
    int firstShown() const { return first_; }

    // Replaces the text (cut to the maximum length); the cursor goes to the end, no selection.
    void setText(std::string_view text);
    void selectAll();

    // Cursor motion; with extend the selection grows from where it started.
    void left(bool extend);
    void right(bool extend);
    void wordLeft(bool extend);
    void wordRight(bool extend);
    void home(bool extend);
    void end(bool extend);
    void moveTo(int pos, bool extend);

    void backspace();
    void del();
    // Types one character: replaces the selection, then inserts or overwrites. False when
    // the maximum length leaves no room.
    bool type(char c);
    void toggleInsert() { insert_ = !insert_; }

    // Keeps the cursor inside a window of `width` visible characters.
    void scrollTo(int width);

  private:
    void deleteSelection();
    void setCursor(int pos, bool extend);

    std::string text_;
    int maxLength_;
    int cursor_ = 0;
    int anchor_ = 0;
    int first_ = 0;
    bool insert_ = true;
};

} // namespace zor::tui
