/*
 * Turns editing actions, typed characters and mouse positions into changes of a text buffer, a
 * cursor, an anchor and a scroll position. Plain movement goes through moveTo, which clamps the
 * position, sets or keeps the anchor and scrolls. Edits go straight to the buffer and then set
 * cursor, anchor and wanted column themselves. The typing_ flag ties consecutive keystrokes into
 * one undo group, and movements clear it so that the next keystroke opens a new one.
 */
#include "platform/tui/editor/editor_core.h"

#include "common/cp437.h"

#include <algorithm>

namespace zor {

// Opens a new undo group, so the changes that follow are taken back separately from those before.
void EditorCore::beginStep() {
    buffer.beginUndoGroup();
    typing_ = false;
}

void EditorCore::setCursor(TextPos p) {
    moveTo(p, false);
}

// The column is measured after clamping, since it needs a position that exists. Vertical moves
// pass keepColumn: going down from column 40 through a line of 5 characters and on to a long line
// ends at column 40 again.
void EditorCore::moveTo(TextPos p, bool select, bool keepColumn) {
    cursor = buffer.clamp(p);
    if (!select) anchor = cursor;
    if (!keepColumn) wantedColumn_ = buffer.column(cursor);
    typing_ = false;
    scrollToCursor();
}

// Opens no undo group, so the erasure belongs to the group its caller has begun. The start stays
// valid afterwards because it lies before the erased text.
void EditorCore::eraseSelection() {
    if (!hasSelection()) return;
    TextPos from = selectionStart();
    buffer.erase(from, selectionEnd());
    cursor = anchor = from;
}

void EditorCore::act(EditAction action, bool select) {
    switch (action) {
    case EditAction::Left:
        // Without select, a plain arrow only collapses the selection to its near side and moves no
        // further.
        if (hasSelection() && !select) return moveTo(selectionStart(), false);
        return moveTo(buffer.prev(cursor), select);
    case EditAction::Right:
        if (hasSelection() && !select) return moveTo(selectionEnd(), false);
        return moveTo(buffer.next(cursor), select);
    case EditAction::Up:
        // On the first line the cursor goes to its start, and the wanted column becomes 0.
        if (cursor.line == 0) return moveTo({0, 0}, select);
        return moveTo(buffer.atColumn(cursor.line - 1, wantedColumn_), select, true);
    case EditAction::Down:
        if (cursor.line + 1 >= buffer.lineCount()) return moveTo(buffer.end(), select);
        return moveTo(buffer.atColumn(cursor.line + 1, wantedColumn_), select, true);
    case EditAction::WordLeft:
        return moveTo(buffer.wordLeft(cursor), select);
    case EditAction::WordRight:
        return moveTo(buffer.wordRight(cursor), select);
    case EditAction::LineStart:
        return moveTo({cursor.line, 0}, select);
    case EditAction::LineEnd:
        return moveTo({cursor.line, buffer.line(cursor.line).size()}, select);
    case EditAction::PageUp:
    case EditAction::PageDown: {
        // The view moves by a page and the cursor with it, keeping its place on screen.
        std::size_t page = std::max<std::size_t>(height, 2) - 1;
        std::size_t last = buffer.lineCount() - 1;
        std::size_t line;
        if (action == EditAction::PageUp) {
            line = cursor.line > page ? cursor.line - page : 0;
            topLine = topLine > page ? topLine - page : 0;
        } else {
            line = std::min(cursor.line + page, last);
            topLine = std::min(topLine + page, last);
        }
        return moveTo(buffer.atColumn(line, wantedColumn_), select, true);
    }
    case EditAction::TextStart:
        return moveTo({0, 0}, select);
    case EditAction::TextEnd:
        return moveTo(buffer.end(), select);
    case EditAction::SelectAll:
        anchor = {0, 0};
        cursor = buffer.end();
        typing_ = false;
        scrollToCursor();
        return;
    case EditAction::Backspace:
    case EditAction::Delete: {
        // A run of typing, Backspace and Delete shares one undo group; after a movement typing_ is
        // false and a new group starts.
        bool continuing = typing_;
        if (!continuing) beginStep();
        if (hasSelection()) {
            eraseSelection();
        } else if (action == EditAction::Backspace) {
            TextPos from = buffer.prev(cursor);
            buffer.erase(from, cursor);
            cursor = anchor = from;
        } else {
            buffer.erase(cursor, buffer.next(cursor));
        }
        wantedColumn_ = buffer.column(cursor);
        scrollToCursor();
        typing_ = true;
        return;
    }
    case EditAction::Enter:
        beginStep();
        eraseSelection();
        cursor = anchor = buffer.insert(cursor, "\n");
        wantedColumn_ = 0;
        scrollToCursor();
        // The text typed next joins the group of the line break, so one undo takes back both.
        typing_ = true;
        return;
    case EditAction::Tab:
        return type(U'\t');
    case EditAction::ToggleInsert:
        overwrite = !overwrite;
        return;
    case EditAction::DeleteLine: {
        beginStep();
        std::size_t line = cursor.line;
        if (line + 1 < buffer.lineCount()) {
            buffer.erase({line, 0}, {line + 1, 0});
        } else if (line > 0) {
            // The last line has no break of its own, so the break before it goes too. With lines
            // "a" and "b" and the cursor on "b", this erases from {0, 1} to {1, 1} and leaves "a".
            buffer.erase({line - 1, buffer.line(line - 1).size()},
                         {line, buffer.line(line).size()});
            --line;
        } else {
            buffer.erase({0, 0}, {0, buffer.line(0).size()});
        }
        moveTo(buffer.atColumn(line, wantedColumn_), false, true);
        beginStep();
        return;
    }
    case EditAction::Undo: {
        TextPos at = cursor;
        // The buffer sets the position to where the change was; with nothing to undo, cursor and
        // selection stay.
        if (buffer.undo(at)) moveTo(at, false);
        typing_ = false;
        return;
    }
    }
}

void EditorCore::type(char32_t character) {
    std::string bytes = buffer.encode(character);
    // A character that the buffer's encoding lacks is ignored, and a selection survives it.
    if (bytes.empty()) return;
    if (!typing_) beginStep();
    if (hasSelection()) {
        // A selection is replaced as a whole even in overwrite mode. Otherwise overwriting stops
        // at the line's end, where characters are inserted, so the line break is not eaten.
        eraseSelection();
    } else if (overwrite && cursor.offset < buffer.line(cursor.line).size()) {
        buffer.erase(cursor, buffer.next(cursor));
    }
    cursor = anchor = buffer.insert(cursor, bytes);
    wantedColumn_ = buffer.column(cursor);
    scrollToCursor();
    typing_ = true;
}

void EditorCore::insertText(std::string_view bytes) {
    beginStep();
    eraseSelection();
    cursor = anchor = buffer.insert(cursor, bytes);
    wantedColumn_ = buffer.column(cursor);
    scrollToCursor();
    // Closes the group, so later typing is not undone together with the inserted text.
    beginStep();
}

void EditorCore::clickAt(std::size_t column, std::size_t row, bool extend) {
    std::size_t line = std::min(topLine + row, buffer.lineCount() - 1);
    TextPos p = buffer.atColumn(line, leftColumn + column);
    cursor = p;
    if (!extend) anchor = p;
    wantedColumn_ = buffer.column(p);
    typing_ = false;
    scrollToCursor();
}

void EditorCore::scrollToCursor() {
    // With a height of 0 the second test below would hold for every cursor and push the top line
    // past it.
    if (height == 0 || width == 0) return;
    if (cursor.line < topLine) topLine = cursor.line;
    if (cursor.line >= topLine + height) topLine = cursor.line - height + 1;
    std::size_t col = buffer.column(cursor);
    if (col < leftColumn) leftColumn = col;
    if (col >= leftColumn + width) leftColumn = col - width + 1;
}

std::string EditorCore::toBuffer(const std::string& cp437) const {
    return buffer.encoding == TextEncoding::Utf8 ? Cp437ToUtf8(cp437) : cp437;
}

bool EditorCore::findNext(const std::string& cp437Text, std::uint16_t options) {
    SearchOptions o{(options & 1) != 0, (options & 2) != 0};
    TextPos start, stop;
    if (!buffer.find(toBuffer(cp437Text), cursor, o, start, stop)) return false;
    // The cursor goes behind the match, so the next search starts after it.
    anchor = start;
    cursor = stop;
    wantedColumn_ = buffer.column(cursor);
    typing_ = false;
    scrollToCursor();
    return true;
}

std::size_t EditorCore::replace(const ReplaceDialogData& data,
                                const std::function<ReplaceAnswer()>& ask) {
    std::size_t found = 0;
    std::string with = toBuffer(data.replace);
    beginStep(); // one undo takes back a whole replace-all
    while (findNext(data.find, data.options)) {
        ++found;
        ReplaceAnswer answer = ReplaceAnswer::Yes;
        if (data.options & ReplaceDialogData::kPromptOnReplace) answer = ask();
        if (answer == ReplaceAnswer::Cancel) break;
        if (answer == ReplaceAnswer::Yes) {
            TextPos from = selectionStart();
            buffer.erase(from, selectionEnd());
            // The search resumes behind the new text, so a replacement that contains the searched
            // text is not found again.
            cursor = anchor = buffer.insert(from, with);
            wantedColumn_ = buffer.column(cursor);
            scrollToCursor();
        } else {
            // A refused occurrence is left unchanged and deselected, and the search goes on behind
            // it.
            anchor = cursor;
        }
        if (!(data.options & ReplaceDialogData::kReplaceAll)) break;
    }
    beginStep();
    return found;
}

} // namespace zor
