#pragma once
// Choosing the colours of the application palette, item by item.
#include "platform/tui/core/palette.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/widgets/list_viewer.h"

#include <string>
#include <vector>

namespace zor::tui {

struct ColorItem {
    std::string name; // CP437
    int index;        // application palette entry, from 1
};
struct ColorGroup {
    std::string name; // CP437
    std::vector<ColorItem> items;
};

// Broadcast by a colour selector to its owner when its colour changed (infoPtr: selector).
inline constexpr Command cmColorSet = 0xFF40;

// A grid of the 16 foreground or 8 background colours; arrows, Space and clicks choose.
class ColorSelector : public View {
  public:
    enum Kind { Foreground, Background };
    ColorSelector(const Rect& bounds, Kind kind);
    void draw() override;
    void handleEvent(Event& event) override;
    void setColor(int color);
    int color = 0;
    Kind kind;

  private:
    void choose(int c);
    int count() const { return kind == Foreground ? 16 : 8; }
};

// A sample in the attribute being edited.
class ColorDisplay : public View {
  public:
    ColorDisplay(const Rect& bounds, std::string text);
    void draw() override;
    std::uint8_t attr = 0x07;

  private:
    std::string text_;
};

class ColorGroupList;
class ColorItemList;

class ColorDialog : public Dialog {
  public:
    ColorDialog(std::vector<ColorGroup> groups);

    // The palette edited; load it before running and read it back afterwards.
    void setPalette(const AppPalette& palette);
    const AppPalette& palette() const { return palette_; }

    void handleEvent(Event& event) override;

    // The entry being edited and the views, for callers and tests.
    int currentIndex() const;
    ColorGroupList* groupList = nullptr;
    ColorItemList* itemList = nullptr;
    ColorSelector* foreground = nullptr;
    ColorSelector* background = nullptr;
    ColorDisplay* display = nullptr;

  private:
    friend class ColorGroupList;
    friend class ColorItemList;
    void groupChanged();
    void itemChanged();
    std::vector<ColorGroup> groups_;
    AppPalette palette_{};
};

class ColorGroupList : public ListViewer {
  public:
    ColorGroupList(const Rect& bounds, ScrollBar* bar, ColorDialog& dialog);
    std::string getText(int item, int maxLen) const override;
    void focusItem(int item) override;

  private:
    ColorDialog& dialog_;
};

class ColorItemList : public ListViewer {
  public:
    ColorItemList(const Rect& bounds, ScrollBar* bar, ColorDialog& dialog);
    std::string getText(int item, int maxLen) const override;
    void focusItem(int item) override;

  private:
    ColorDialog& dialog_;
};

} // namespace zor::tui
