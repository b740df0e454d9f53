#pragma once
// What the editor window does, apart from drawing and reading keys: cursor, selection,
// scrolling, editing, search and replace on an EditBuffer.
#include "common/ui.h"
#include "platform/tui/editor/edit_buffer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zor {

enum class EditAction {
    Left,
    Right,
    Up,
    Down,
    WordLeft,
    WordRight,
    LineStart,
    LineEnd,
    PageUp,
    PageDown,
    TextStart,
    TextEnd,
    Backspace,
    Delete,
    Enter,
    Tab,
    ToggleInsert,
    DeleteLine,
    Undo,
    SelectAll
};

// The data of the find and replace dialogs; texts are CP437 as the input lines hold them.
struct FindDialogData {
    std::string find;
    std::uint16_t options = 0; // bit 0 case sensitive, bit 1 whole words
};
struct ReplaceDialogData {
    std::string find;
    std::string replace;
    std::uint16_t options = kPromptOnReplace; // bits: case, whole words, prompt, all
    static constexpr std::uint16_t kCaseSensitive = 1, kWholeWords = 2, kPromptOnReplace = 4,
                                   kReplaceAll = 8;
};

using ReplaceAnswer = Answer;

class EditorCore {
  public:
    EditBuffer buffer;
    TextPos cursor;
    TextPos anchor; // the other end of the selection; equal to cursor when none
    bool overwrite = false;
    std::size_t topLine = 0, leftColumn = 0;
    std::size_t width = 78, height = 20;

    // Puts the cursor there without a selection.
    void setCursor(TextPos p);

    bool hasSelection() const { return anchor != cursor; }
    TextPos selectionStart() const { return std::min(anchor, cursor); }
    TextPos selectionEnd() const { return std::max(anchor, cursor); }

    // Moves or edits; select extends the selection with a movement.
    void act(EditAction action, bool select = false);
    void type(char32_t character);
    void insertText(std::string_view bytes); // bytes in the buffer's encoding
    // Places the cursor at a screen cell of the text area (relative to its top left).
    void clickAt(std::size_t column, std::size_t row, bool extend);

    // Finds from the cursor on and selects the match; false when there is none.
    bool findNext(const std::string& cp437Text, std::uint16_t options);

    // Replaces occurrences from the cursor on: once, or all with kReplaceAll. With
    // kPromptOnReplace, ask is called with the occurrence selected and visible. Returns the
    // number of occurrences found (replaced or not); 0 means the text was not found.
    std::size_t replace(const ReplaceDialogData& data, const std::function<ReplaceAnswer()>& ask);

    // Keeps the cursor inside the visible area.
    void scrollToCursor();

    // The column of the cursor on screen, counted from the text area's left.
    std::size_t cursorColumn() const { return buffer.column(cursor); }

  private:
    void moveTo(TextPos p, bool select, bool keepColumn = false);
    void eraseSelection();
    void beginStep();
    std::string toBuffer(const std::string& cp437) const;
    std::size_t wantedColumn_ = 0;
    bool typing_ = false;
};

} // namespace zor
