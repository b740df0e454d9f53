#pragma once
// A list of items in one or more columns, with an optional vertical scroll bar.
#include "platform/tui/widgets/scroll_bar.h"

#include <string>
#include <vector>

namespace zor::tui {

// Up, Down, PgUp, PgDn, Home, End, Ctrl+PgUp, Ctrl+PgDn and the mouse move the focused item;
// Space and a double click select it (selectItem, which broadcasts cmListItemSelected to the
// owner). The scroll bar, when given, follows and steers the focused item.
class ListViewer : public View {
  public:
    ListViewer(const Rect& bounds, int numCols, ScrollBar* vScrollBar);

    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    Palette getPalette() const override;

    // The text of an item, CP437, at most maxLen characters.
    virtual std::string getText(int item, int maxLen) const = 0;
    virtual bool isSelected(int item) const { return item == focused; }
    virtual void focusItem(int item);
    virtual void selectItem(int item);
    void setRange(int count);

    int numCols;
    int range = 0;
    int focused = 0;
    int topItem = 0;
    ScrollBar* vScrollBar;

  protected:
    int colWidth() const { return numCols > 0 ? size.x / numCols : size.x; }
    int perPage() const { return size.y * numCols; }
    int itemAt(Point global) const;
};

// A list viewer of texts.
class StringListViewer : public ListViewer {
  public:
    StringListViewer(const Rect& bounds, int numCols, ScrollBar* vScrollBar);
    std::string getText(int item, int maxLen) const override;
    void setList(std::vector<std::string> list);
    const std::vector<std::string>& list() const { return list_; }

  private:
    std::vector<std::string> list_;
};

// A view on a larger area that scrolls by delta; a window's scroll bars steer it and the
// arrows, PgUp, PgDn, Home, End, Ctrl+PgUp and Ctrl+PgDn move it. Subclasses draw their
// content shifted by delta.
class Scroller : public View {
  public:
    Scroller(const Rect& bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar);

    void handleEvent(Event& event) override;
    void changeBounds(const Rect& bounds) override;
    Palette getPalette() const override;

    void scrollTo(int x, int y);
    void setLimit(int x, int y); // the size of the whole area

    Point delta;
    Point limit;
    ScrollBar* hScrollBar;
    ScrollBar* vScrollBar;

  private:
    void syncBars();
    bool syncing_ = false;
};

} // namespace zor::tui
