#pragma once
// Scroll bars, and the list viewer and scroller that use them.
#include "platform/tui/core/view.h"

#include <string>

namespace zor::tui {

// Parts of a scroll bar a press can hit.
enum class ScrollPart { ArrowBack, ArrowForward, PageBack, PageForward, Thumb, None };

// Vertical when one column wide, horizontal otherwise. The arrows step by arStep, the page
// areas by pgStep, both repeating while the button is held; the thumb can be dragged. Every
// change of value broadcasts cmScrollBarChanged to the owner (infoPtr: the bar).
class ScrollBar : public View {
  public:
    explicit ScrollBar(const Rect& bounds);

    void draw() override;
    void handleEvent(Event& event) override;
    Palette getPalette() const override;

    void setParams(int value, int min, int max, int pgStep, int arStep);
    void setRange(int min, int max) { setParams(value, min, max, pgStep, arStep); }
    void setValue(int v) { setParams(v, minVal, maxVal, pgStep, arStep); }
    void setStep(int pg, int ar) { setParams(value, minVal, maxVal, pg, ar); }
    bool vertical() const { return size.x == 1; }

    // The thumb's position along the bar (1 .. length-2) and what a point hits.
    int thumbPos() const;
    ScrollPart partAt(Point local) const;

    int value = 0;
    int minVal = 0;
    int maxVal = 0;
    int pgStep = 1;
    int arStep = 1;

  private:
    int length() const { return vertical() ? size.y : size.x; }
    void step(ScrollPart part);
};

} // namespace zor::tui
