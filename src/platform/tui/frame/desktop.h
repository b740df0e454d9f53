#pragma once
// The desktop: the background pattern and the windows on it.
#include "platform/tui/core/group.h"

namespace zor::tui {

class Background : public View {
  public:
    Background(const Rect& bounds, unsigned char pattern);
    void draw() override;
    Palette getPalette() const override;
    unsigned char pattern;
};

class Desktop : public Group {
  public:
    explicit Desktop(const Rect& bounds, unsigned char pattern = 0xB0);

    // Arranges the tileable windows over r: a grid as square as possible, side by side
    // first; the columns at the left take the fewer rows when the count does not divide.
    void tile(const Rect& r);
    // Stacks the tileable windows from the top left of r, each one cell further right and
    // down than the one behind it, all reaching r's lower right corner.
    void cascade(const Rect& r);
    void handleEvent(Event& event) override; // cmNext, cmPrev
    // The windows on the desktop (back to front), the background excluded.
    std::vector<View*> windows() const;

    Background* background = nullptr;
};

} // namespace zor::tui
