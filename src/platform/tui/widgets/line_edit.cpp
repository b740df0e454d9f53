/*
 * Keeps the text, cursor, selection and scroll position of a one-line field consistent while it is
 * edited. The motions work out a target position and leave the clamping to setCursor, so they may
 * pass -1 or one past the end. The selection lies between anchor_ and cursor_, and an edit ends
 * with the two equal. Motions and edits leave first_ alone, apart from setText, which resets it,
 * so scrollTo has to run afterwards with the field's width.
 */
#include "platform/tui/widgets/line_edit.h"

#include <algorithm>

namespace zor::tui {

void LineEdit::setText(std::string_view text) {
    text_.assign(text.substr(0, std::min<std::size_t>(text.size(), maxLength_)));
    cursor_ = anchor_ = static_cast<int>(text_.size());
    first_ = 0;
}

void LineEdit::selectAll() {
    anchor_ = 0;
    cursor_ = static_cast<int>(text_.size());
}

void LineEdit::setCursor(int pos, bool extend) {
    cursor_ = std::clamp(pos, 0, static_cast<int>(text_.size()));
    if (!extend) anchor_ = cursor_;
}

void LineEdit::moveTo(int pos, bool extend) {
    setCursor(pos, extend);
}

void LineEdit::left(bool extend) {
    // Without shift a selection collapses to its start, as in every editor.
    if (!extend && hasSelection()) return setCursor(selStart(), false);
    setCursor(cursor_ - 1, extend);
}

void LineEdit::right(bool extend) {
    if (!extend && hasSelection()) return setCursor(selEnd(), false);
    setCursor(cursor_ + 1, extend);
}

void LineEdit::wordLeft(bool extend) {
    int p = cursor_;
    // Blanks before the cursor go first, then the word: in "ab cd" followed by two blanks,
    // position 7 moves to 5 and then to 3.
    while (p > 0 && text_[p - 1] == ' ')
        --p;
    while (p > 0 && text_[p - 1] != ' ')
        --p;
    setCursor(p, extend);
}

void LineEdit::wordRight(bool extend) {
    int n = static_cast<int>(text_.size());
    int p = cursor_;
    while (p < n && text_[p] != ' ')
        ++p;
    while (p < n && text_[p] == ' ')
        ++p;
    setCursor(p, extend);
}

void LineEdit::home(bool extend) {
    setCursor(0, extend);
}
void LineEdit::end(bool extend) {
    setCursor(static_cast<int>(text_.size()), extend);
}

void LineEdit::deleteSelection() {
    int s = selStart();
    text_.erase(s, selEnd() - s);
    cursor_ = anchor_ = s;
}

void LineEdit::backspace() {
    if (hasSelection()) return deleteSelection();
    if (cursor_ == 0) return;
    text_.erase(--cursor_, 1);
    anchor_ = cursor_;
}

void LineEdit::del() {
    if (hasSelection()) return deleteSelection();
    if (cursor_ < static_cast<int>(text_.size())) text_.erase(cursor_, 1);
}

bool LineEdit::type(char c) {
    // Deleting the selection first makes room, so typing over a selection succeeds even in a full
    // text.
    if (hasSelection()) deleteSelection();
    int n = static_cast<int>(text_.size());
    // At the end of the text there is nothing to overwrite, so the character is inserted and the
    // length limit applies.
    if (!insert_ && cursor_ < n) {
        text_[cursor_] = c;
    } else {
        if (n >= maxLength_) return false;
        text_.insert(text_.begin() + cursor_, c);
    }
    anchor_ = ++cursor_;
    return true;
}

void LineEdit::scrollTo(int width) {
    if (width < 1) width = 1;
    int n = static_cast<int>(text_.size());
    // The cursor may stand in the cell after the window (the right marker) only at the end of
    // the text, so a text that fills the field exactly is shown whole.
    if (cursor_ < first_) first_ = cursor_;
    // With width 10 and 20 characters, cursor 10 gives first_ 1 and cursor 20 gives first_ 10.
    if (cursor_ > first_ + width || (cursor_ == first_ + width && cursor_ < n))
        first_ = cursor_ - width + (cursor_ < n ? 1 : 0);
    // After a deletion this pulls the window back, so no cells stay blank while text is hidden on
    // the left.
    first_ = std::clamp(first_, 0, std::max(0, n - width));
    if (cursor_ < first_) first_ = cursor_;
}

} // namespace zor::tui
