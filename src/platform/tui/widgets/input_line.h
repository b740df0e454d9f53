#pragma once
// The one-line text field of dialogs.
#include "platform/tui/core/view.h"
#include "platform/tui/widgets/line_edit.h"

#include <string>
#include <string_view>

namespace zor::tui {

// Edits at most maxLength CP437 characters. Arrows, Ctrl+arrows, Home, End (with Shift they
// select), Backspace, Del, Ins (insert/overwrite), typing; the whole text is selected when
// the line gets the focus; text longer than the field scrolls, arrows at the edges show
// that more is hidden. Subclasses refuse to let a dialog close through valid().
class InputLine : public View {
  public:
    InputLine(const Rect& bounds, int maxLength);

    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    Palette getPalette() const override;

    const std::string& text() const { return edit_.text(); }
    void setText(std::string_view cp437);
    int maxLength() const { return edit_.maxLength(); }
    void selectAll(bool enable);
    const LineEdit& editor() const { return edit_; }

  protected:
    LineEdit edit_;

  private:
    int visibleWidth() const { return size.x > 2 ? size.x - 2 : 1; }
    void update();
    int positionAt(Point global) const;
    bool handleKey(const KeyEvent& key);
};

} // namespace zor::tui
